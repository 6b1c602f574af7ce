#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// A command line: the command, its positional arguments and its options. Every
// option takes one value and may repeat; a value is taken verbatim, so notes
// may start with "-".
class Arguments {
public:
    // Throws UsageError for an option without its value.
    Arguments(int argc, char** argv);

    const std::string& command() const { return command_; }
    const std::vector<std::string>& positional() const { return positional_; }
    std::vector<std::string> all(const std::string& option) const;
    // The single value of a required option; throws UsageError when absent or repeated.
    std::string required(const std::string& option) const;
    std::optional<std::string> optional(const std::string& option) const;
    // Throws UsageError naming the first option not in the list.
    void allowOnly(const std::vector<std::string>& options) const;
    // Throws UsageError unless there are exactly `count` positional arguments.
    void expectPositional(std::size_t count, const std::string& usage) const;

private:
    std::string command_;
    std::vector<std::string> positional_;
    std::multimap<std::string, std::string> options_;
};
