#!/usr/bin/env bash
# Canonix developer entry point, for a fresh Debian 12 machine or a used one.
#   ./dev.sh run     install what is missing, build, start the program
#   ./dev.sh test    install what is missing, build, run every test
# Without a display, `run` starts the program under a virtual display, writes
# a screenshot of its window and ends it.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${CANONIX_BUILD_DIR:-build}
PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libsqlcipher-dev libgl-dev
          xvfb xauth imagemagick fonts-noto-cjk fonts-liberation)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

setup() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    fi
}

build() {
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${CANONIX_BUILD_TYPE:-Release}" "$@"
    cmake --build "$BUILD_DIR" -j"$(nproc)"
}

run() {
    local program="$BUILD_DIR/canonix/canonix"
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        exec "$program"
    fi
    local shot
    shot="$(pwd)/$BUILD_DIR/screenshot.png"
    echo "No display: starting Canonix under a virtual display."
    xvfb-run -a -s "-screen 0 1280x900x24" bash -c "
        '$program' & pid=\$!
        sleep 4
        import -window root '$shot'
        kill \$pid 2>/dev/null; wait \$pid 2>/dev/null || true"
    echo "Screenshot of the window: $shot"
}

case "${1:-}" in
run)
    setup
    build
    run
    ;;
test)
    setup
    build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j2
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
