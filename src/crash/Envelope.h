#pragma once

#include "crash/CrashEvent.h"

#include <QByteArray>

// The envelope that carries one event to the service: a header line, an item
// header line, and the event's JSON as the item.
namespace Envelope {

// Written to the queue long before it may be sent, so it names no send time.
QByteArray ofEvent(const CrashEvent& event);

} // namespace Envelope
