#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>

class QThreadPool;

// A still-encoded picture, decoded on a worker thread at exactly the pixel size
// it is drawn, scaled to cover that size and cropped to it around its centre.
// The pixels are kept while the owner is shown and dropped when it hides, so a
// long list of projects holds only the pictures on screen.
class CoverImage : public QObject {
    Q_OBJECT

public:
    explicit CoverImage(QByteArray encoded, QObject* parent = nullptr);
    ~CoverImage() override;

    bool hasPicture() const { return !m_encoded.isEmpty(); }
    // The last picture decoded; it may be of an older size while a new one is on its way.
    const QImage& image() const { return m_image; }
    // Whether a decode is on its way (until its result has been taken in on this thread).
    bool pending() const { return !m_running.isEmpty(); }

    // Asks for the picture at a size in device pixels; decodes only when that
    // size is neither held nor on its way.
    void want(const QSize& pixels);
    // Lets go of the pixels and of any size asked for.
    void drop();

    // The decode itself: the picture scaled (as the reader decodes, not after)
    // to cover the size and cropped to it; null when the bytes aren't an image.
    static QImage decode(const QByteArray& encoded, const QSize& pixels);
    // Where the decodes run: a pool of their own, a core short of the
    // machine, so the painter's own helpers on Qt's global pool never wait
    // behind them.
    static QThreadPool* decoders();

Q_SIGNALS:
    void ready();

private:
    void start();

    QByteArray m_encoded;
    QImage m_image;
    QSize m_wanted;
    QSize m_running;
    QFutureWatcher<QImage> m_watcher;
};
