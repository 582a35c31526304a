#include "runner/TestRegistry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace test_registry {
namespace {
std::map<std::string, Entry> &entries()
{
    static std::map<std::string, Entry> map;
    return map;
}
} // namespace

bool add(const char *name, Entry entry)
{
    return entries().emplace(name, entry).second;
}
} // namespace test_registry

// Usage: kelora_tests <test name> [QtTest arguments]
int main(int argc, char *argv[])
{
    const auto &entries = test_registry::entries();
    const auto found = argc > 1 ? entries.find(argv[1]) : entries.end();
    if (found == entries.end()) {
        std::fprintf(stderr, "usage: %s <test> [QtTest arguments]\ntests:\n", argv[0]);
        for (const auto &[name, entry] : entries)
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The test sees the program name and its own arguments, as if it were a program of its own.
    std::vector<char *> args{argv[0]};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    return found->second(int(args.size()) - 1, args.data());
}
