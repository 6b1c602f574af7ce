/*
 * Splits a command line into a command, positional words and options, then answers checked
 * questions about them. Parsing knows no option names, so a command must call allowOnly and
 * expectPositional itself to reject what it does not take. Problems are reported by throwing
 * UsageError.
 */
#include "Arguments.h"

#include "ToolError.h"

#include <algorithm>

Arguments::Arguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string token = argv[i];
        // A lone "-" counts as an ordinary word. An option swallows the next token unseen, so
        // "--notes -x" stores "-x" as the value.
        if (token.size() > 1 && token.front() == '-') {
            if (i + 1 >= argc)
                throw UsageError("option " + token + " needs a value");
            options_.emplace(token, argv[++i]);
        } else if (command_.empty()) {
            command_ = token;
        } else {
            positional_.push_back(token);
        }
    }
}

std::vector<std::string> Arguments::all(const std::string& option) const
{
    std::vector<std::string> values;
    // Equal keys in a multimap keep their insertion order, so repeated options come back as they
    // were typed.
    const auto [begin, end] = options_.equal_range(option);
    for (auto it = begin; it != end; ++it)
        values.push_back(it->second);
    return values;
}

std::string Arguments::required(const std::string& option) const
{
    const std::vector<std::string> values = all(option);
    if (values.empty())
        throw UsageError(command_ + " needs " + option);
    if (values.size() > 1)
        throw UsageError(option + " given more than once");
    return values.front();
}

std::optional<std::string> Arguments::optional(const std::string& option) const
{
    if (options_.count(option) == 0)
        return std::nullopt;
    // Absence is fine, but a repeated option still throws through required.
    return required(option);
}

void Arguments::allowOnly(const std::vector<std::string>& options) const
{
    // The map is sorted, so of several unknown options the first by name is reported, not the
    // first typed.
    for (const auto& [option, value] : options_) {
        if (std::find(options.begin(), options.end(), option) == options.end())
            throw UsageError(command_ + " has no option " + option);
    }
}

void Arguments::expectPositional(std::size_t count, const std::string& usage) const
{
    if (positional_.size() != count)
        throw UsageError("usage: fenn-release " + usage);
}
