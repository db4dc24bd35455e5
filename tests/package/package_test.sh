#!/usr/bin/env bash
# Builds the Debian package from a built tree, checks what it holds and what it depends on,
# runs Debian's own checks on it (lintian) and on its metainfo (appstreamcli), then unpacks it, runs the command-line companion without a display, and starts the installed
# program: offscreen, and in a real X server where its main window must appear.
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'kill "${app_pid:-0}" "${xvfb_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
# The started program's runtime folder, which Qt would otherwise make in /tmp.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log"
    exit 1
}
deb=$(ls "$work"/out/bankwright_*.deb)
echo "package: $(basename "$deb")"

fail() {
    echo "FAIL: $*"
    exit 1
}

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/bankwright \
    ./usr/bin/bankwright-dump \
    ./usr/libexec/bankwright/bankwright-print-helper \
    ./usr/share/man/man1/bankwright-dump.1.gz \
    ./usr/share/man/man1/bankwright.1.gz \
    ./usr/share/doc/bankwright/copyright \
    ./usr/share/doc/bankwright/changelog.gz \
    ./usr/share/metainfo/invalid.bankwright.Bankwright.metainfo.xml \
    ./usr/share/applications/bankwright.desktop \
    ./usr/share/icons/hicolor/scalable/apps/bankwright.svg \
    ./usr/share/icons/hicolor/48x48/apps/bankwright.png \
    ./usr/share/icons/hicolor/256x256/apps/bankwright.png; do
    grep -qxF "$f" <<<"$contents" || fail "package lacks $f"
done
if grep -vE '^\./usr/(bin|libexec/bankwright|share/(applications|icons|doc|man|metainfo|bash-completion))(/|$)|^\./$|^\./usr/$|^\./usr/libexec/$|^\./usr/share/$' \
    <<<"$contents"; then
    fail "package installs files outside the programs, the print helper, the menu entry, the icons, the manual pages, the metainfo, the completion and the documentation"
fi

# Debian's own check of the package: no error and no warning (info and pedantic tags may stay).
# Its scratch files go with the work folder.
command -v lintian >/dev/null || fail "lintian is missing (Debian package lintian)"
TMPDIR="$work" lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log"
    fail "lintian finds errors or warnings in the package"
}
cat "$work/lintian.log"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libqt6widgets6 libcups2 libqt6gui6 libqt6core6 libxxhash0 libc6 libstdc++6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib (shlibdeps not applied?)"
done
# Printing goes through libcups, loaded by the print helper: named in Depends by hand, never
# linked. Qt's print support is no longer used.
if grep -q libqt6printsupport6 <<<"$depends"; then
    fail "Depends names Qt's print support"
fi
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "recommends: $recommends"
grep -qw qt6-wayland <<<"$depends, $recommends" || fail "neither Depends nor Recommends names qt6-wayland"
if [ "$(id -u)" -eq 0 ]; then
    apt-get install --simulate -qq "$deb" >/dev/null || fail "apt cannot satisfy the package's dependencies"
fi

dpkg-deb -x "$deb" "$work/extract"
desktop-file-validate "$work/extract/usr/share/applications/bankwright.desktop" ||
    fail "menu entry does not validate"
grep -qx 'Categories=AudioVideo;Audio;Music;' "$work/extract/usr/share/applications/bankwright.desktop" ||
    fail "menu entry categories"

# The metainfo software centres read: valid with no error or warning, and naming the menu entry
# as the way to start the program.
metainfo="$work/extract/usr/share/metainfo/invalid.bankwright.Bankwright.metainfo.xml"
command -v appstreamcli >/dev/null || fail "appstreamcli is missing (Debian package appstream)"
if ! appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    grep -E '^[EW]:' "$work/appstream.log"; then
    cat "$work/appstream.log"
    fail "metainfo does not validate cleanly"
fi
grep -qF '<launchable type="desktop-id">bankwright.desktop</launchable>' "$metainfo" ||
    fail "metainfo does not launch bankwright.desktop"

# The command-line companion: runs with no display, needs no widgets, and has its manual page.
tool="$work/extract/usr/bin/bankwright-dump"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tool" --version | grep -qxE 'bankwright-dump [0-9]+\.[0-9]+\.[0-9]+' ||
    fail "bankwright-dump --version"
if readelf -d "$tool" | grep -E 'NEEDED.*(Qt6Gui|Qt6Widgets|Qt6PrintSupport|libcups)'; then
    fail "bankwright-dump links the toolkit's GUI libraries or the printing service's"
fi
gzip -dc "$work/extract/usr/share/man/man1/bankwright-dump.1.gz" | grep -q '^\.TH BANKWRIGHT-DUMP 1' ||
    fail "manual page of bankwright-dump"
gzip -dc "$work/extract/usr/share/man/man1/bankwright.1.gz" | grep -q '^\.TH BANKWRIGHT 1' ||
    fail "manual page of bankwright"

app="$work/extract/usr/bin/bankwright"
helper="$work/extract/usr/libexec/bankwright/bankwright-print-helper"
if readelf -d "$app" | grep -q 'NEEDED.*libcups'; then
    fail "the program links libcups instead of leaving it to the print helper"
fi
# The helper keeps Qt out: the window draws the document.
if readelf -d "$helper" | grep -E 'NEEDED.*(Qt6|libcups)'; then
    fail "the print helper links Qt or libcups"
fi
"$helper" 2>/dev/null && fail "the print helper runs without a command"

# Offscreen: the program must start and keep running until it is told to stop.
QT_QPA_PLATFORM=offscreen "$app" &
app_pid=$!
for _ in $(seq 20); do
    kill -0 "$app_pid" 2>/dev/null || fail "program exited on the offscreen platform"
    sleep 0.1
done
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true

# A real X server: the main window must show up with its title.
display=":$((200 + RANDOM % 500))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
DISPLAY=$display QT_QPA_PLATFORM=xcb "$app" &
app_pid=$!
for _ in $(seq 100); do
    if DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q '"Roland Bankwright"'; then
        echo "PASS: installed program shows its main window"
        exit 0
    fi
    kill -0 "$app_pid" 2>/dev/null || fail "program exited under X"
    sleep 0.1
done
fail "no window titled 'Roland Bankwright' appeared"
