#pragma once

#include <QJsonObject>
#include <QString>

// The demo's world in one folder: the maker's site (site/), the user's home
// (home/), the system Applications folder (system/Applications/, with the
// build's Varn Fenn), a temporary folder (tmp/). Made when missing or when
// the build changed what it is made of, kept otherwise, so that what the user
// did in the window is still there next time.
class DemoWorld {
public:
    // site: the address the world's manifest lists its releases at.
    DemoWorld(QString root, QString site);

    // freshHome: the user's machine starts over even when it exists (the
    // head-less demo tells the same story each time).
    bool prepare(bool freshHome);

    QString error() const { return m_error; }

private:
    bool claim();
    QJsonObject fingerprint() const;
    bool buildSite();
    bool buildMachine();
    bool installVarnFenn();
    void say(const QString& line) const;

    QString m_root;
    QString m_site;
    QString m_error;
};
