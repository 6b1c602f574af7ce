#pragma once

#include <httplib.h>

#include <cstdint>

class Faults;
class Stats;

// The tests' control panel, answered only to loopback clients:
//   POST /_admin/faults   add faults: a JSON object or array of objects in the
//                         body, or one fault as query parameters; answers the list
//   GET  /_admin/faults   the faults in force, with what each has served
//   POST /_admin/rate     {"bytesPerSecond": N}: the pace of file bodies (0: unlimited)
//   GET  /_admin/rate     the pace in force
//   POST /_admin/reset    forget all faults and statistics; the pace goes back to --rate
//   GET  /_admin/stats    requests and bytes seen per path (see Stats)
class AdminApi {
public:
    AdminApi(Faults& faults, Stats& stats, std::uint64_t startRate);
    void install(httplib::Server& server);

    static bool isLoopback(const std::string& address);

private:
    Faults& faults_;
    Stats& stats_;
    std::uint64_t startRate_;
};
