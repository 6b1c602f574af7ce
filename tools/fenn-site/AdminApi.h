#pragma once

#include <httplib.h>

class Faults;
class Stats;

// The tests' control panel, answered only to loopback clients:
//   POST /_admin/faults   add faults: a JSON object or array of objects in the
//                         body, or one fault as query parameters; answers the list
//   GET  /_admin/faults   the faults in force, with what each has served
//   POST /_admin/reset    forget all faults and statistics
//   GET  /_admin/stats    requests seen per path (see Stats)
class AdminApi {
public:
    AdminApi(Faults& faults, Stats& stats);
    void install(httplib::Server& server);

    static bool isLoopback(const std::string& address);

private:
    Faults& faults_;
    Stats& stats_;
};
