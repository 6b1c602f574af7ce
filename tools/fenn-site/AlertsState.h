#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// What the alerts service remembers, shared by all connection threads: how
// many phones each token is paired with, answers the tests have set up in
// place of the real ones, and the requests the service received.
class AlertsState {
public:
    struct Canned {
        int status = 200;
        std::string body;
    };

    // Adds one phone to the token (the pairing page).
    void pair(const std::string& token);
    // Sets the token's phones; 0 forgets it.
    void setPhones(const std::string& token, int phones);
    int phones(const std::string& token) const;
    void forget(const std::string& token);

    // The next request of `path` gets `canned` instead of the service's answer.
    void addCanned(const std::string& path, Canned canned);
    std::optional<Canned> takeCanned(const std::string& path);

    void received(const std::string& path, const std::string& body);

    void clear();
    // {"pairings": {token: phones}}
    nlohmann::json pairingsJson() const;
    // {"requests": [{"path", "body"}]}, the body as text, oldest first
    nlohmann::json requestsJson() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, int> phones_;
    std::map<std::string, std::deque<Canned>> canned_;
    std::vector<std::pair<std::string, std::string>> requests_;
};
