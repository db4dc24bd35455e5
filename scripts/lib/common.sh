# Shared by scripts/run and scripts/test: where things are, installing what is missing, and
# configuring and building a tree.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# Debian packages that building and running the program need (scripts/run installs these).
# qt6-wayland: the platform plugin for Wayland sessions; x11-utils: xdpyinfo, to find an X server.
BUILD_PACKAGES=(
    cmake g++ make pkg-config
    qt6-base-dev libgl-dev libglx-dev libcups2-dev libxxhash-dev
    qt6-wayland fonts-dejavu-core x11-utils
)
# Packages only the tests and benchmarks need (scripts/test installs these as well).
# util-linux: setpriv, to run the permission test as an unprivileged user. bash-completion: the
# loader that finds bankwright-dump's completion where the package installs it.
TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev clang-format
    xvfb xauth hyperfine util-linux
    cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
    clang-14 libclang-rt-14-dev
    dpkg-dev file fakeroot desktop-file-utils
    acl attr
    at-spi2-core python3-pyatspi dbus-daemon openbox
    bash-completion
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "Installing packages needs root: run this as root, or install sudo." >&2
        return 1
    fi
}

# Runs apt-get update, waiting (up to ten minutes) while another apt or dpkg holds the lock.
apt_update() {
    local err deadline waiting=
    err=$(mktemp)
    deadline=$((SECONDS + 600))
    while ! as_root apt-get update -q 2>"$err"; do
        if grep -qE 'Could not get lock|Unable to lock' "$err" && [ "$SECONDS" -lt "$deadline" ]; then
            [ -n "$waiting" ] || echo "Another package manager holds apt's lock; waiting for it..."
            waiting=yes
            sleep 5
            continue
        fi
        cat "$err" >&2
        rm -f "$err"
        return 1
    done
    cat "$err" >&2
    rm -f "$err"
}

# Installs the named packages that are not installed yet, showing apt's progress; silent when
# none is missing. Fails with apt's own message when a package cannot be installed.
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
    apt_update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        -o DPkg::Lock::Timeout=600 "${missing[@]}"
}

# Configures one build tree, every time, so that changed options take effect:
# configure DIR [cmake args...]
configure() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
}

# Builds one configured tree, all of it or the named targets: build DIR [targets...]
build() {
    local dir=$1
    shift
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$dir" -j "$JOBS" "${targets[@]}" -- --no-print-directory >/dev/null
}

# configure_and_build DIR [cmake args...]
configure_and_build() {
    configure "$@"
    build "$1"
}
