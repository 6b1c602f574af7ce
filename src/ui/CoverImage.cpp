#include "ui/CoverImage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>


CoverImage::CoverImage(QByteArray encoded, QObject* parent)
    : QObject(parent)
    , m_encoded(std::move(encoded))
{
    connect(&m_watcher, &QFutureWatcher<QImage>::finished, this, [this] {
        const bool skipped = m_watcher.future().isCanceled();
        const QImage decoded = !skipped && m_watcher.future().isValid() && m_watcher.future().resultCount() > 0
                                   ? m_watcher.result()
                                   : QImage();
        const QSize made = m_running;
        m_running = {};
        if (m_wanted.isEmpty())
            return; // dropped meanwhile
        if (made != m_wanted || skipped) {
            start(); // the size changed while this one was decoding, or it was dropped and wanted again
            return;
        }
        m_image = decoded;
        Q_EMIT ready();
    });
}

QThreadPool* CoverImage::decoders()
{
    // The painter spreads large fills over Qt's global pool and waits for
    // them; behind a queue of decodes there a frame was held up for tens of
    // milliseconds.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return made;
    }();
    return pool;
}

void CoverImage::want(const QSize& pixels)
{
    if (!hasPicture() || pixels.isEmpty())
        return;
    m_wanted = pixels;
    if (m_image.size() == pixels || pending())
        return;
    start();
}

CoverImage::~CoverImage()
{
    // A decode still queued for a picture no one will see is skipped.
    m_watcher.future().cancel();
}

void CoverImage::drop()
{
    m_wanted = {};
    m_image = {};
    m_watcher.future().cancel();
}

void CoverImage::start()
{
    m_running = m_wanted;
    // The bytes are shared, not copied; the worker never touches this object.
    m_watcher.setFuture(QtConcurrent::run(decoders(), &CoverImage::decode, m_encoded, m_running));
}

QImage CoverImage::decode(const QByteArray& encoded, const QSize& pixels)
{
    QByteArray bytes = encoded;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty() || pixels.isEmpty())
        return {};
    const double scale = std::max(double(pixels.width()) / source.width(), double(pixels.height()) / source.height());
    const QSize covering(std::max(pixels.width(), int(std::ceil(source.width() * scale))),
                         std::max(pixels.height(), int(std::ceil(source.height() * scale))));
    reader.setScaledSize(covering);
    reader.setScaledClipRect(QRect(QPoint((covering.width() - pixels.width()) / 2,
                                          (covering.height() - pixels.height()) / 2),
                                   pixels));
    reader.setQuality(100); // smooth scaling where the format scales while decoding
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != pixels)
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
