#pragma once

#include <QByteArray>

// Stand-in project thumbnails, drawn here and encoded as the apps store them.
namespace Pictures {

// A dusky stage with lights, JPEG; the seed varies the colours.
QByteArray stage(int seed);
// A tall picture, PNG, to show the cut of a cover.
QByteArray portrait();

} // namespace Pictures
