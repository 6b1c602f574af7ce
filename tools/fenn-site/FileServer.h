#pragma once

#include "Fault.h"

#include <optional>
#include <string>

#include <httplib.h>

class Faults;
class Stats;

// Serves the files under one root folder: strong ETag, Last-Modified, single
// byte ranges with If-Range, 416 for a range past the end. Bodies are read
// with pread in pieces, so a 1 GiB archive never sits in memory.
// A Range header that httplib cannot parse (another unit, "bytes=5-3") gets
// httplib's own bare 416 before any handler runs; no client of the site sends one.
class FileServer {
public:
    // `root` must be an existing folder; `faults` provides the pauses of stalls
    // and the pace; `stats` counts the bytes sent.
    FileServer(const std::string& root, Faults& faults, Stats& stats);

    // Answers `req` from the file its path names, 404 when there is none under
    // the root. A drop or stall fault shapes the body as it goes out.
    void serve(const httplib::Request& req, httplib::Response& res, const std::optional<Fault>& fault);

    // The real path of the file `urlPath` names, or nothing when it does not
    // exist or lies outside the root (.. components, symlinks leading out).
    std::optional<std::string> resolve(const std::string& urlPath) const;

private:
    std::string root_; // canonical, no trailing slash
    Faults& faults_;
    Stats& stats_;
};
