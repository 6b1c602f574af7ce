// fenn-site: the maker's site on loopback over HTTPS, for the demo and the tests.

#include "Options.h"
#include "Site.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

std::string urlHost(const std::string& bind)
{
    // The certificate names localhost, 127.0.0.1 and ::1.
    if (bind == "127.0.0.1" || bind == "localhost" || bind == "0.0.0.0")
        return "localhost";
    if (bind.find(':') != std::string::npos)
        return "[" + bind + "]";
    return bind;
}

} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    const auto options = Options::parse(argc, argv, exitCode);
    if (!options)
        return exitCode;

    // SIGTERM and SIGINT are taken by sigwait below, never by a handler, so the
    // shutdown runs as ordinary code. Blocked before any thread starts, so every
    // thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Site site(*options);
    if (const auto problem = site.problem(); !problem.empty()) {
        std::cerr << "fenn-site: " << problem << "\n";
        return 1;
    }
    for (const auto& text : options->faults) {
        const auto json = nlohmann::json::parse(text, nullptr, false);
        try {
            if (json.is_discarded())
                throw std::invalid_argument("not JSON");
            if (json.is_array())
                for (const auto& item : json)
                    site.faults().add(Fault::fromJson(item));
            else
                site.faults().add(Fault::fromJson(json));
        } catch (const std::invalid_argument& e) {
            std::cerr << "fenn-site: bad --fault " << text << ": " << e.what() << "\n";
            return 2;
        }
    }

    const int port = site.bind();
    if (port <= 0) {
        std::cerr << "fenn-site: cannot listen on " << options->bind << " port " << options->port << "\n";
        return 1;
    }
    // Bound already, so a client that reads this line can connect at once.
    std::cout << "listening https://" << urlHost(options->bind) << ":" << port << std::endl;

    std::atomic<bool> stopping = false;
    std::promise<bool> ran;
    auto finished = ran.get_future();
    std::thread server([&] {
        const bool ok = site.run();
        ran.set_value(ok);
        if (!stopping)
            ::kill(::getpid(), SIGUSR1); // wake the main thread: the server ended on its own
    });

    int signal = 0;
    sigwait(&stopSignals, &signal);
    stopping = true;
    site.stop();
    // Connection threads end at their next keep-alive check; a client that
    // holds a connection open idle could delay that by seconds, which a test
    // waiting for this process should not pay for.
    if (finished.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        std::cout.flush();
        std::_Exit(0);
    }
    server.join();
    return signal == SIGUSR1 ? 1 : 0;
}
