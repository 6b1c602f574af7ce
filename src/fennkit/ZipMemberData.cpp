/*
 * Copies one member's data out of an open archive, inflating it when needed. One loop reads the
 * compressed bytes for both methods, and all output goes through a single lambda that counts it,
 * adds it to the CRC and hands it to the sink. The sink therefore gets bytes before the final size
 * and CRC checks: what it received counts only once extract has returned. Reads name their own
 * offset, so the descriptor's file position is neither used nor moved.
 */
#include "fennkit/ZipMemberData.h"

#include "fennkit/ZipDirectory.h"

#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t dataPiece = 1024 * 1024;

[[noreturn]] void damaged(const ZipMember& member, const std::string& how)
{
    throw ZipLayoutError("damaged data (" + how + "): " + member.name);
}

// Reads the member's stored bytes in pieces, handing each to `take`.
template <typename Take>
void readStored(int fd, const ZipMember& member, std::uint64_t start, std::vector<char>& buffer, Take take)
{
    std::uint64_t done = 0;
    while (done < member.compressedSize) {
        // Never asks beyond the member's own data, so bytes of a descriptor or of the next member
        // don't reach `take`.
        const std::size_t want = std::size_t(std::min<std::uint64_t>(buffer.size(), member.compressedSize - done));
        const ssize_t count = ::pread(fd, buffer.data(), want, off_t(start + done));
        // `done` has not moved, so an interrupted read is repeated at the same offset; a short
        // read just leaves more for the next round.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw std::system_error(errno, std::generic_category(), member.name);
        if (count == 0)
            damaged(member, "the archive ends early");
        done += std::uint64_t(count);
        take(buffer.data(), std::size_t(count));
    }
}

// Frees zlib's state before the struct that points to it, also when the sink or a check throws
// halfway.
struct InflateEnd {
    void operator()(z_stream* stream) const
    {
        inflateEnd(stream);
        delete stream;
    }
};

} // namespace

void ZipMemberData::extract(int archiveFd, const ZipMember& member, std::uint64_t dataStart, const Sink& sink)
{
    // A 300-byte member gets a 300-byte buffer, a 5 MiB one gets 1 MiB.
    std::vector<char> input(std::size_t(std::clamp<std::uint64_t>(member.compressedSize, 1, dataPiece)));
    std::uint64_t produced = 0;
    uLong crc = crc32(0, nullptr, 0);
    const auto out = [&](const char* data, std::size_t size) {
        produced += size;
        // Checked before the sink is called, so a stream that inflates to more than its listed
        // size is stopped without the sink getting a byte too many.
        if (produced > member.size)
            damaged(member, "more bytes than listed");
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size);
        sink(data, size);
    };

    if (member.method == ZipMember::stored) {
        readStored(archiveFd, member, dataStart, input, out);
    } else {
        std::unique_ptr<z_stream, InflateEnd> stream(new z_stream {});
        // Negative window bits mean raw deflate data, as zip members hold it, without zlib's
        // header and checksum.
        if (inflateInit2(stream.get(), -MAX_WBITS) != Z_OK) {
            // A failed start leaves no zlib state to end, so the struct is deleted without the
            // deleter.
            delete stream.release();
            throw std::runtime_error("zlib could not start");
        }
        std::vector<char> output(dataPiece);
        bool ended = false;
        readStored(archiveFd, member, dataStart, input, [&](const char* data, std::size_t size) {
            // Catches a stream that ended in an earlier piece; the check after the loop catches
            // one that ends inside this piece.
            if (ended)
                damaged(member, "bytes after the end of its stream");
            stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
            stream->avail_in = uInt(size);
            while (stream->avail_in > 0 && !ended) {
                stream->next_out = reinterpret_cast<Bytef*>(output.data());
                stream->avail_out = uInt(output.size());
                const int status = inflate(stream.get(), Z_NO_FLUSH);
                if (status != Z_OK && status != Z_STREAM_END)
                    damaged(member, stream->msg ? stream->msg : "not a deflate stream");
                out(output.data(), output.size() - stream->avail_out);
                ended = status == Z_STREAM_END;
            }
            if (ended && stream->avail_in > 0)
                damaged(member, "bytes after the end of its stream");
        });
        // Whatever inflate still holds once all input is in.
        while (!ended) {
            stream->next_out = reinterpret_cast<Bytef*>(output.data());
            stream->avail_out = uInt(output.size());
            const int status = inflate(stream.get(), Z_FINISH);
            // A buffer error with the output full only means that more is to come. With room left
            // it means that input is lacking, as for a deflated member with no data at all.
            if (status != Z_STREAM_END && (status != Z_BUF_ERROR || stream->avail_out != 0))
                damaged(member, "the stream is cut short");
            out(output.data(), output.size() - stream->avail_out);
            ended = status == Z_STREAM_END;
        }
    }
    if (produced != member.size)
        damaged(member, "fewer bytes than listed");
    if (crc != member.crc32)
        damaged(member, "its CRC-32 differs");
}

std::string ZipMemberData::read(int archiveFd, const ZipMember& member, std::uint64_t dataStart, std::uint64_t limit)
{
    // The listed size is enough to test, since extract throws before handing on more than that.
    if (member.size > limit)
        throw ZipLayoutError("larger than " + std::to_string(limit) + " bytes: " + member.name);
    std::string bytes;
    bytes.reserve(std::size_t(member.size));
    extract(archiveFd, member, dataStart, [&bytes](const char* data, std::size_t size) { bytes.append(data, size); });
    return bytes;
}
