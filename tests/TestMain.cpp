#include "TestMain.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Filled by static initialisers, so made on first use.
std::map<std::string, TestMain::Entry>& entries()
{
    static std::map<std::string, TestMain::Entry> registered;
    return registered;
}

int usage(const char* program)
{
    std::fprintf(stderr, "usage: %s TEST [Qt Test options]\ntests:", program);
    for (const auto& [name, entry] : entries())
        std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

bool TestMain::add(const char* testClass, Entry entry)
{
    entries().emplace(testClass, entry);
    return true;
}

int TestMain::run(int argc, char** argv)
{
    if (argc < 2)
        return usage(argv[0]);
    const auto found = entries().find(argv[1]);
    if (found == entries().end())
        return usage(argv[0]);
    // Each class has a name of its own to the application, as it had a program
    // of its own: what Qt keeps per application (settings, cache folders) is
    // never shared by two classes that run side by side.
    QCoreApplication::setApplicationName(QString::fromLatin1(argv[1]));
    std::vector<char*> rest{argv[0]};
    rest.insert(rest.end(), argv + 2, argv + argc);
    rest.push_back(nullptr);
    return found->second(argc - 1, rest.data());
}

int main(int argc, char** argv)
{
    return TestMain::run(argc, argv);
}
