#pragma once

#include "app/LaunchOptions.h"

// Decides, from the command line, which run this process is, and runs it.
class AppDelegate {
public:
    explicit AppDelegate(LaunchOptions options) : m_options(std::move(options)) {}

    // The launch sequence. Returns the process's exit status.
    int launch(int& argc, char** argv);

private:
    static void settleDeadInstalls();
    int listRun(int& argc, char** argv);
    int checkRun(int& argc, char** argv);

    LaunchOptions m_options;
};
