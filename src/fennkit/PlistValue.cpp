/*
 * Builds property-list values and looks them up by key; a dictionary is two parallel vectors,
 * keys[i] naming items[i], searched from the front.
 */
#include "fennkit/PlistValue.h"

PlistValue PlistValue::ofText(std::string value)
{
    PlistValue text = of(Kind::text);
    text.text = std::move(value);
    return text;
}

PlistValue PlistValue::of(Kind kind)
{
    PlistValue value;
    value.kind = kind;
    return value;
}

// The pointer leads into items, so a later set that appends can leave it dangling.
const PlistValue* PlistValue::find(std::string_view key) const
{
    if (kind != Kind::dictionary)
        return nullptr;
    // The fields are public and may differ in length, so both bounds are tested.
    for (std::size_t i = 0; i < keys.size() && i < items.size(); ++i) {
        if (keys[i] == key)
            return &items[i];
    }
    return nullptr;
}

std::optional<std::string> PlistValue::string(std::string_view key) const
{
    const PlistValue* value = find(key);
    if (!value || value->kind != Kind::text)
        return std::nullopt;
    return value->text;
}

void PlistValue::set(std::string key, PlistValue value)
{
    for (std::size_t i = 0; i < keys.size() && i < items.size(); ++i) {
        if (keys[i] == key) {
            items[i] = std::move(value);
            return;
        }
    }
    keys.push_back(std::move(key));
    items.push_back(std::move(value));
}
