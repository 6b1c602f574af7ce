#pragma once

#include <QString>

// A copy of an app in the Trash that is older than the one in place: what
// going back puts there.
struct EarlierCopy {
    QString path;     // where it lies in the Trash
    QString bundleID;
    QString version;
    QString build;

    bool operator==(const EarlierCopy&) const = default;
};
