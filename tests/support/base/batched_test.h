#pragma once
// Given to the compiler ahead of every test file that is built in a batch
// with others of its folder (tests/CMakeLists.txt): the files of a batch are
// compiled as one, so Qt's headers are read once per batch. Each test program
// still runs the one test class of its own file: QTEST_MAIN and its kin, as
// the file writes them, here register the class under the file's name
// instead of defining main(), and the program's generated main() runs the
// class of its name. The application object is made as Qt's own macros make
// it (the batch is built with the same Qt libraries as each of its tests).

#include <QTest>

namespace vtr::test {

using BatchedTestRun = int (*)(int argc, char **argv);
// Registers the test class of the file (its name without folder and
// extension, e.g. "test_split_job"); true.
bool registerBatchedTest(const char *sourceFile, BatchedTestRun run);
// Runs the test class registered under the name, with the program's
// arguments; 1, with a line on the standard error, when there is none.
int runBatchedTest(const char *name, int argc, char **argv);

} // namespace vtr::test

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                 \
    static int vtrRunBatched_##TestObject(int argc, char *argv[])                                           \
    {                                                                                                       \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                  \
        __VA_ARGS__                                                                                         \
        TestObject tc;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                          \
        return QTest::qExec(&tc, argc, argv);                                                               \
    }                                                                                                       \
    [[maybe_unused]] static const bool vtrBatched_##TestObject =                                            \
        vtr::test::registerBatchedTest(__FILE__, vtrRunBatched_##TestObject);
