#pragma once

#include <string>
#include <vector>

// The test-only key pairs of tests/fixtures/keys: "primary" and "backup".
class TestKeys {
public:
    static std::vector<unsigned char> seed(const char* name);
    static std::string publicKey(const char* name);
    static std::string path(const char* name, const char* extension);
};
