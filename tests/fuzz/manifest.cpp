// The update list: decoding of any text, and verification of any bytes under
// any signature text. A fixed key, made here, signs some inputs so that the
// decoder behind the signature check is reached too.

#include "FuzzSupport.h"

#include "fennkit/Base64.h"
#include "fennkit/Ed25519.h"
#include "fennkit/Manifest.h"
#include "fennkit/StrictJson.h"
#include "fennkit/Updates.h"

#include <array>
#include <cstdint>

namespace {

const Ed25519::Seed seed = [] {
    Ed25519::Seed s{};
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<unsigned char>(0x5a ^ i);
    return s;
}();

const std::vector<std::string>& trusted()
{
    static const std::vector<std::string> keys = {"not a key", Base64::encode(Ed25519::publicKey(seed))};
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    switch (mode % 3) {
    case 0: {
        // Decoding alone: a shape error or a manifest that survives its own round trip.
        try {
            const Manifest manifest = Manifest::fromText(rest);
            Fuzz::check(Manifest::fromText(manifest.toText()) == manifest, "manifest round trip differs");
            Fuzz::check(Updates::decode(rest) == manifest, "decode differs from fromText");
        } catch (const JsonShapeError&) {
            Fuzz::check(!Updates::decode(rest), "decode accepted what fromText refused");
        }
        break;
    }
    case 1: {
        // Signed by the trusted key: exactly what the decoder says.
        const std::string signature = Updates::sign(rest, seed);
        Fuzz::check(Updates::manifest(rest, signature, trusted()) == Updates::decode(rest),
                    "a signed list decodes differently");
        // The same signature never covers other bytes.
        if (!rest.empty()) {
            const std::string_view shorter = rest.substr(0, rest.size() - 1);
            Fuzz::check(!Updates::manifest(shorter, signature, trusted()), "a signature covered other bytes");
        }
        break;
    }
    default: {
        // Signature text and bytes both from the input: never accepted.
        const std::size_t cut = rest.find('\n');
        const std::string_view signature = rest.substr(0, cut);
        const std::string_view bytes = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        Fuzz::check(!Updates::manifest(bytes, signature, trusted()), "an unsigned list was accepted");
        break;
    }
    }
    return 0;
}
