#include "FileServer.h"

#include "ByteRange.h"
#include "Faults.h"
#include "HttpDate.h"
#include "Reply.h"
#include "Stats.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t pieceSize = 256 * 1024;

// The state of one response body, shared by the copies httplib makes of the provider.
struct Body {
    int fd = -1;
    std::uint64_t start = 0;
    std::uint64_t sent = 0;
    std::optional<Fault> fault;
    bool stalled = false;
    std::vector<char> buffer;
    std::uint64_t rate = 0; // bytes a second; 0: unlimited
    std::chrono::steady_clock::time_point began;

    ~Body()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string realPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

std::string contentType(const std::string& path)
{
    const auto dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    if (ext == "json")
        return "application/json";
    if (ext == "zip")
        return "application/zip";
    if (ext == "sig" || ext == "txt")
        return "text/plain; charset=utf-8";
    if (ext == "html")
        return "text/html; charset=utf-8";
    if (ext == "png")
        return "image/png";
    return "application/octet-stream";
}

// Strong: any change of content that keeps size, mtime and inode is out of
// reach of a test site, and a replaced file always gets a new inode or mtime.
std::string entityTag(const struct stat& st)
{
    const auto ns = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1'000'000'000ULL
                    + static_cast<unsigned long long>(st.st_mtim.tv_nsec);
    char buf[80];
    std::snprintf(buf, sizeof buf, "\"%llx-%llx-%llx\"", static_cast<unsigned long long>(st.st_size), ns,
                  static_cast<unsigned long long>(st.st_ino));
    return buf;
}

// If-Range holds either an entity tag (strong comparison) or a date, which
// must equal Last-Modified exactly.
bool ifRangeHolds(const std::string& ifRange, const std::string& etag, std::time_t mtime)
{
    if (ifRange.rfind("W/", 0) == 0)
        return false;
    if (!ifRange.empty() && ifRange.front() == '"')
        return ifRange == etag;
    const auto date = HttpDate::parse(ifRange);
    return date && *date == mtime;
}

// Waits until `count` more bytes are due at the body's pace, so that no span
// from the start carries more than the pace allows; false when the site is
// stopping.
bool keepPace(const Body& body, std::uint64_t count, Faults& faults)
{
    using namespace std::chrono;
    const double seconds = double(body.sent + count) / double(body.rate);
    const auto due = body.began + duration_cast<steady_clock::duration>(duration<double>(seconds));
    const auto early = due - steady_clock::now();
    if (early <= steady_clock::duration::zero())
        return true;
    return faults.pause(int(ceil<milliseconds>(early).count()));
}

} // namespace

FileServer::FileServer(const std::string& root, Faults& faults, Stats& stats)
    : root_(realPath(root))
    , faults_(faults)
    , stats_(stats)
{
}

std::optional<std::string> FileServer::resolve(const std::string& urlPath) const
{
    if (root_.empty() || urlPath.empty() || urlPath.front() != '/' || urlPath.find('\0') != std::string::npos)
        return std::nullopt;
    // Refuse .. outright rather than resolving it: no client of this site sends
    // one, and a path that climbs is an escape attempt.
    std::size_t begin = 0;
    while (begin <= urlPath.size()) {
        auto end = urlPath.find('/', begin);
        if (end == std::string::npos)
            end = urlPath.size();
        if (urlPath.compare(begin, end - begin, "..") == 0)
            return std::nullopt;
        begin = end + 1;
    }
    // realpath follows every symlink, so whatever it yields must still be inside.
    const std::string real = realPath(root_ + urlPath);
    if (real.empty() || real.rfind(root_ + "/", 0) != 0)
        return std::nullopt;
    return real;
}

void FileServer::serve(const httplib::Request& req, httplib::Response& res, const std::optional<Fault>& fault)
{
    // httplib applies parsed ranges to any body on its own, without If-Range;
    // this server answers ranges itself, so httplib must see none. The request
    // object is the server's own, non-const one.
    const_cast<httplib::Request&>(req).ranges.clear();

    const auto path = resolve(req.path);
    const int fd = path ? ::open(path->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    auto body = std::make_shared<Body>();
    body->fd = fd;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Reply::text(res, 404, "Not found\n");
        return;
    }

    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::string etag = entityTag(st);
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", HttpDate::format(st.st_mtim.tv_sec));

    ByteRange range;
    if (req.has_header("Range") && !(fault && fault->kind == Fault::Kind::Whole)) {
        range = ByteRange::parse(req.get_header_value("Range"), size);
        if (req.has_header("If-Range") && !ifRangeHolds(req.get_header_value("If-Range"), etag, st.st_mtim.tv_sec))
            range = ByteRange{};
    }
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        res.set_header("Content-Range", range.contentRange(size));
        Reply::text(res, 416, "Range not satisfiable\n");
        return;
    }
    if (range.kind == ByteRange::Kind::Part) {
        res.status = 206;
        res.set_header("Content-Range", range.contentRange(size));
    } else {
        res.status = 200;
        range.first = 0;
        range.last = size - 1; // unused when size is 0
    }
    const std::uint64_t length = size == 0 ? 0 : range.length();
    const std::string type = contentType(*path);
    if (length == 0) {
        res.set_content(std::string(), type);
        return;
    }

    body->start = range.first;
    body->fault = fault && fault->shapesBody() ? fault : std::nullopt;
    body->buffer.resize(std::min<std::uint64_t>(pieceSize, length));
    body->rate = faults_.rate();
    body->began = std::chrono::steady_clock::now();
    Faults* faults = &faults_;
    Stats* stats = &stats_;
    res.set_content_provider(length, type, [body, faults, stats, urlPath = req.path](std::size_t offset, std::size_t want,
                                                                                     httplib::DataSink& sink) {
        std::size_t n = std::min(want, body->buffer.size());
        // Small pieces keep a limited pace even: a tenth of a second's worth.
        if (body->rate > 0)
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, std::max<std::uint64_t>(body->rate / 10, 1)));
        if (body->fault) {
            const Fault& f = *body->fault;
            if (f.kind == Fault::Kind::Drop) {
                // Returning false makes httplib close the connection mid-body.
                if (body->sent >= f.after)
                    return false;
                n = static_cast<std::size_t>(std::min<std::uint64_t>(n, f.after - body->sent));
            } else if (!body->stalled) {
                if (body->sent >= f.after) {
                    body->stalled = true;
                    if (!faults->pause(f.ms))
                        return false;
                } else {
                    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, f.after - body->sent));
                }
            }
        }
        const ssize_t got = ::pread(body->fd, body->buffer.data(), n, static_cast<off_t>(body->start + offset));
        if (got <= 0 || (body->rate > 0 && !keepPace(*body, static_cast<std::uint64_t>(got), *faults))
            || !sink.write(body->buffer.data(), static_cast<std::size_t>(got)))
            return false;
        body->sent += static_cast<std::uint64_t>(got);
        stats->addBytes(urlPath, static_cast<std::uint64_t>(got));
        return true;
    });
}
