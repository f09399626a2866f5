#pragma once

// Sandboxes and container runtimes refuse the system calls their filters do
// not list: some answer ENOSYS (as a kernel without the call), others EPERM,
// EACCES or EINVAL.
// A test program runs some of its functions again in a child of its own
// where openat2(2) is refused so, to reach what the code does there.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vtr::test {

// For a test class's initTestCase(): in a child started by
// passWithOpenat2Refused, refuses openat2 in this process (and every program
// it starts) with the error asked for. True when nothing was asked, or when
// openat2 now answers that error.
bool refuseOpenat2AsAsked();

// The rows of a test function's table: openat2 refused with ENOSYS, EPERM,
// EACCES and EINVAL (the column "error").
void addOpenat2RefusalRows();

// Runs the test functions of this program again in a child where openat2
// answers `error` ("ENOSYS", "EPERM", "EACCES" or "EINVAL"); the class must call
// refuseOpenat2AsAsked() in its initTestCase(). True when every one of them
// passed; otherwise the child's test log is printed.
bool passWithOpenat2Refused(const QByteArray &error, const QStringList &functions);

} // namespace vtr::test
