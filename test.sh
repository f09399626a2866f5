#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
source "$(dirname "$0")/scripts_common.sh"
vtr_install
vtr_build
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"${VTR_JOBS:-$(nproc)}" "$@"
