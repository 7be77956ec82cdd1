#!/bin/sh
# What make install laid out from one build folder, and taking exactly that
# away again.
#   install_manifest.sh note BUILD DESTDIR
#       after cmake --install: each file of CMake's install manifest, with
#       its DESTDIR, is noted in BUILD/installed.txt with a hash of what
#       it holds (a link: of where it points)
#   install_manifest.sh remove BUILD DESTDIR PREFIX
#       removes each file noted under DESTDIR/PREFIX that still holds what
#       was installed, then the game's own folders left empty there; a
#       file changed since, or one no longer there, is said and left
# A file that no install from BUILD laid out is never touched.
set -u
verb=$1 build=$2 destdir=$3
noted=$build/installed.txt

# The hash of what PATH is now, or nothing when it is neither a file nor a link.
what_is() {
    if [ -L "$1" ]; then
        printf 'link %s' "$(readlink "$1")" | sha256sum | cut -d' ' -f1
    elif [ -f "$1" ]; then
        sha256sum <"$1" | cut -d' ' -f1
    fi
}

case $verb in
note)
    [ -f "$build/install_manifest.txt" ] || { echo "make install: no install manifest in $build" >&2; exit 1; }
    touch "$noted" || exit 1
    # A file installed again replaces its older line (a hash is 64 digits
    # and two blanks, then the path).
    awk -v d="$destdir" 'NR == FNR { laid[d $0] = 1; next } !(substr($0, 67) in laid)' \
        "$build/install_manifest.txt" "$noted" >"$noted.new" || exit 1
    while IFS= read -r f || [ -n "$f" ]; do
        hash=$(what_is "$destdir$f")
        [ -z "$hash" ] || printf '%s  %s\n' "$hash" "$destdir$f" >>"$noted.new"
    done <"$build/install_manifest.txt"
    mv "$noted.new" "$noted"
    ;;
remove)
    prefix=$4
    under=$destdir$prefix/
    if [ ! -f "$noted" ] || ! awk -v u="$under" 'index(substr($0, 67), u) == 1 { found = 1 } END { exit !found }' "$noted"; then
        echo "make uninstall: nothing was installed from $build into $destdir$prefix; nothing is removed"
        exit 0
    fi
    status=0
    : >"$noted.new"
    while IFS= read -r line; do
        hash=${line%%  *}
        path=${line#*  }
        case $path in
        "$under"*) ;;
        *) printf '%s\n' "$line" >>"$noted.new"; continue ;;
        esac
        now=$(what_is "$path")
        if [ -z "$now" ]; then
            echo "-- Not there: $path"
        elif [ "$now" != "$hash" ]; then
            echo "-- Kept, changed since it was installed: $path"
        elif rm -f "$path"; then
            echo "-- Removed: $path"
        else
            status=1
            printf '%s\n' "$line" >>"$noted.new"
        fi
    done <"$noted"
    mv "$noted.new" "$noted" || exit 1
    for d in share/doc/kavotia share/kavotia lib/kavotia; do
        rmdir "$destdir$prefix/$d" 2>/dev/null || true
    done
    exit $status
    ;;
*)
    echo "install_manifest.sh: note or remove, not $verb" >&2
    exit 2
    ;;
esac
