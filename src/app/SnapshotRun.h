#pragma once

#include <QObject>
#include <QSizeF>
#include <QString>

#include <optional>

class QWidget;

// Pictures of the window without anyone at the screen: half a second after
// launch the window takes the asked content size, a second later the window
// (or the sheet it shows) is written as a PNG file, and the application quits,
// picture or not.
class SnapshotRun : public QObject {
    Q_OBJECT

public:
    static constexpr int resizeAfterMs = 500;
    static constexpr int pictureAfterMs = 1500;

    // path: relative paths are taken from the working folder now, at launch.
    SnapshotRun(const QString& path, std::optional<QSizeF> size, QObject* parent = nullptr);

    // Schedules the steps, counting from now.
    void start();

    QString file() const { return m_file; }

    // The window to picture: the first visible top-level window that is not a sheet.
    static QWidget* window();
    // What is pictured of it: the sheet it shows, or the window itself.
    static QWidget* pictured(QWidget* window);
    // Writes the picture of a widget as a PNG file, replacing what is there.
    static bool write(QWidget* widget, const QString& file);

private:
    void resize();
    void picture();

    QString m_file;
    std::optional<QSizeF> m_size;
};
