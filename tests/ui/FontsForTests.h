#pragma once

#include "ui/Fonts.h"

// The bundled faces, from this source tree, as the app would have them.
inline void registerFontsForTests()
{
    Fonts::registerAll(QString(), QStringLiteral(VF_SOURCE_DIR "/Resources"));
}
