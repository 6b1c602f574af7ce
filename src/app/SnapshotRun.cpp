/*
 * Two one-shot timers set off together drive the run: one resizes the window, the later one grabs
 * it, saves the PNG and quits. Each step looks the window up afresh, so no widget pointer is kept
 * between them, and a window missing at picture time just makes write() return false.
 */
#include "app/SnapshotRun.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFileInfo>
#include <QPixmap>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include <cmath>

SnapshotRun::SnapshotRun(const QString& path, std::optional<QSizeF> size, QObject* parent)
    : QObject(parent)
    , m_file(QFileInfo(path).absoluteFilePath())
    , m_size(size)
{
}

void SnapshotRun::start()
{
    if (m_size)
        QTimer::singleShot(resizeAfterMs, this, &SnapshotRun::resize);
    QTimer::singleShot(pictureAfterMs, this, &SnapshotRun::picture);
}

QWidget* SnapshotRun::window()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A sheet is a dialog that hangs from a window.
        const bool sheet = qobject_cast<QDialog*>(top) && top->parentWidget();
        if (top->isVisible() && !sheet)
            return top;
    }
    return nullptr;
}

QWidget* SnapshotRun::pictured(QWidget* window)
{
    if (!window)
        return nullptr;
    // Direct children only: a dialog whose parent is the sheet is not considered.
    for (QDialog* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        if (dialog->isVisible())
            return dialog;
    }
    return window;
}

bool SnapshotRun::write(QWidget* widget, const QString& file)
{
    if (!widget)
        return false;
    // The whole widget: for a window without a title bar, the whole window.
    const QPixmap picture = widget->grab();
    QByteArray png;
    QBuffer buffer(&png);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG") || png.isEmpty())
        return false;
    // Encoding came first, and QSaveFile replaces the target only on commit, so a failed encode or
    // a short write leaves an older picture as it was.
    QSaveFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(png) == png.size() && out.commit();
}

void SnapshotRun::resize()
{
    // start() schedules this only when m_size holds a value, so the dereference needs no check.
    if (QWidget* top = window())
        top->resize(int(std::lround(m_size->width())), int(std::lround(m_size->height())));
}

void SnapshotRun::picture()
{
    // Written or not, the run ends here.
    write(pictured(window()), m_file);
    QCoreApplication::quit();
}
