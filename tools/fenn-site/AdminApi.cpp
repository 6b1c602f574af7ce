/*
 * Registers the HTTP routes through which tests steer a running site: the faults it injects, the
 * pace of its file bodies and its statistics. Handlers work directly on the Faults and Stats
 * objects given to the constructor, so these and the AdminApi itself must outlive the serving. One
 * check ahead of routing guards the paths under /_admin/, including those that other classes
 * register on the same server. Input that fails its checks is answered with a 400 and a JSON error
 * before any state changes.
 */
#include "AdminApi.h"

#include "Faults.h"
#include "Reply.h"
#include "Stats.h"

#include <stdexcept>

namespace {

// Query parameters become a JSON object; all-digit values become numbers so
// that both forms meet the same checks.
nlohmann::json fromParams(const httplib::Params& params)
{
    auto j = nlohmann::json::object();
    for (const auto& [key, value] : params) {
        // At most 15 digits fit a long long, so stoll cannot throw. "503" becomes the number 503,
        // while "-5", "1.5" and a 16-digit value stay strings.
        const bool digits = !value.empty() && value.size() < 16
                            && value.find_first_not_of("0123456789") == std::string::npos;
        // A key given more than once keeps the value met last.
        j[key] = digits ? nlohmann::json(std::stoll(value)) : nlohmann::json(value);
    }
    return j;
}

void refuse(httplib::Response& res, int status, const std::string& why)
{
    Reply::json(res, status, {{"error", why}});
}

} // namespace

// The starting rate is kept apart from the current one, which lives in Faults, so that a reset can
// return to it.
AdminApi::AdminApi(Faults& faults, Stats& stats, std::uint64_t startRate)
    : faults_(faults)
    , stats_(stats)
    , startRate_(startRate)
{
}

bool AdminApi::isLoopback(const std::string& address)
{
    return address == "::1" || address.rfind("127.", 0) == 0 || address.rfind("::ffff:127.", 0) == 0;
}

void AdminApi::install(httplib::Server& server)
{
    // Any /_admin request from elsewhere is turned away before routing, even
    // when the site is bound to a wider address.
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        // Unhandled means that normal routing goes on. The server holds a single pre-routing
        // handler, so setting another one later would replace this check.
        if (req.path.rfind("/_admin/", 0) != 0 || isLoopback(req.remote_addr))
            return httplib::Server::HandlerResponse::Unhandled;
        refuse(res, 403, "the admin API answers loopback clients only");
        return httplib::Server::HandlerResponse::Handled;
    });

    server.Post("/_admin/faults", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json given;
        // A body that opens like JSON is JSON whatever its declared type (curl -d
        // calls everything a form); otherwise the fields come from the query or
        // the form, which httplib has parsed into params alike.
        const auto start = req.body.find_first_not_of(" \t\r\n");
        const bool json = start != std::string::npos && (req.body[start] == '{' || req.body[start] == '[');
        if (!json) {
            given = fromParams(req.params);
        } else {
            // The false turns exceptions off; text that cannot be parsed comes back as a discarded
            // value instead.
            given = nlohmann::json::parse(req.body, nullptr, false);
            if (given.is_discarded())
                return refuse(res, 400, "the body is not JSON");
        }
        // All items are parsed before the first is added. If the second of three is invalid, the
        // request is refused and none of them takes effect.
        std::vector<Fault> parsed;
        try {
            if (given.is_array())
                for (const auto& item : given)
                    parsed.push_back(Fault::fromJson(item));
            else
                parsed.push_back(Fault::fromJson(given));
        } catch (const std::invalid_argument& e) {
            return refuse(res, 400, e.what());
        }
        for (auto& f : parsed)
            faults_.add(std::move(f));
        Reply::json(res, 200, {{"faults", faults_.toJson()}});
    });

    server.Get("/_admin/faults", [this](const httplib::Request&, httplib::Response& res) {
        Reply::json(res, 200, {{"faults", faults_.toJson()}});
    });

    server.Post("/_admin/rate", [this](const httplib::Request& req, httplib::Response& res) {
        const nlohmann::json given = nlohmann::json::parse(req.body, nullptr, false);
        // For a body that is not an object, rate is set to given.end(), so the test below covers
        // both a wrong type and a missing member.
        const auto rate = given.is_object() ? given.find("bytesPerSecond") : given.end();
        // Non-negative integers parse as unsigned, so 0 passes, while -1, 1.5 and "10" are
        // refused.
        if (rate == given.end() || !rate->is_number_unsigned())
            return refuse(res, 400, "give {\"bytesPerSecond\": N}, N >= 0");
        faults_.setRate(rate->get<std::uint64_t>());
        Reply::json(res, 200, {{"bytesPerSecond", faults_.rate()}});
    });

    server.Get("/_admin/rate", [this](const httplib::Request&, httplib::Response& res) {
        Reply::json(res, 200, {{"bytesPerSecond", faults_.rate()}});
    });

    server.Post("/_admin/reset", [this](const httplib::Request&, httplib::Response& res) {
        faults_.clear();
        // Back to the rate from the start, not to 0, which would lift the limit.
        faults_.setRate(startRate_);
        stats_.clear();
        Reply::json(res, 200, {{"faults", nlohmann::json::array()}});
    });

    server.Get("/_admin/stats", [this](const httplib::Request&, httplib::Response& res) {
        Reply::json(res, 200, stats_.toJson());
    });
}
