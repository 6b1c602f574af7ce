/*
 * Reads the command line from left to right into an Options that starts with the defaults, and
 * stops at the first argument it cannot use. A repeated option overwrites the earlier value,
 * except --fault, whose values pile up in order. Fault texts are stored as they come, without
 * being parsed here.
 */
#include "Options.h"

#include <charconv>
#include <iostream>
#include <string_view>

const char* Options::usage()
{
    return "usage: fenn-site --root DIR [--port N [--share-port]] [--bind ADDR] [--cert PEM] [--key PEM]\n"
           "                 [--fault JSON]... [--rate BYTES] [--log] [--envelopes DIR [--ingest-key KEY]]\n"
           "Serves DIR over HTTPS (TEST-ONLY certificate by default).\n"
           "  --port N      default 47443; 0 picks a free port\n"
           "  --share-port  bind beside a socket of the same user that holds the port\n"
           "                with SO_REUSEPORT and does not listen (tests reserve\n"
           "                their site's port so)\n"
           "  --bind ADDR   default 127.0.0.1; ::1 for IPv6 loopback\n"
           "  --fault JSON  a fault as POST /_admin/faults takes it; repeatable\n"
           "  --rate BYTES  send file bodies at most BYTES a second per connection\n"
           "  --log         one line per request on stderr\n"
           "  --envelopes DIR  accept crash reports at /api/<project>/envelope/, kept in DIR\n"
           "  --ingest-key KEY the key they must carry (default: the local preset's)\n"
           "Prints \"listening https://HOST:PORT\" once it accepts connections.\n";
}

std::optional<Options> Options::parse(int argc, char** argv, int& exitCode)
{
    Options o;
    // Every complaint below ends with 2, and --help changes it to 0. The caller should look at it
    // just when nothing is returned, since it is 2 after a success too.
    exitCode = 2;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string value;
        // Tells the last branch that takes() has already complained about a missing value, so that
        // it does not also call the option unknown.
        bool missing = false;
        // Both "--name value" and "--name=value".
        auto takes = [&](std::string_view name) {
            if (arg == name) {
                if (i + 1 >= argc) {
                    std::cerr << "fenn-site: " << name << " needs a value\n";
                    missing = true;
                    return false;
                }
                // Moves the loop past the value, whatever it looks like: "--root --help" makes
                // "--help" the root.
                value = argv[++i];
                return true;
            }
            // The '=' must follow the name directly, so "--port=0" gives "0" while "--ports=0"
            // does not match --port.
            if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
                value = std::string(arg.substr(name.size() + 1));
                return true;
            }
            return false;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << usage();
            exitCode = 0;
            return std::nullopt;
        }
        if (arg == "--log") {
            o.log = true;
        } else if (arg == "--share-port") {
            o.sharePort = true;
        } else if (takes("--root")) {
            o.root = value;
        } else if (takes("--port")) {
            int port = -1;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            // from_chars stops at the first character that does not fit, so `end` must reach the
            // end of the value: "80x" is refused, and so is an empty value.
            if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
                std::cerr << "fenn-site: bad port " << value << "\n";
                return std::nullopt;
            }
            o.port = port;
        } else if (takes("--bind")) {
            o.bind = value;
        } else if (takes("--cert")) {
            o.cert = value;
        } else if (takes("--key")) {
            o.key = value;
        } else if (takes("--fault")) {
            o.faults.push_back(value);
        } else if (takes("--rate")) {
            std::uint64_t rate = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), rate);
            // With an unsigned target from_chars accepts no minus sign, so "-1" is refused here
            // without a range check.
            if (ec != std::errc() || end != value.data() + value.size()) {
                std::cerr << "fenn-site: bad rate " << value << "\n";
                return std::nullopt;
            }
            o.rate = rate;
        } else if (takes("--envelopes")) {
            o.envelopes = value;
        } else if (takes("--ingest-key")) {
            o.ingestKey = value;
        } else {
            if (!missing)
                std::cerr << "fenn-site: unknown argument " << arg << "\n" << usage();
            return std::nullopt;
        }
    }
    // An empty value, as in "--root=", counts as no root.
    if (o.root.empty()) {
        std::cerr << "fenn-site: --root is required\n" << usage();
        return std::nullopt;
    }
    return o;
}
