#pragma once

#include "fennkit/PlistValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Property lists (XML or binary) read and written through libplist: the one
// reader for the program, its tests and the maker's tools.
namespace PropertyList {

// Info.plist files are small; anything larger is not one.
constexpr std::size_t maximumSize = 8 * 1024 * 1024;

// The dictionary at the top of the bytes. Nothing when they are empty, larger
// than maximumSize, not a property list, not a dictionary at the top, or hold a
// NUL inside a key or text (which no real Info.plist does).
std::optional<PlistValue> parse(std::string_view bytes);

enum class Format { xml, binary };

// The value written as a property list; empty when something in it (an
// `other`) has no form to write.
std::string write(const PlistValue& value, Format format = Format::xml);

} // namespace PropertyList
