/*
 * Fills in short text and JSON answers; json() serialises its value and hands it to text(), which
 * sets status, type and body.
 */
#include "Reply.h"

#include <algorithm>
#include <memory>

namespace Reply {

void text(httplib::Response& res, int status, const std::string& body, const std::string& type)
{
    res.status = status;
    if (body.empty()) {
        res.set_content(std::string(), type);
        return;
    }
    // The provider runs after text() has returned, when `body` may be gone, so it shares ownership
    // of a copy.
    auto data = std::make_shared<const std::string>(body);
    res.set_content_provider(data->size(), type, [data](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(data->data() + offset, std::min(length, data->size() - offset));
    });
}

void json(httplib::Response& res, int status, const nlohmann::json& body)
{
    text(res, status, body.dump(2) + "\n", "application/json");
}

} // namespace Reply
