#pragma once

#include <QByteArray>

class Fenn;

// The list run as one JSON document: every app of the family with its
// installed copy, then the nights and the episodes the model found.
namespace ListJson {

QByteArray document(const Fenn& fenn);

} // namespace ListJson
