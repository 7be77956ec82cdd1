#!/bin/sh
# What make install laid out from a build folder, and make uninstall taking
# away that and nothing else.
#
#   install_record.sh record BUILD DESTDIR
#       after cmake --install: each file of BUILD/install_manifest.txt (the
#       install just made, under DESTDIR) with its SHA-256, kept in
#       BUILD/installed.sha256 beside those of earlier installs elsewhere.
#   install_record.sh remove BUILD DESTDIR PREFIX
#       takes away each recorded file under DESTDIR/PREFIX while it still is
#       what was installed (a file changed or put there since, by a package
#       or by hand, is kept and said so), then the game's own folders left
#       empty. With no install recorded there, nothing is removed.
set -eu

what=$1
build=$2
destdir=$3
record=$build/installed.sha256

case $what in
record)
    manifest=$build/install_manifest.txt
    [ -f "$manifest" ] || { echo "install_record: no $manifest: cmake --install wrote none" >&2; exit 1; }
    new=$(mktemp "$build/.installed.XXXXXX")
    trap 'rm -f "$new"' EXIT
    # Each line: the SHA-256, two blanks, the path as installed. The
    # manifest's last line has no line break.
    while IFS= read -r f || [ -n "$f" ]; do
        [ -n "$f" ] || continue
        sha256sum -- "$destdir$f"
    done <"$manifest" >"$new.files"
    # The earlier installs' lines for other paths stay.
    if [ -f "$record" ]; then
        cut -c67- "$new.files" | awk 'NR == FNR { mine[$0] = 1; next } !(substr($0, 67) in mine)' - "$record" >"$new"
    fi
    cat "$new.files" >>"$new"
    rm -f "$new.files"
    mv "$new" "$record"
    ;;
remove)
    prefix=$4
    # The folder the install went to, without a trailing slash.
    root=$(printf '%s%s' "$destdir" "$prefix" | sed 's|/*$||')
    if [ ! -f "$record" ] || ! awk -v r="$root/" 'index(substr($0, 67), r) == 1 { n++ } END { exit n == 0 }' "$record"; then
        echo "make uninstall: nothing was installed into $root from $build; nothing removed"
        exit 0
    fi
    rest=$(mktemp "$build/.installed.XXXXXX")
    trap 'rm -f "$rest"' EXIT
    while IFS= read -r line; do
        sum=$(printf '%s\n' "$line" | cut -c1-64)
        f=$(printf '%s\n' "$line" | cut -c67-)
        case $f in
        "$root"/*) ;;
        *) printf '%s\n' "$line" >>"$rest"; continue ;;
        esac
        if [ ! -e "$f" ] && [ ! -L "$f" ]; then
            echo "-- Not there: $f"
        elif [ -f "$f" ] && [ ! -L "$f" ] && [ "$(sha256sum -- "$f" | cut -c1-64)" = "$sum" ]; then
            rm -f -- "$f" && echo "-- Removed: $f"
        else
            echo "-- Kept, not what this build installed: $f"
        fi
    done <"$record"
    if [ -s "$rest" ]; then mv "$rest" "$record"; else rm -f "$rest" "$record"; fi
    # Of the folders, only the game's own, and only when nothing is left in them.
    for d in share/doc/kavotia share/kavotia lib/kavotia; do
        rmdir -- "$root/$d" 2>/dev/null || true
    done
    ;;
*)
    echo "usage: install_record.sh record BUILD DESTDIR | remove BUILD DESTDIR PREFIX" >&2
    exit 2
    ;;
esac
