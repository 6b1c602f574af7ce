#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line of fenn-site.
struct Options {
    std::string root;
    int port = 47443; // 0: any free port, printed when listening
    std::string bind = "127.0.0.1";
    bool sharePort = false; // bind with SO_REUSEPORT, beside a socket the caller holds
    std::string cert = FENN_SITE_DEFAULT_CERT;
    std::string key = FENN_SITE_DEFAULT_KEY;
    std::vector<std::string> faults; // JSON, as POST /_admin/faults takes them
    bool log = false;
    std::uint64_t rate = 0; // bytes a second per connection for file bodies; 0: unlimited
    std::string envelopes; // where crash-report envelopes are kept; empty: no ingest endpoint
    std::string ingestKey = "5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b"; // the local preset's DSN key

    // Nothing after printing the usage (--help) or a complaint to stderr;
    // `exitCode` then says how to end.
    static std::optional<Options> parse(int argc, char** argv, int& exitCode);
    static const char* usage();
};
