#!/bin/bash
# make install with DESTDIR and PREFIX lays out the program, its data, the
# manual pages, the menu entry, the icons and the documents; the installed
# program plays its installed roster from an empty folder, or a roster of
# that folder's own; make uninstall takes every file away again.
#   install_test.sh SOURCE_DIR
set -u
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

make_in() {
    make -C "$src" --no-print-directory BUILD="$tmp/build" JOBS=4 "$@" >"$tmp/make.log" 2>&1 ||
        { cat "$tmp/make.log" >&2; fail "make $*"; }
}

# A run of the installed game headless, in $1, seeing no data folder but
# its own: an empty home and no system folders.
play() {
    local dir=$1 program=$2
    mkdir -p "$tmp/home"
    (cd "$dir" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$tmp/home" XDG_DATA_DIRS=/nonexistent \
        "$program" --display=none --seed=3 '--keys=<Enter><Enter>abc' --report=- >"$tmp/report" 2>"$tmp/err")
    status=$?
    [ "$status" -eq 0 ] || { cat "$tmp/err" >&2; fail "$program in $dir: exit status $status"; }
    grep -q '"winner": [0-7]' "$tmp/report" || { cat "$tmp/report" >&2; fail "$program in $dir: no winner"; }
}

names() { grep -o '"name": "[^"]*"' "$tmp/report" | tr '\n' ' '; }

for prefix in /usr /opt/kavotia; do
    root=$tmp/root
    make_in install DESTDIR="$root" PREFIX="$prefix"
    p=$root$prefix
    for f in bin/kavotia bin/cg2tool share/kavotia/kavotia.dat share/kavotia/kavotia.cg2 \
             share/man/man6/kavotia.6 share/man/man6/cg2tool.6 share/applications/kavotia.desktop \
             share/doc/kavotia/README.md share/doc/kavotia/LICENSE share/doc/kavotia/font.md \
             lib/kavotia/kavotia-window.so lib/kavotia/kavotia-terminal.so; do
        [ -f "$p/$f" ] || fail "$prefix: $f was not installed"
    done
    for size in 16 22 24 32 48 64 128 256; do
        f=$p/share/icons/hicolor/${size}x${size}/apps/kavotia.png
        [ -f "$f" ] || fail "$prefix: no ${size}x${size} icon"
        # The PNG's header holds its width and height.
        [ "$(od -An -tu4 --endian=big -j16 -N8 "$f" | tr -s ' ')" = " $size $size" ] || fail "$f is not ${size}x${size}"
    done
    [ -x "$p/bin/kavotia" ] || fail "$prefix: the program cannot be run"

    # From an empty folder: the installed roster.
    mkdir -p "$tmp/empty"
    play "$tmp/empty" "$p/bin/kavotia"
    grep -q '"name": "Ambrose"' "$tmp/report" || fail "$prefix: not the installed roster: $(names)"

    # From a folder with a roster of its own: that one.
    mkdir -p "$tmp/own"
    printf 'Zebedee, 50, 50, 50, 20, 5\nYolanda, 60, 40, 50, 20, 5\n' >"$tmp/own/kavotia.dat"
    play "$tmp/own" "$p/bin/kavotia"
    [ "$(names)" = '"name": "Zebedee" "name": "Yolanda" ' ] || fail "$prefix: not the folder's roster: $(names)"

    make_in uninstall DESTDIR="$root" PREFIX="$prefix"
    left=$(find "$root" ! -type d)
    [ -z "$left" ] || fail "$prefix: make uninstall left $left"
    [ ! -e "$p/share/kavotia" ] || fail "$prefix: make uninstall left the data folder"
    rm -rf "$root" "$tmp/empty" "$tmp/own"
done
echo "install and uninstall: ok"
