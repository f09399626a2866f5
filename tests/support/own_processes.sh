#!/bin/sh
# Runs a test program as the child of this shell inside a process namespace
# of its own (ctest starts it through unshare): the test sees only its own
# processes in /proc. The shell is the namespace's first process, so the test
# stays an ordinary one (signals keep their default actions) and processes
# orphaned by it go to the shell, not to the test.
"$@"
exit $?
