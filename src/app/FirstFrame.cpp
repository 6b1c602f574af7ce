#include "app/FirstFrame.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

qint64 peakResidentKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

FirstFrame::FirstFrame(QWidget* window, std::function<void()> then, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_then(std::move(then))
{
    // Every widget's events: a window covered by an opaque child never gets
    // a paint event of its own.
    qApp->installEventFilter(this);
}

QByteArray FirstFrame::line()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return "first-frame " + QByteArray::number(qint64(std::chrono::nanoseconds(now).count())) + ' '
        + QByteArray::number(peakResidentKB()) + '\n';
}

void FirstFrame::report(bool quit)
{
    const QByteArray text = line();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
    if (quit)
        QCoreApplication::quit();
}

bool FirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == m_window) {
        // Once is enough: no later event of the program passes through here.
        qApp->removeEventFilter(this);
        // Once the paint that follows has been put on the screen.
        QTimer::singleShot(0, this, [this] { m_then(); });
    }
    return QObject::eventFilter(watched, event);
}
