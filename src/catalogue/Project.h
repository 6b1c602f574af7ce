#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

// One way to open a project: the app (catalogue id) and the URL it takes.
struct ProjectLink {
    QString varn;
    QUrl url;

    bool operator==(const ProjectLink&) const = default;
};

// One project of a sibling app, as a card shows it.
struct Project {
    QString id;
    QString name;
    double modified = 0;  // seconds since 1970-01-01 00:00 UTC
    QString detail;       // one line under the name; may be empty
    // The thumbnail still encoded (JPEG, PNG…): checked readable, decoded only
    // at the size a card draws it, so thousands of projects hold no pixels.
    QByteArray thumb;
    bool missing = false; // the project's media can't be reached now
    QList<ProjectLink> links;

    bool hasThumb() const { return !thumb.isEmpty(); }
    // Every field. The window compares thousands of projects at each reload
    // that finds something new, mostly the same ones again: a thumbnail shared
    // with the other is equal without a look at its bytes.
    bool operator==(const Project& other) const
    {
        return id == other.id && modified == other.modified && missing == other.missing && name == other.name
            && detail == other.detail && links == other.links && thumb.size() == other.thumb.size()
            && (thumb.constData() == other.thumb.constData() || thumb == other.thumb);
    }
};

Q_DECLARE_METATYPE(Project)
