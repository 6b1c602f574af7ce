#pragma once

#include "Arguments.h"

#include <iosfwd>

// The maker's release commands. Each returns the process status; failures are
// thrown as ToolError and reported by main.
class ReleaseTool {
public:
    ReleaseTool(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    int run(const Arguments& arguments);
    static const char* usage();

    // The whole command line as the program runs it: usage and tool errors
    // reported on `err` as one line, the status returned. Also what the test
    // worlds call, in their own process.
    static int main(int argc, char** argv, std::ostream& out, std::ostream& err);

private:
    int keygen(const Arguments& arguments);
    int sign(const Arguments& arguments);
    int verify(const Arguments& arguments);
    int seal(const Arguments& arguments);
    int pack(const Arguments& arguments);

    std::ostream& out_;
    std::ostream& err_;
};
