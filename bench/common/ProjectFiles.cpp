/*
 * Writes sample project files by pasting an index and image bytes into JSON text.
 */
#include "ProjectFiles.h"

#include "Bench.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

namespace ProjectFiles {

namespace {

void write(const QString& folder, const QString& name, const QByteArray& bytes)
{
    // A failure here shows in the open below, which cannot succeed without the folder.
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    // WriteOnly alone truncates, so a file of the same name is replaced.
    Bench::require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
                   QStringLiteral("can't write ") + file.fileName());
}

} // namespace

QByteArray jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

void night(const QString& folder, int i, const QByteArray& thumb)
{
    // modified grows by 1000 per index, so night-2 carries 1700000002000 and each index has its
    // own value.
    write(folder, QStringLiteral("night-%1.meta.json").arg(i),
          R"({"id":"night-)" + QByteArray::number(i) + R"(","name":"Night )" + QByteArray::number(i)
              + R"(","modified":)" + QByteArray::number(1700000000000LL + i * 1000LL)
              + R"(,"stats":{"cameras":3,"durationSec":3600.5,"bpm":126},"thumb":"data:image/jpeg;base64,)"
              + thumb.toBase64() + "\"}");
}

void episode(const QString& folder, int i, const QByteArray& thumb, const QByteArray& shows)
{
    // shows is pasted in unescaped, so it must hold no quotes or backslashes. The modified time is
    // the same for every index.
    write(folder, QStringLiteral("ep-%1.lunavo").arg(i),
          R"({"id":"ep-)" + QByteArray::number(i) + R"(","name":"Episode )" + QByteArray::number(i)
              + R"(","folder":")" + shows + "/ep-" + QByteArray::number(i)
              + R"(","modified":"2025-03-01T18:30:00Z"})");
    // Shares the base name ep-<i> with the project file and holds the raw image bytes, not Base64.
    write(folder, QStringLiteral("ep-%1.jpg").arg(i), thumb);
}

} // namespace ProjectFiles
