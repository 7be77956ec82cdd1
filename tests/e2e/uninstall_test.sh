#!/bin/bash
# make uninstall takes away what make install from this build folder laid
# out, and nothing else, in staged trees (DESTDIR): the whole install
# (kavotia-odds and its manual page with it, the odds tool playing the
# installed roster) and the game's own folders; a tree holding only a
# package's files, which nothing from this build folder installed; a
# package's file over an installed one and beside them; a file removed by
# hand since the install. Never the machine's own /usr.
#   uninstall_test.sh SOURCE_DIR
set -u
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

make_in() {
    make -C "$src" --no-print-directory BUILD="$tmp/build" JOBS=4 "$@" >"$tmp/make.log" 2>&1 ||
        { cat "$tmp/make.log" >&2; fail "make $*"; }
}

# The whole install, with the odds tool, and all of it taken away.
root=$tmp/root
p=$root/usr
make_in install DESTDIR="$root" PREFIX=/usr
for f in bin/kavotia bin/kavotia-odds share/man/man6/kavotia-odds.6 share/kavotia/kavotia.dat \
         lib/kavotia/kavotia-window.so lib/kavotia/kavotia-terminal.so; do
    [ -f "$p/$f" ] || fail "$f was not installed"
done
mkdir -p "$tmp/empty" "$tmp/home"
(cd "$tmp/empty" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$tmp/home" XDG_DATA_DIRS=/nonexistent \
    "$p/bin/kavotia-odds" -d3 --seeds=0-15 --jobs=2 >"$tmp/odds" 2>"$tmp/err") ||
    { cat "$tmp/err" >&2; fail "kavotia-odds did not play the installed roster"; }
grep -q 'kavotia.dat, 3 days, seeds 0-15: 16 campaigns' "$tmp/odds" && grep -q Ambrose "$tmp/odds" ||
    { cat "$tmp/odds" >&2; fail "kavotia-odds: no table of the installed roster"; }
make_in uninstall DESTDIR="$root" PREFIX=/usr
left=$(find "$root" ! -type d)
[ -z "$left" ] || fail "make uninstall left $left"
for d in share/kavotia share/doc/kavotia lib/kavotia; do
    [ ! -e "$p/$d" ] || fail "make uninstall left the folder $d"
done
! grep -q -- '-- Kept\|-- Not there' "$tmp/make.log" || { cat "$tmp/make.log" >&2; fail "make uninstall kept a file"; }

# make uninstall in staged trees, a case a row: what is there before (a
# function of the tree's prefix folder), whether this build folder installs
# into it first, what is done after, and the files that must be left.
# Files a package such as Debian's would have put there:
package_files="games/kavotia lib/kavotia/kavotia-window.so share/kavotia/kavotia.dat share/man/man6/kavotia.6.gz"
package_files="$package_files share/doc/kavotia/copyright"
lay_out_package() {
    for f in $package_files; do
        mkdir -p "$(dirname "$1/$f")"
        echo "the package's $f" >"$1/$f"
    done
}
nothing_before() { :; }
nothing_after() { :; }
package_file_over_the_roster() {
    echo "the package's roster" >"$1/share/kavotia/kavotia.dat"
    echo "the package's changelog" >"$1/share/doc/kavotia/changelog.Debian.gz"
}
page_removed_by_hand() { rm "$1/share/man/man6/cg2tool.6"; }
# name | before | install first | after | left (space-separated, under the prefix)
cases="no install from this build folder, only a package's files|lay_out_package|no|nothing_after|$package_files
a package's files over and beside installed ones|nothing_before|yes|package_file_over_the_roster|share/kavotia/kavotia.dat share/doc/kavotia/changelog.Debian.gz
a manual page removed by hand since the install|nothing_before|yes|page_removed_by_hand|"
printf '%s\n' "$cases" | while IFS='|' read -r name before install_first after left; do
    root=$tmp/stage
    p=$root/usr
    rm -rf "$root"
    mkdir -p "$p"
    "$before" "$p"
    [ "$install_first" = no ] || make_in install DESTDIR="$root" PREFIX=/usr
    "$after" "$p"
    before_sums=$(cd "$p" && for f in $left; do sha256sum "$f"; done)
    make_in uninstall DESTDIR="$root" PREFIX=/usr
    cp "$tmp/make.log" "$tmp/uninstall.log"
    # What is left is what must be, as it was.
    now=$(cd "$p" && find . ! -type d | sed 's|^\./||' | sort | tr '\n' ' ')
    want=$(for f in $left; do echo "$f"; done | sort | tr '\n' ' ')
    [ "$now" = "$want" ] || { cat "$tmp/uninstall.log" >&2; fail "$name: left \"$now\", not \"$want\""; }
    [ "$(cd "$p" && for f in $left; do sha256sum "$f"; done)" = "$before_sums" ] || fail "$name: a file left was changed"
    # Removed is said of files that were there and went, and of no other.
    removed=$(sed -n 's/^.*-- Removed: //p' "$tmp/uninstall.log")
    for f in $left share/man/man6/cg2tool.6; do
        [ "$f" != share/man/man6/cg2tool.6 ] || [ "$after" = page_removed_by_hand ] || continue
        ! printf '%s\n' "$removed" | grep -qxF -- "$p/$f" || fail "$name: \"Removed\" said of $f, which was not removed"
    done
    [ "$install_first" = yes ] || grep -q 'nothing was installed into .* nothing removed' "$tmp/uninstall.log" ||
        { cat "$tmp/uninstall.log" >&2; fail "$name: make uninstall did not say it removed nothing"; }
    for d in share/kavotia share/doc/kavotia lib/kavotia; do
        case " $left " in *" $d/"*) continue ;; esac
        [ ! -e "$p/$d" ] || fail "$name: the empty folder $d was left"
    done
done || exit 1
echo "uninstall: ok"
