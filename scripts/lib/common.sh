# Shared by scripts/run and scripts/test: where things are, and installing what is missing.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# Debian packages the build, the tests and the program need.
BUILD_PACKAGES=(
    cmake g++ make pkg-config
    qt6-base-dev libgl-dev libglx-dev
    libgtest-dev libgmock-dev libbenchmark-dev libxxhash-dev
    clang-format fonts-dejavu-core x11-utils
)
TEST_PACKAGES=(
    xvfb xauth x11-utils hyperfine
    cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
    clang-14 libclang-rt-14-dev
    dpkg-dev file fakeroot desktop-file-utils
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the named packages that are not installed yet; silent when none is missing.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# Configures (once) and builds one build tree: configure_and_build DIR [cmake args...]
configure_and_build() {
    local dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
    fi
    cmake --build "$dir" -j "$JOBS" -- --no-print-directory >/dev/null
}
