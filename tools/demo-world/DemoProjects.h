#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

// The recent projects of the demo's user, in the files the apps write:
// nights (<data>/Orvane/Projects/*.meta.json, thumbnail inside as Base64 JPEG)
// and episodes (<data>/Lunavo/Projects/*.lunavo, thumbnail beside as <id>.jpg),
// one of them on a drive that isn't connected.
namespace DemoProjects {

struct Lights {
    QColor orvane;
    QColor kestrum;
    QColor lunavo;
};

// Nights and episodes dated relative to now; false on the first file that
// could not be written.
bool write(const QString& home, const QString& dataHome, const QDateTime& now, const Lights& lights);

} // namespace DemoProjects
