#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// The command line. Options are matched anywhere in the argument list, the
// program path included: exact options equal a whole argument; for prefix
// options the first argument with the prefix counts.
struct LaunchOptions {
    enum class Run { Check, List, Window };

    bool check = false;                 // "--check"
    std::optional<QString> install;     // "--install=<id>"
    std::optional<QString> revert;      // "--revert=<id>": back to the earlier copy in the Trash
    bool list = false;                  // "--list"
    std::optional<QString> snapshot;    // "--snapshot=<path>"
    std::optional<QString> size;        // "--size=<w>x<h>", raw
    bool phone = false;                 // "--phone"
    bool json = false;                  // "--json": the head-less runs answer in JSON
    bool verbose = false;               // "--verbose": the log's lines on standard error
    bool help = false;                  // "--help"
    bool version = false;               // "--version"

    static LaunchOptions parse(const QStringList& arguments);

    // Check run first (with --install= or --revert=; the install when both), then list run, else a window run.
    Run run() const;
    // The two numbers of "--size=", when it gives exactly two.
    std::optional<QSizeF> snapshotSize() const;
};
