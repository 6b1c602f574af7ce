#pragma once

#include <stdexcept>

// A failure the tool reports as one line and a non-zero status.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command line the tool does not understand (status 2, with the usage).
class UsageError : public ToolError {
public:
    using ToolError::ToolError;
};
