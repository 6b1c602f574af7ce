#pragma once

#include <QColor>

// The window's fixed dark palette. Widgets ask for a role here and never spell
// a colour themselves. Each colour is made once, on first use.
namespace Theme {

const QColor& bg0();   // the deepest background: the window, the sheet
const QColor& bg1();   // surfaces: cards, empty-state boxes
const QColor& bg2();   // a card under the pointer; a project's thumbnail area
const QColor& bg3();   // the capsule behind a project's link buttons
const QColor& line();  // hairlines; the outline of an unfilled pill (white at 10 %)
const QColor& text1(); // primary text
const QColor& text2(); // secondary text
const QColor& text3(); // tertiary text; the default colour of Mono
const QColor& ink();   // text on a filled pill
const QColor& lime();  // the accent of the window's own primary pills
const QColor& red();   // failures; the recording dot

// An app's accent from its catalogue colour 0xRRGGBB, fully opaque.
QColor accent(quint32 rgb);

} // namespace Theme
