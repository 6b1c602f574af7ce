#include "catalogue/StrictBase64.h"

#include <array>

#include <sys/mman.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VF_BASE64_AVX2 1
#endif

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

// Full quanta (four alphabet characters each) from `in` to `end`; false at
// the first character outside the alphabet.
bool decodeQuanta(const quint8* in, const quint8* end, quint8* to)
{
    quint32 bad = 0;
    for (; in < end; in += 4) {
        const quint32 a = table[in[0]], b = table[in[1]], c = table[in[2]], d = table[in[3]];
        bad |= a | b | c | d;
        const quint32 bits = (a << 18) | (b << 12) | (c << 6) | d;
        to[0] = quint8(bits >> 16);
        to[1] = quint8(bits >> 8);
        to[2] = quint8(bits);
        to += 3;
    }
    return !(bad & 0x80);
}

#ifdef VF_BASE64_AVX2
// 32 characters at a time into 24 bytes, checking the alphabet by the
// characters' nibbles (Muła and Lemire's method). Thumbnails are hundreds of
// kilobytes of Base64 each, and a first scan decodes thousands. Stops while
// 16 or more characters are left, since each step writes 32 bytes; returns
// how many characters it decoded, or -1 for a character outside the alphabet.
__attribute__((target("avx2"))) qsizetype decodeWide(const quint8* in, qsizetype size, quint8* to)
{
    const __m256i lowLimits = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                               0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                               0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i highLimits = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                                0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                                0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i shifts = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65,
                                            -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10,
                                          9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    qsizetype done = 0;
    for (; size - done >= 48; done += 32, to += 24) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), slash);
        const __m256i low = _mm256_and_si256(text, slash);
        const __m256i lowClass = _mm256_shuffle_epi8(lowLimits, low);
        const __m256i highClass = _mm256_shuffle_epi8(highLimits, high);
        if (!_mm256_testz_si256(lowClass, highClass))
            return -1;
        const __m256i isSlash = _mm256_cmpeq_epi8(text, slash);
        const __m256i values = _mm256_add_epi8(text, _mm256_shuffle_epi8(shifts, _mm256_add_epi8(isSlash, high)));
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, pack), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), bytes);
    }
    return done;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// A thumbnail's bytes land in fresh pages, kept as long as its project is
// listed: one call maps them all, where writing them took a fault per page
// (a sixth of a first scan's time). Only whole pages inside the buffer; a
// kernel without it leaves the faults to the writes.
void mapPages(QByteArray& buffer)
{
    constexpr quintptr page = 4096;
    constexpr qsizetype worthIt = 16 * page;
    if (buffer.size() < worthIt)
        return;
    const auto start = quintptr(buffer.data());
    const quintptr first = (start + page - 1) & ~(page - 1);
    const quintptr end = (start + quintptr(buffer.size())) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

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
    mapPages(out);
    auto* to = reinterpret_cast<quint8*>(out.data());

    // Every quantum but the last one holds four alphabet characters.
    const qsizetype full = size - 4;
    qsizetype done = 0;
#ifdef VF_BASE64_AVX2
    if (hasAvx2()) {
        done = decodeWide(in, size, to);
        if (done < 0)
            return std::nullopt;
    }
#endif
    if (!decodeQuanta(in + done, in + full, to + done / 4 * 3))
        return std::nullopt;
    to += full / 4 * 3;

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
