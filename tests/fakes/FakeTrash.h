#pragma once

#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>

// A Trash in a folder of the test's: moved items keep their names, numbered
// when one of that name is there already.
class FakeTrash final : public Trash {
public:
    explicit FakeTrash(QString folder) : m_folder(std::move(folder)) { QDir().mkpath(m_folder); }

    mutable QStringList trashed; // the original paths
    bool fails = false;

    Result<void> moveToTrash(const QString& path) const override
    {
        if (fails)
            return PlatformError{QStringLiteral("The Trash is out of reach.")};
        QString destination = QDir(m_folder).filePath(QFileInfo(path).fileName());
        for (int n = 2; QFileInfo::exists(destination); ++n)
            destination = QDir(m_folder).filePath(QFileInfo(path).fileName() + QString::number(n));
        if (!QDir().rename(path, destination))
            return PlatformError{QStringLiteral("Couldn't move %1 to the Trash.").arg(path)};
        trashed.append(path);
        return {};
    }

    QString folder() const { return m_folder; }

private:
    QString m_folder;
};
