/*
 * Keeps a table, keyed by a test file's bare name, of the run functions that batched test files
 * register from their static initialisers, and runs the entry that a program's main() asks for.
 */
#include "batched_test.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace vtr::test {

namespace {
std::map<std::string, BatchedTestRun> &registry()
{
    // Filled by the batch's static initialisers, before main().
    static std::map<std::string, BatchedTestRun> tests;
    return tests;
}
} // namespace

bool registerBatchedTest(const char *sourceFile, BatchedTestRun run)
{
    std::string name = sourceFile;
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // The first dot ends the name, so "tests/unit/test_split_job.cpp" becomes "test_split_job",
    // but "a.b.cpp" becomes "a".
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    // Two files with the same bare name would make one unreachable, so the program stops before
    // main() runs.
    if (!registry().emplace(name, run).second) {
        std::fprintf(stderr, "two test classes are named after %s\n", name.c_str());
        std::abort();
    }
    return true;
}

int runBatchedTest(const char *name, int argc, char **argv)
{
    const auto it = registry().find(name);
    if (it == registry().end()) {
        std::fprintf(stderr, "this program holds no test class of %s\n", name);
        return 1;
    }
    return it->second(argc, argv);
}

} // namespace vtr::test
