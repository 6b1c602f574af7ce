#pragma once

#include "AlertsState.h"

#include <httplib.h>

class Faults;
class Stats;

// The alerts service of the maker's site, with its pairings in memory:
//   POST /api/alerts/send      {"token","title","body"} -> {"sent": phones paired with the token}
//   POST /api/alerts/revoke    {"token"}                -> {"ok": true}, the token forgotten
//   GET  /alerts?d=TOKEN       a page whose button pairs the phone
//   POST /alerts               (form field d=TOKEN) adds one phone to the token
// and, for tests (loopback only, like every /_admin path):
//   POST /_admin/pairings          {"token", "phones"} sets the count (0 forgets)
//   GET  /_admin/pairings          {"pairings": {token: phones}}
//   POST /_admin/alerts/answer     {"path", "body", "status"}: the next request of
//                                  the path gets that body (text) and status (200)
//   GET  /_admin/alerts/requests   {"requests": [{"path", "body"}]}
//   POST /_admin/alerts/reset      forgets pairings, answers and requests
// Faults of kinds redirect, status and delay apply to these paths too.
class AlertsApi {
public:
    AlertsApi(Faults& faults, Stats& stats);
    void install(httplib::Server& server);

private:
    // Answers with a fault or a canned answer when one is due; true then.
    bool intercept(const httplib::Request& req, httplib::Response& res);
    void record(const httplib::Request& req, const httplib::Response& res);

    void send(const httplib::Request& req, httplib::Response& res);
    void revoke(const httplib::Request& req, httplib::Response& res);

    Faults& faults_;
    Stats& stats_;
    AlertsState state_;
};
