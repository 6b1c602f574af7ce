/*
 * Loads the fixture key pairs from VF_FIXTURES_DIR: a seed as raw bytes, a public key as text,
 * with an exception when a file cannot be opened.
 */
#include "TestKeys.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("missing fixture " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

std::string TestKeys::path(const char* name, const char* extension)
{
    return std::string(VF_FIXTURES_DIR) + "/keys/" + name + "." + extension;
}

std::vector<unsigned char> TestKeys::seed(const char* name)
{
    const std::string bytes = readAll(path(name, "key"));
    return {bytes.begin(), bytes.end()};
}

std::string TestKeys::publicKey(const char* name)
{
    std::string text = readAll(path(name, "pub"));
    // A loop, since a CRLF ending takes two steps; the empty check ends it for a file of nothing
    // but white space.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}
