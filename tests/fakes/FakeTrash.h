#pragma once

#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// A Trash in a folder of the test's: moved items keep their names, numbered
// when one of that name is there already; the places they were recorded with
// are kept in memory.
class FakeTrash final : public Trash {
public:
    explicit FakeTrash(QString folder) : m_folder(std::move(folder)) { QDir().mkpath(m_folder); }

    mutable QStringList trashed; // the paths they were moved from
    mutable QStringList places;  // the places recorded for them, in the same order
    mutable QList<TrashedItem> held; // what items() answers, newest first
    bool fails = false;

    using Trash::moveToTrash;
    Result<void> moveToTrash(const QString& path, const QString& place) const override
    {
        if (fails)
            return PlatformError{QStringLiteral("The Trash is out of reach.")};
        QString destination = QDir(m_folder).filePath(QFileInfo(path).fileName());
        // A name is taken while an item or a record holds it, as in a real Trash.
        const auto taken = [this](const QString& name) {
            return QFileInfo::exists(name)
                || std::any_of(held.cbegin(), held.cend(), [&](const TrashedItem& item) { return item.path == name; });
        };
        for (int n = 2; taken(destination); ++n)
            destination = QDir(m_folder).filePath(QFileInfo(path).fileName() + QString::number(n));
        if (!QDir().rename(path, destination))
            return PlatformError{QStringLiteral("Couldn't move %1 to the Trash.").arg(path)};
        trashed.append(path);
        places.append(place);
        held.prepend({destination, place, QDateTime::currentDateTime()});
        return {};
    }

    QList<TrashedItem> items() const override
    {
        QList<TrashedItem> there;
        for (const TrashedItem& item : held) {
            if (QFileInfo::exists(item.path) || QFileInfo(item.path).isSymLink())
                there.append(item);
        }
        return there;
    }

    void forget(const QString& trashedPath) const override
    {
        if (QFileInfo::exists(trashedPath))
            return;
        held.removeIf([&](const TrashedItem& item) { return item.path == trashedPath; });
    }

    QString folder() const { return m_folder; }

private:
    QString m_folder;
};
