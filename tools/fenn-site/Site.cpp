#include "Site.h"

#include "Reply.h"

#include <iostream>
#include <mutex>

#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// Connection threads: faults hold some of them for seconds (stalls, delays),
// and a download client may keep a few connections open besides.
constexpr std::size_t threadCount = 16;

std::optional<std::string> header(const httplib::Request& req, const char* name)
{
    if (!req.has_header(name))
        return std::nullopt;
    return req.get_header_value(name);
}

} // namespace

Site::Site(const Options& options)
    : options_(options)
    , files_(options.root, faults_, stats_)
    , admin_(faults_, stats_, options.rate)
    , alerts_(faults_, stats_)
    , ingest_(options.envelopes, options.ingestKey)
    , server_(std::make_unique<httplib::SSLServer>(options.cert.c_str(), options.key.c_str()))
{
    faults_.setRate(options.rate);
    server_->new_task_queue = [] { return new httplib::ThreadPool(threadCount); };
    server_->set_payload_max_length(1 << 20);
    // httplib's default is SO_REUSEPORT, which lets a second site bind the same
    // port and take half the connections; a busy port must fail loudly instead,
    // unless the caller reserved the port for us with a socket that never listens.
    server_->set_socket_options([share = options.sharePort](int sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (share)
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    });
    admin_.install(*server_);
    // Before the catch-all below, which would take GET /alerts for a file.
    alerts_.install(*server_);
    ingest_.install(*server_);
    server_->Get("/.*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
    if (options_.log) {
        server_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
            static std::mutex mutex;
            std::lock_guard lock(mutex);
            std::cerr << req.method << " " << req.target << " " << req.get_header_value("Range") << " -> "
                      << res.status << std::endl;
        });
    }
}

std::string Site::problem() const
{
    struct stat st {};
    if (::stat(options_.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "no folder at " + options_.root;
    if (const auto problem = ingest_.problem(); !problem.empty())
        return problem;
    if (!server_->is_valid())
        return "cannot use the certificate " + options_.cert + " with the key " + options_.key;
    return {};
}

int Site::bind()
{
    if (options_.port == 0)
        return server_->bind_to_any_port(options_.bind);
    return server_->bind_to_port(options_.bind, options_.port) ? options_.port : -1;
}

bool Site::run()
{
    return server_->listen_after_bind();
}

void Site::stop()
{
    faults_.stop();
    server_->stop();
}

void Site::answer(const httplib::Request& req, httplib::Response& res)
{
    const auto fault = faults_.take(req.path);
    if (!fault) {
        files_.serve(req, res, std::nullopt);
    } else {
        switch (fault->kind) {
        case Fault::Kind::Delay:
            if (!faults_.pause(fault->ms)) {
                Reply::text(res, 503, "Shutting down\n");
                break;
            }
            files_.serve(req, res, std::nullopt);
            break;
        case Fault::Kind::Status:
            Reply::text(res, fault->status, "Status " + std::to_string(fault->status) + " (injected)\n");
            break;
        case Fault::Kind::Redirect: {
            // A bare path stays on the host the client asked for.
            std::string location = fault->location;
            if (location.front() == '/' && location.rfind("//", 0) != 0 && req.has_header("Host"))
                location = "https://" + req.get_header_value("Host") + location;
            res.set_header("Location", location);
            Reply::text(res, fault->status, "Moved to " + location + "\n");
            break;
        }
        case Fault::Kind::Drop:
        case Fault::Kind::Stall:
        case Fault::Kind::Whole:
            files_.serve(req, res, fault);
            break;
        }
    }
    stats_.record(req.path, {req.method, header(req, "Range"), header(req, "If-Range"), res.status,
                             fault ? std::optional<std::string>(Fault::name(fault->kind)) : std::nullopt});
}
