#include "updates/FreeSpace.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

namespace FreeSpace {

std::optional<QString> shortOf(const QString& folder, qint64 bytes)
{
    if (bytes <= 0)
        return std::nullopt;
    // The nearest folder that exists: a folder still to be made lands on its parent's file system.
    QString existing = QFileInfo(folder).absoluteFilePath();
    while (!QFileInfo(existing).isDir() && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    const QStorageInfo storage(existing);
    if (!storage.isValid() || storage.bytesAvailable() < 0)
        return std::nullopt; // no answer is no reason to refuse
    const qint64 free = storage.bytesAvailable();
    if (free >= bytes)
        return std::nullopt;
    const QLocale locale = QLocale::c();
    return QStringLiteral("it needs %1 in \u201C%2\u201D, and %3 %4 free.")
        .arg(locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat), QDir::toNativeSeparators(folder),
             locale.formattedDataSize(free, 1, QLocale::DataSizeSIFormat),
             free == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

} // namespace FreeSpace
