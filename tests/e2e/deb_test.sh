#!/bin/bash
# make deb gives a package that lintian passes (make deb runs it); installed
# with apt-get it puts kavotia on an ordinary user's PATH, playing headless
# from the home folder, and so does kavotia-odds; man finds their pages; its menu entry is valid; and
# removing it leaves none of its files behind.
#   deb_test.sh SOURCE_DIR
# Installing a package needs root and apt-get; elsewhere only the package is
# built and checked (the apt part is skipped, exit status 77).
set -u
src=$1
tmp=$(mktemp -d)
installed=""
cleanup() {
    [ -n "$installed" ] && DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q kavotia </dev/null >/dev/null 2>&1
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

make -C "$src" --no-print-directory deb DEB_BUILD="$tmp/deb" JOBS=4 </dev/null >"$tmp/make.log" 2>&1 ||
    { tail -60 "$tmp/make.log" >&2; fail "make deb"; }
debs=("$tmp"/deb/kavotia_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "make deb made no kavotia_VERSION_ARCH.deb"
deb=${debs[0]}
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' || fail "the package does not depend on SDL2's library"

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    echo "the package is built and lintian passes it; installing it needs root and apt-get"
    exit 77
fi
if dpkg-query -W -f='${Status}' kavotia 2>/dev/null | grep -q 'install ok installed'; then
    echo "kavotia is installed on this machine already; it is left alone"
    exit 77
fi

installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" </dev/null >"$tmp/apt.log" 2>&1 ||
    { cat "$tmp/apt.log" >&2; fail "apt-get install"; }

# The PATH an ordinary user logs in with.
path=$(sed -n 's/^ENV_PATH[[:space:]]*PATH=//p' /etc/login.defs 2>/dev/null)
[ -n "$path" ] || path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
mkdir -p "$tmp/home"
found=$(env -i PATH="$path" sh -c 'command -v kavotia')
[ "$found" = /usr/games/kavotia ] || fail "kavotia on the PATH is \"$found\""
(cd "$tmp/home" && env -i HOME="$tmp/home" PATH="$path" kavotia --display=none --seed=3 \
    '--keys=<Enter><Enter>abc' --report=- >"$tmp/report" 2>"$tmp/err")
status=$?
[ "$status" -eq 0 ] || { cat "$tmp/err" >&2; fail "kavotia from the home folder: exit status $status"; }
grep -q '"name": "Ambrose"' "$tmp/report" && grep -q '"winner": [0-7]' "$tmp/report" ||
    { cat "$tmp/report" >&2; fail "kavotia did not play the installed roster to the vote"; }

# The odds tool beside it, playing the installed roster.
(cd "$tmp/home" && env -i HOME="$tmp/home" PATH="$path" kavotia-odds -d3 --seeds=0-15 --jobs=2 >"$tmp/odds" 2>"$tmp/err") ||
    { cat "$tmp/err" >&2; fail "kavotia-odds from the home folder"; }
grep -q 'Ambrose' "$tmp/odds" || { cat "$tmp/odds" >&2; fail "kavotia-odds did not play the installed roster"; }
[ "$(man -w kavotia-odds)" = /usr/share/man/man6/kavotia-odds.6.gz ] || fail "man -w kavotia-odds finds no page"

page=$(man -w kavotia) || fail "man -w kavotia finds no page"
[ "$page" = /usr/share/man/man6/kavotia.6.gz ] || fail "man -w kavotia: $page"
desktop-file-validate /usr/share/applications/kavotia.desktop /usr/share/applications/kavotia-spoken.desktop ||
    fail "desktop-file-validate"
[ -f /usr/share/kavotia/how-to-play.md ] || fail "how to play is not beside the roster, where F1 finds it"

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' | grep -v '/$' >"$tmp/files"
DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q kavotia </dev/null >"$tmp/apt.log" 2>&1 ||
    { cat "$tmp/apt.log" >&2; fail "apt-get remove"; }
installed=""
while IFS= read -r f; do
    [ ! -e "$f" ] || fail "removing the package left $f"
done <"$tmp/files"
for d in /usr/share/kavotia /usr/share/doc/kavotia; do [ ! -e "$d" ] || fail "removing the package left $d"; done
echo "the package: built, lintian clean, installed, played, removed"
