#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
source "$(dirname "$0")/scripts_common.sh"
vtr_install
vtr_build Vantorclip
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the program on a virtual display (xvfb-run)."
    exec xvfb-run -a build/Vantorclip/Vantorclip "$@"
fi
exec build/Vantorclip/Vantorclip "$@"
