# Shared by scripts/run and scripts/test: where things are, installing what is missing, and
# configuring and building a tree.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# Debian packages that building and running the program need (scripts/run installs these).
# qt6-wayland: the platform plugin for Wayland sessions; x11-utils: xdpyinfo, to find an X server.
BUILD_PACKAGES=(
    cmake g++ make pkg-config
    qt6-base-dev libgl-dev libglx-dev libcups2-dev libxxhash-dev libicu-dev
    qt6-wayland fonts-dejavu-core x11-utils
)
# What cpack needs for the Debian package on top of those (scripts/package installs these too):
# dpkg-shlibdeps for the dependencies, file to find the binaries.
PACKAGE_PACKAGES=(dpkg-dev file)
# Packages only the tests and benchmarks need (scripts/test installs these as well).
# clang-tidy-14: the checks of .clang-tidy over src.
# util-linux: setpriv, to run the permission test as an unprivileged user. cups-daemon and
# cups-client: the printout tests' private print server and lpstat; installing cups-daemon
# enables the system's CUPS service, but no queue is added to it. poppler-utils: reading the
# printed PDF back. lintian and appstream: Debian's checks of the package and its metainfo.
# bash-completion: the loader that finds bankwright-dump's completion where the package puts it.
# python3: the clang-tidy stage's list of sources and the screen reader test. time: GNU time,
# for the peak memory bench/dump_bench.sh reports. libfuse3-dev: the path-based FUSE file
# system of the test of saves at once.
TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev clang-format clang-tidy-14
    xvfb xauth hyperfine util-linux
    cups-daemon cups-client poppler-utils
    clang-14 libclang-rt-14-dev
    "${PACKAGE_PACKAGES[@]}" fakeroot desktop-file-utils lintian appstream
    acl attr libfuse3-dev
    at-spi2-core python3-pyatspi dbus-daemon openbox
    bash-completion python3 time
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

# Builds one configured tree, all of it or the named targets, showing the build's own progress
# lines: build DIR [targets...]
build() {
    local dir=$1
    shift
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    local quiet=()
    [ -f "$dir/Makefile" ] && quiet=(-- --no-print-directory)
    cmake --build "$dir" -j "$JOBS" "${targets[@]}" "${quiet[@]}"
}

# configure_and_build DIR [cmake args...]
configure_and_build() {
    configure "$@"
    build "$1"
}

# Runs a tree's tests through ctest, then names each test ctest skipped with the reason it gave,
# so that a skip is never only "(Skipped)": run_tests DIR [ctest args...]
run_tests() {
    local dir=$1
    shift
    local out status=0
    out=$(mktemp)
    ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@" | tee "$out" || status=$?
    skip_reasons "$dir/Testing/Temporary/LastTest.log" "$out"
    rm -f "$out"
    return "$status"
}

# Prints the reason of every test that CTEST_OUTPUT lists as skipped, read from LOG, ctest's
# record of each test's output: a test says why as GoogleTest ("file:line: Skipped" and the
# message), QtTest ("SKIP   : test() why") or a script ("SKIP: why") does; failing those, its
# last line of output stands: skip_reasons LOG CTEST_OUTPUT
skip_reasons() {
    local log=$1 output=$2
    grep -qE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$output" || return 0
    echo "Skipped, and why:"
    sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \(Skipped\)$/\1/p' "$output" |
        awk -v logfile="$log" '
            { skipped[$0] = 1; order[++count] = $0 }
            END {
                while ((getline line < logfile) > 0) {
                    if (line ~ /^[0-9]+\/[0-9]+ Test: /) {
                        name = substr(line, index(line, "Test: ") + 6)
                        continue
                    }
                    if (line == "Output:") { getline line < logfile; inside = 1; why = ""; last = ""; next_is_why = 0; continue }
                    if (!inside) continue
                    if (line == "<end of output>") {
                        inside = 0
                        reason[name] = why != "" ? why : last
                        continue
                    }
                    if (next_is_why) { if (why == "") why = line; next_is_why = 0 }
                    else if (line ~ /: Skipped$/) next_is_why = 1
                    else if (line ~ /^SKIP *: /) { if (why == "") why = line; sub(/^SKIP *: */, "", why) }
                    if (line ~ /[^[:space:]]/ && line !~ /^\[/) last = line
                }
                for (i = 1; i <= count; ++i) {
                    n = order[i]
                    printf "  %s: %s\n", n, (n in reason && reason[n] != "") ? reason[n] : "no reason given"
                }
            }'
}

# Runs clang-tidy with the checks of .clang-tidy (warnings as errors) over every translation unit
# of src that a configured tree's compile_commands.json names, several at once. Each file is
# named with its count as its check starts ("[12/80] src/ui/..."), since one check takes many
# seconds on a small machine; clang-tidy prints only what it finds: tidy_sources DIR
tidy_sources() {
    local dir=$1
    python3 -c '
import json, sys
root = sys.argv[2] + "/src/"
files = sorted({e["file"] for e in json.load(open(sys.argv[1] + "/compile_commands.json"))
                if e["file"].startswith(root)})
for k, f in enumerate(files, 1):
    sys.stdout.write("[%d/%d]\0%s\0" % (k, len(files), f))
' "$dir" "$ROOT" | DIR=$dir ROOT=$ROOT xargs -0 -P "$JOBS" -n 2 sh -c '
        echo "$1 ${2#"$ROOT"/}"
        exec clang-tidy-14 -p "$DIR" --quiet "$2"' tidy 2> >(grep -v ' warnings\? generated\.$' >&2)
}
