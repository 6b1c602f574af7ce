/*
 * Holds the palette as colours returned by reference, plus a converter for packed accent values.
 * The references stay valid while the program runs, so callers may keep them.
 */
#include "ui/Theme.h"

namespace Theme {

namespace {

QColor rgb(int red, int green, int blue)
{
    return QColor::fromRgb(red, green, blue);
}

} // namespace

// Function-local statics: made on first use, so no other static's
// initialisation can see a colour before it exists.
const QColor& bg0()   { static const QColor c = rgb(11, 11, 12);    return c; }
const QColor& bg1()   { static const QColor c = rgb(20, 21, 24);    return c; }
const QColor& bg2()   { static const QColor c = rgb(28, 29, 34);    return c; }
const QColor& bg3()   { static const QColor c = rgb(38, 40, 46);    return c; }
// Translucent white, so it lightens whatever lies beneath instead of covering it.
const QColor& line()  { static const QColor c = QColor::fromRgbF(1, 1, 1, 0.1f); return c; }
const QColor& text1() { static const QColor c = rgb(236, 236, 234); return c; }
const QColor& text2() { static const QColor c = rgb(179, 181, 185); return c; }
const QColor& text3() { static const QColor c = rgb(125, 128, 135); return c; }
const QColor& ink()   { static const QColor c = rgb(11, 13, 8);     return c; }
const QColor& lime()  { static const QColor c = rgb(185, 238, 121); return c; }
const QColor& red()   { static const QColor c = rgb(240, 86, 74);   return c; }

// Each shift and mask picks out one byte: 0xB9EE79 gives 185, 238, 121. Bits above the lowest 24
// are ignored.
QColor accent(quint32 value)
{
    return rgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

} // namespace Theme
