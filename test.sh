#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; other arguments go
# to ctest (e.g. -R <regex>).
#   ./test.sh --sanitize [ctest arguments]
# builds the tree in build-asan with AddressSanitizer (and its leak checker)
# and UndefinedBehaviorSanitizer and runs the same tests there. The first
# report ends the process that made it. Address and leak reports of any
# process (a test, the program or a helper program a test started) go to
# build-asan/sanitizer-reports/ and fail the run; they are printed at the end.
# Undefined-behaviour reports go to the process's standard error (this
# runtime writes them nowhere else) and end it with a failure.
source "$(dirname "$0")/scripts_common.sh"

sanitize=0
ctest_args=()
for a in "$@"; do
    if [ "$a" = --sanitize ]; then sanitize=1; else ctest_args+=("$a"); fi
done

vtr_install
if ((sanitize)); then
    export VTR_BUILD_DIR=build-asan VTR_CMAKE_ARGS="-DVTR_SANITIZE=ON"
fi
vtr_build
build_dir="$PWD/${VTR_BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen

if ((sanitize)); then
    reports="$build_dir/sanitizer-reports"
    rm -rf "$reports"
    mkdir -p "$reports"
    # Leaks inside system libraries (caches kept until exit) are not ours:
    # tests/support/lsan.supp names only those libraries.
    export ASAN_OPTIONS="log_path=$reports/report:log_exe_name=1:detect_leaks=1:strict_init_order=1:check_initialization_order=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
    # The sanitized programs run several times slower: Qt Test's own limit
    # for one test function (five minutes) grows as ctest's limit does.
    export QTEST_FUNCTION_TIMEOUT=900000
fi

cd "$build_dir"
status=0
ctest --output-on-failure -j"${VTR_JOBS:-$(nproc)}" "${ctest_args[@]}" || status=$?

if ((sanitize)) && compgen -G "$reports/report*" >/dev/null; then
    # The runtime creates its file as it starts a report; an empty file holds
    # no finding (its process was ended, e.g. killed by the program that
    # started it, before it wrote a line). It is named, not counted.
    found=0
    echo
    echo "Sanitizer reports:"
    for f in "$reports"/report*; do
        if [ -s "$f" ]; then
            echo "==== $f"
            cat "$f"
            found=1
        else
            echo "==== $f (empty: no finding)"
        fi
    done
    ((found)) && status=1
fi
exit $status
