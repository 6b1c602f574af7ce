#pragma once

#include <mutex>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

// The error-tracking service's ingest endpoint, enough for the crash reports'
// tests and the demo: every accepted envelope is kept as a file, byte for byte,
// so a test reads exactly what the client sent.
//   POST /api/<project>/envelope/   X-Sentry-Auth "Sentry ..., sentry_key=KEY"
//                                   (or ?sentry_key=KEY); 401 for another key,
//                                   400 when the first line is not a JSON object;
//                                   {"id": event id} when kept
//   GET  /_admin/envelopes          {"envelopes": [{"file", "project", "header",
//                                   "items": [{"header", "payload"}], "raw"}]}, oldest first
// Without a folder the endpoint is not there (404).
class CrashIngest {
public:
    CrashIngest(std::string folder, std::string key);

    // Empty when it can keep envelopes (or is off); otherwise why not.
    std::string problem() const;
    void install(httplib::Server& server);

    // The envelope's header and items; payloads that are JSON come parsed.
    static nlohmann::json parse(const std::string& body);

private:
    void receive(const httplib::Request& req, httplib::Response& res);
    nlohmann::json list() const;
    static std::string keyOf(const httplib::Request& req);

    std::string folder_;
    std::string key_;
    std::mutex mutex_;
    unsigned long next_ = 0;
};
