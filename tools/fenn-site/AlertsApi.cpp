/*
 * Serves the alerts endpoints and the test routes that prepare and inspect them. The four public
 * routes share one course: intercept may answer with a fault or a canned reply, otherwise the
 * route gives its own answer, and record then notes the request in either case. The /_admin routes
 * skip both steps, so steering the service neither uses up faults nor shows in its request log.
 * Pairings, canned answers and logged requests live in AlertsState; Faults and Stats are shared by
 * reference and must outlive the serving.
 */
#include "AlertsApi.h"

#include "AlertsPage.h"
#include "Faults.h"
#include "Reply.h"
#include "Stats.h"

#include <algorithm>

namespace {

const std::string htmlType = "text/html; charset=utf-8";

// The object in the body, or a discarded value.
nlohmann::json bodyObject(const httplib::Request& req)
{
    // Valid JSON that is not an object, such as null or [1], is turned into a discarded value too,
    // so callers need one test for all bad bodies.
    auto j = nlohmann::json::parse(req.body, nullptr, false);
    return j.is_object() ? j : nlohmann::json(nlohmann::json::value_t::discarded);
}

// A missing member and one of another type both give nullopt. An empty string counts as present.
std::optional<std::string> stringMember(const nlohmann::json& j, const char* name)
{
    const auto it = j.find(name);
    if (it == j.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// Accepts 1 to 128 visible ASCII characters, 0x21 to 0x7e, so spaces, control characters and UTF-8
// multibyte text fail. Only the pairing pages apply this; send and revoke take any string.
bool plausibleToken(const std::string& token)
{
    return !token.empty() && token.size() <= 128
           && std::all_of(token.begin(), token.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

void refuse(httplib::Response& res, const std::string& why)
{
    Reply::json(res, 400, {{"error", why}});
}

} // namespace

AlertsApi::AlertsApi(Faults& faults, Stats& stats)
    : faults_(faults)
    , stats_(stats)
{
}

// The handlers capture this, so the object must stay alive while the server runs. The /_admin
// routes do not look at the client's address themselves: they depend on AdminApi::install having
// been called on the same server.
void AlertsApi::install(httplib::Server& server)
{
    server.Post("/api/alerts/send", [this](const httplib::Request& req, httplib::Response& res) {
        if (!intercept(req, res))
            send(req, res);
        // Runs after an intercepted request as well, so the log and statistics hold the status the
        // client really got.
        record(req, res);
    });
    server.Post("/api/alerts/revoke", [this](const httplib::Request& req, httplib::Response& res) {
        if (!intercept(req, res))
            revoke(req, res);
        record(req, res);
    });
    server.Get("/alerts", [this](const httplib::Request& req, httplib::Response& res) {
        if (!intercept(req, res)) {
            // A missing parameter reads as an empty string, which plausibleToken rejects, so it
            // ends in the 400 page.
            const auto token = req.get_param_value("d");
            if (plausibleToken(token))
                Reply::text(res, 200, AlertsPage::pairing(token), htmlType);
            else
                Reply::text(res, 400, AlertsPage::invalid(), htmlType);
        }
        record(req, res);
    });
    server.Post("/alerts", [this](const httplib::Request& req, httplib::Response& res) {
        if (!intercept(req, res)) {
            // The form's field, or the query of a hand-made request.
            const auto token = req.get_param_value("d");
            if (plausibleToken(token)) {
                // Each accepted post adds one to the count; nothing identifies the phone, so two
                // taps count as two phones.
                state_.pair(token);
                Reply::text(res, 200, AlertsPage::paired(), htmlType);
            } else {
                Reply::text(res, 400, AlertsPage::invalid(), htmlType);
            }
        }
        record(req, res);
    });

    server.Post("/_admin/pairings", [this](const httplib::Request& req, httplib::Response& res) {
        const auto j = bodyObject(req);
        const auto token = j.is_discarded() ? std::nullopt : stringMember(j, "token");
        // The end iterator stands for "no such member", so a bad body and a missing count meet the
        // same refusal below.
        const auto phones = j.is_discarded() ? j.end() : j.find("phones");
        if (!token || phones == j.end() || !phones->is_number_integer())
            return refuse(res, "give {\"token\": text, \"phones\": integer}");
        state_.setPhones(*token, phones->get<int>());
        Reply::json(res, 200, state_.pairingsJson());
    });
    server.Get("/_admin/pairings", [this](const httplib::Request&, httplib::Response& res) {
        Reply::json(res, 200, state_.pairingsJson());
    });
    server.Post("/_admin/alerts/answer", [this](const httplib::Request& req, httplib::Response& res) {
        const auto j = bodyObject(req);
        const auto path = j.is_discarded() ? std::nullopt : stringMember(j, "path");
        const auto body = j.is_discarded() ? std::nullopt : stringMember(j, "body");
        const auto given = j.is_discarded() ? j.end() : j.find("status");
        const bool statusOk = given == j.end() || given->is_number_integer();
        // The status is optional and defaults to 200. When it has the wrong type, 200 is a mere
        // placeholder that avoids a throwing get, and statusOk still causes the refusal.
        const int status = given == j.end() || !statusOk ? 200 : given->get<int>();
        if (!path || !body || !statusOk || status < 200 || status > 599)
            return refuse(res, "give {\"path\": text, \"body\": text, \"status\": 200-599}");
        // The path is later compared exactly with the request's path, without its query. An answer
        // that no request matches stays queued until a reset.
        state_.addCanned(*path, {status, *body});
        Reply::json(res, 200, {{"ok", true}});
    });
    server.Get("/_admin/alerts/requests", [this](const httplib::Request&, httplib::Response& res) {
        Reply::json(res, 200, state_.requestsJson());
    });
    server.Post("/_admin/alerts/reset", [this](const httplib::Request&, httplib::Response& res) {
        state_.clear();
        Reply::json(res, 200, {{"ok", true}});
    });
}

// A fault is looked for before a canned answer. Redirect and status faults return at once and
// leave a canned answer queued for the next request; after a delay the request goes on to the
// canned answer or, with false returned, to the real one.
bool AlertsApi::intercept(const httplib::Request& req, httplib::Response& res)
{
    if (const auto fault = faults_.take(req.path)) {
        switch (fault->kind) {
        case Fault::Kind::Redirect: {
            std::string location = fault->location;
            if (location.front() == '/' && location.rfind("//", 0) != 0 && req.has_header("Host"))
                location = "https://" + req.get_header_value("Host") + location;
            res.set_header("Location", location);
            Reply::text(res, fault->status, "Moved to " + location + "\n");
            return true;
        }
        case Fault::Kind::Status:
            Reply::text(res, fault->status, "Status " + std::to_string(fault->status) + " (injected)\n");
            return true;
        case Fault::Kind::Delay:
            // A false result means that the wait was cut short, so the request is ended with a 503
            // instead of being served.
            if (!faults_.pause(fault->ms)) {
                Reply::text(res, 503, "Shutting down\n");
                return true;
            }
            break;
        case Fault::Kind::Drop:
        case Fault::Kind::Stall:
            break; // these shape file bodies; the service answers as usual
        }
    }
    // Taking the answer removes it from the queue, so it serves a single request.
    if (const auto canned = state_.takeCanned(req.path)) {
        Reply::text(res, canned->status, canned->body, "application/json");
        return true;
    }
    return false;
}

void AlertsApi::record(const httplib::Request& req, const httplib::Response& res)
{
    // Only POST bodies enter the request log that tests read back; GET requests appear in the
    // statistics alone.
    if (req.method == "POST")
        state_.received(req.path, req.body);
    stats_.record(req.path, {req.method, std::nullopt, std::nullopt, res.status, std::nullopt});
}

// Nothing is delivered: the reply is the number of phones paired with the token, 0 for an unknown
// one. Title and body are only checked for being strings.
void AlertsApi::send(const httplib::Request& req, httplib::Response& res)
{
    const auto j = bodyObject(req);
    if (j.is_discarded())
        return refuse(res, "the body is not a JSON object");
    const auto token = stringMember(j, "token");
    if (!token || !stringMember(j, "title") || !stringMember(j, "body"))
        return refuse(res, "token, title and body must be strings");
    Reply::json(res, 200, {{"sent", state_.phones(*token)}});
}

// Errors here carry "ok": false beside the message, which is why refuse is not used for them.
void AlertsApi::revoke(const httplib::Request& req, httplib::Response& res)
{
    const auto j = bodyObject(req);
    const auto token = j.is_discarded() ? std::nullopt : stringMember(j, "token");
    if (!token)
        return Reply::json(res, 400, {{"ok", false}, {"error", "token must be a string"}});
    // Forgetting an unknown token does nothing and is still answered with ok, so a revoke can be
    // repeated.
    state_.forget(*token);
    Reply::json(res, 200, {{"ok", true}});
}
