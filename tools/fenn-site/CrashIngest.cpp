/*
 * Takes crash reports posted over HTTP, writes each body to its own numbered file in one folder,
 * and reads the folder back as JSON on request. The constructor prepares the folder and the first
 * number, and install() then routes posts to receive() and the admin page to list(). The files are
 * the whole store: list() rereads and parses them on each call, so what was kept before a restart
 * still shows.
 */
#include "CrashIngest.h"

#include "Reply.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Directory order is unspecified, so the paths are sorted; the zero-padded numbers receive() puts
// first make that the order of arrival up to 999999. A folder that cannot be opened gives an empty
// list through `ec`.
std::vector<fs::path> envelopeFiles(const std::string& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".envelope")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

CrashIngest::CrashIngest(std::string folder, std::string key)
    : folder_(std::move(folder))
    , key_(std::move(key))
{
    if (folder_.empty())
        return;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // Numbering goes on from the files already there: with 000000 to 000002 in the folder, the
    // next is 000003.
    next_ = envelopeFiles(folder_).size();
}

std::string CrashIngest::problem() const
{
    // The constructor drops the error of create_directories, so a folder that could not be made
    // shows up here.
    std::error_code ec;
    if (!folder_.empty() && !fs::is_directory(folder_, ec))
        return "no folder for envelopes at " + folder_;
    return {};
}

// The query parameter wins over the header. The result is empty when neither carries a key.
std::string CrashIngest::keyOf(const httplib::Request& req)
{
    if (req.has_param("sentry_key"))
        return req.get_param_value("sentry_key");
    // "Sentry sentry_version=7, sentry_client=x/1, sentry_key=KEY"
    std::string auth = req.get_header_value("X-Sentry-Auth");
    if (auth.rfind("Sentry ", 0) != 0)
        return {};
    std::istringstream fields(auth.substr(7));
    std::string field;
    while (std::getline(fields, field, ',')) {
        field = trim(field);
        if (field.rfind("sentry_key=", 0) == 0)
            return field.substr(11);
    }
    return {};
}

nlohmann::json CrashIngest::parse(const std::string& body)
{
    auto result = nlohmann::json::object();
    std::size_t at = body.find('\n');
    result["header"] = nlohmann::json::parse(body.substr(0, at), nullptr, false);
    auto items = nlohmann::json::array();
    // `at` stands on the newline that ends the previous part, so each item header begins at `at +
    // 1`.
    while (at != std::string::npos && at + 1 < body.size()) {
        const std::size_t headerEnd = body.find('\n', at + 1);
        const auto header = nlohmann::json::parse(body.substr(at + 1, headerEnd - at - 1), nullptr, false);
        // A blank or broken header line ends the list, as does a header with no line after it; the
        // items read so far are kept.
        if (header.is_discarded() || headerEnd == std::string::npos)
            break;
        std::string payload;
        // A stated length lets a payload contain newlines: with length 5, "a\nbcd" is one payload.
        // substr clips a length beyond the body, which puts `at` at the end and stops the loop.
        if (header.contains("length") && header["length"].is_number_unsigned()) {
            payload = body.substr(headerEnd + 1, header["length"].get<std::size_t>());
            at = headerEnd + 1 + payload.size();
        } else {
            at = body.find('\n', headerEnd + 1);
            payload = body.substr(headerEnd + 1, at == std::string::npos ? std::string::npos : at - headerEnd - 1);
        }
        auto parsed = nlohmann::json::parse(payload, nullptr, false);
        items.push_back({{"header", header}, {"payload", parsed.is_discarded() ? nlohmann::json(payload) : parsed}});
    }
    result["items"] = items;
    return result;
}

void CrashIngest::install(httplib::Server& server)
{
    if (folder_.empty())
        return;
    // The handlers capture `this`, so this object must outlive the server's use of them. The
    // pattern admits digits alone as the project, which receive() puts into a file name.
    server.Post(R"(/api/(\d+)/envelope/)", [this](const httplib::Request& req, httplib::Response& res) {
        receive(req, res);
    });
    server.Get("/_admin/envelopes", [this](const httplib::Request&, httplib::Response& res) {
        // An envelope may hold bytes that are not UTF-8; they must not break the list.
        Reply::text(res, 200, list().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                    "application/json");
    });
}

void CrashIngest::receive(const httplib::Request& req, httplib::Response& res)
{
    if (keyOf(req) != key_)
        return Reply::json(res, 401, {{"detail", "unknown sentry_key"}});
    const auto header = nlohmann::json::parse(req.body.substr(0, req.body.find('\n')), nullptr, false);
    if (header.is_discarded() || !header.is_object())
        return Reply::json(res, 400, {{"detail", "the envelope's first line is not a JSON object"}});

    const std::string project = req.matches[1];
    std::string name;
    {
        // Handlers may run at once, so the number is taken under the lock; the slower file write
        // happens outside it.
        const std::lock_guard lock(mutex_);
        char number[16];
        std::snprintf(number, sizeof number, "%06lu", next_++);
        name = std::string(number) + "-project-" + project + ".envelope";
    }
    std::ofstream out(fs::path(folder_) / name, std::ios::binary);
    out.write(req.body.data(), std::streamsize(req.body.size()));
    // Closing flushes the buffered bytes, so a full disk can still show in the test below.
    out.close();
    if (!out)
        return Reply::json(res, 500, {{"detail", "could not keep the envelope"}});
    const bool named = header.contains("event_id") && header["event_id"].is_string();
    Reply::json(res, 200, {{"id", named ? header["event_id"] : nlohmann::json()}});
}

nlohmann::json CrashIngest::list() const
{
    auto envelopes = nlohmann::json::array();
    for (const auto& path : envelopeFiles(folder_)) {
        std::ifstream in(path, std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string file = path.filename().string();
        const auto dash = file.find("-project-");
        auto entry = parse(body);
        entry["file"] = file;
        // Both "-project-" and ".envelope" are 9 characters: in "000003-project-42.envelope" the
        // dash is at 6, the size is 26, and substr(15, 2) gives "42".
        entry["project"] = dash == std::string::npos ? "" : file.substr(dash + 9, file.size() - dash - 9 - 9);
        entry["raw"] = body;
        envelopes.push_back(entry);
    }
    return {{"envelopes", envelopes}};
}
