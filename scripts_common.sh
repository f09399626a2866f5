# Shared by run.sh and test.sh: install what is missing, then build.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
          libglib2.0-dev libmediainfo-dev mediainfo ffmpeg fonts-noto-cjk xvfb xauth
          libxcb1-dev libxcb-ewmh-dev libxcb-xtest0-dev libx11-dev libatspi2.0-dev at-spi2-core dbus-daemon openbox
          libssl-dev libarchive-dev clang-format-14 lld ninja-build)

vtr_install() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# vtr_build [target...]: the whole tree, or only the named targets, in the
# folder VTR_BUILD_DIR (build) with the extra CMake settings VTR_CMAKE_ARGS.
vtr_build() {
    local dir="${VTR_BUILD_DIR:-build}"
    # A new build folder is made for Ninja, which starts each compile without
    # make's per-target dependency scans (about a sixth less CPU for the
    # tree); a folder made earlier keeps the generator it was made with.
    local generator=()
    if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        generator=(-G Ninja)
    fi
    cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VTR_CMAKE_ARGS:-} >/dev/null
    local targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build "$dir" -j"${VTR_JOBS:-$(nproc)}" "${targets[@]}"
}
