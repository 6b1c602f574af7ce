#pragma once

#include "fennkit/Manifest.h"

#include <QMetaType>

#include <optional>
#include <string>
#include <vector>

// Table columns of the FennKit tests hold the library's own types.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::optional<std::string>)
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(std::optional<Manifest>)
