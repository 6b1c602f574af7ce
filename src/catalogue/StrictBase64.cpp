#include "catalogue/StrictBase64.h"

#include <array>

namespace StrictBase64 {

namespace {

constexpr quint8 invalid = 0xFF;

constexpr std::array<quint8, 256> makeTable()
{
    std::array<quint8, 256> table{};
    table.fill(invalid);
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (quint8 i = 0; i < 64; ++i)
        table[quint8(alphabet[i])] = i;
    return table;
}

constexpr std::array<quint8, 256> table = makeTable();

} // namespace

std::optional<QByteArray> decode(QByteArrayView text)
{
    const qsizetype size = text.size();
    if (size % 4 != 0)
        return std::nullopt;
    if (size == 0)
        return QByteArray();

    const auto* in = reinterpret_cast<const quint8*>(text.data());
    const int padding = (in[size - 1] == '=') + (in[size - 1] == '=' && in[size - 2] == '=');
    QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
    auto* to = reinterpret_cast<quint8*>(out.data());

    // Every quantum but the last one holds four alphabet characters.
    const qsizetype full = size - 4;
    quint32 bad = 0;
    for (qsizetype i = 0; i < full; i += 4) {
        const quint32 a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]], d = table[in[i + 3]];
        bad |= a | b | c | d;
        const quint32 bits = (a << 18) | (b << 12) | (c << 6) | d;
        to[0] = quint8(bits >> 16);
        to[1] = quint8(bits >> 8);
        to[2] = quint8(bits);
        to += 3;
    }
    if (bad & 0x80)
        return std::nullopt;

    // The last quantum may end in one or two "=".
    const quint8* last = in + full;
    const quint32 a = table[last[0]], b = table[last[1]];
    const quint32 c = padding == 2 ? 0 : table[last[2]];
    const quint32 d = padding >= 1 ? 0 : table[last[3]];
    if ((a | b | c | d) & 0x80)
        return std::nullopt;
    const quint32 bits = (a << 18) | (b << 12) | (c << 6) | d;
    to[0] = quint8(bits >> 16);
    if (padding < 2)
        to[1] = quint8(bits >> 8);
    if (padding < 1)
        to[2] = quint8(bits);
    return out;
}

} // namespace StrictBase64
