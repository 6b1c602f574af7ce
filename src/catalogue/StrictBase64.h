#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Standard, padded Base64 and nothing else: no white space, no URL alphabet,
// no missing padding. Table-driven, because thumbnails are decoded at every
// reload and a general decoder was the slowest step there. Not FennKit's
// Base64: that one decodes keys and signatures in constant time and also
// refuses non-zero padding bits, which image data doesn't call for.
namespace StrictBase64 {

std::optional<QByteArray> decode(QByteArrayView text);

} // namespace StrictBase64
