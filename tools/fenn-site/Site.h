#pragma once

#include "AdminApi.h"
#include "AlertsApi.h"
#include "CrashIngest.h"
#include "FileServer.h"
#include "Faults.h"
#include "Options.h"
#include "Stats.h"

#include <memory>
#include <string>

#include <httplib.h>

// The maker's site: the files under the root, the admin API, and the faults
// it applies to requests on their way to the files.
class Site {
public:
    explicit Site(const Options& options);

    // Empty when the site can serve; otherwise why not.
    std::string problem() const;
    Faults& faults() { return faults_; }

    // The port bound, or -1.
    int bind();
    // Accepts connections until stop(); false when that failed.
    bool run();
    void stop();

private:
    void answer(const httplib::Request& req, httplib::Response& res);

    Options options_;
    Faults faults_;
    Stats stats_;
    FileServer files_;
    AdminApi admin_;
    AlertsApi alerts_;
    CrashIngest ingest_;
    std::unique_ptr<httplib::SSLServer> server_;
};
