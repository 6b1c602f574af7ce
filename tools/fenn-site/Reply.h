#pragma once

#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

// Small bodies answered by the site itself. They go out through a content
// provider because httplib compresses plain bodies for clients that accept it,
// and this site never sends a compressed response.
namespace Reply {

void text(httplib::Response& res, int status, const std::string& body,
          const std::string& type = "text/plain; charset=utf-8");
void json(httplib::Response& res, int status, const nlohmann::json& body);

} // namespace Reply
