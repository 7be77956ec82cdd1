#!/bin/bash
# make install with DESTDIR and PREFIX lays out the program, its data, the
# manual pages, the menu entry, the icons and the documents; the installed
# program plays its installed roster from an empty folder, or a roster of
# that folder's own; the installed program plays in its terminal (tmux)
# and in its window (Xvfb), loading each from ../lib/kavotia, with one C++
# runtime in the process; make uninstall takes every file away again.
#   install_test.sh SOURCE_DIR
set -u
src=$1
tmp=$(mktemp -d)
socket=""
xvfb=""
game=""
tm() { tmux -u -L "$socket" -f /dev/null "$@"; }
# The tmux server of one prefix's run ended, and its socket taken away.
end_tmux() {
    [ -n "$socket" ] || return 0
    tm kill-server 2>/dev/null
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
    socket=""
}
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    end_tmux
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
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

# until SECONDS COMMAND...: true once COMMAND succeeds, polled every 0.1 s.
until_true() {
    local tries=$(($1 * 10))
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# catches PID SIGNAL: the process has a handler of its own for the signal
# (the host's, which ends the run), from SigCgt in /proc/PID/status.
catches() {
    local mask
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && [ $(((16#$mask >> ($2 - 1)) & 1)) -eq 1 ]
}

needs_runtime() { readelf -d "$1" | grep -E 'NEEDED.*\[(libstdc\+\+|libgcc_s)\.so'; }

# When the program carries the C++ runtime itself, so does each module,
# hidden inside it: none needs libstdc++.so or libgcc_s.so, and nothing it
# loads (SDL2's, ncursesw's libraries) brings one into the process.
one_runtime() {
    local pid=$1 what=$2
    needs_runtime "$program" >/dev/null && return 0
    if grep -E '/(libstdc\+\+|libgcc_s)\.so' "/proc/$pid/maps"; then
        fail "$what: a shared C++ runtime was loaded beside the program's own"
    fi
}

# The run was ended by its host, in the module (Ctrl+C in the terminal, a
# SIGTERM to the window): the module's call returns the status, and the
# program writes its report with it and exits with it.
ended_by_host() {
    local what=$1 status=$2 want=$3
    [ "$status" = "$want" ] || { cat "$tmp/err" >&2; fail "$what: exit status $status, not $want"; }
    grep -q "\"exit_status\": $want" "$tmp/report" || { cat "$tmp/report" "$tmp/err" >&2; fail "$what: no report of the end"; }
    ! grep -qi 'terminate' "$tmp/err" || { cat "$tmp/err" >&2; fail "$what: the exception was not caught"; }
}

# The installed modules, each played until its host ends the run.
play_modules() {
    local prefix=$1
    program=$p/bin/kavotia
    for m in "$p"/lib/kavotia/kavotia-*.so; do
        needs_runtime "$program" >/dev/null || ! needs_runtime "$m" ||
            fail "$prefix: $m links a C++ runtime of its own"
    done
    rm -f "$tmp/report" "$tmp/err"

    # The terminal, in a tmux pane on a server of its own, once its title
    # is on the game's screen. A shell in the pane waits for the game and
    # keeps its status: how the game ended is then known without asking
    # tmux, which may take its time to reap what ran in the pane.
    socket=kavotia-install-$$-$(echo "$prefix" | tr / _)
    unset TMUX
    rm -f "$tmp/status"
    tm new-session -d -s game -x 80 -y 25 "trap : INT; cd '$tmp/empty' && env HOME='$tmp/home' LANG=C.UTF-8 \
        '$program' --display=terminal --no-save --seed=1 --report='$tmp/report' 2>'$tmp/err'; \
        echo \$? >'$tmp/status.new' && mv '$tmp/status.new' '$tmp/status'" \; \
        set-option -t game remain-on-exit on >/dev/null || fail "$prefix: tmux did not start"
    local shell pid=""
    shell=$(tm display-message -p -t game '#{pane_pid}')
    game_of_shell() { pid=$(pgrep -P "$shell" -x kavotia) && [ -n "$pid" ]; }
    until_true 10 game_of_shell || fail "$prefix: the game did not start in the terminal"
    local shown="[ \"\$(tmux -L '$socket' display-message -p -t game '#{alternate_on}')\" = 1 ] &&
        tmux -L '$socket' capture-pane -p -t game | grep -q '[^[:space:]]'"
    until_true 10 sh -c "$shown" || fail "$prefix: the terminal showed nothing"
    until_true 10 catches "$pid" 2 || fail "$prefix: the terminal does not take Ctrl+C"
    grep -q 'lib/kavotia/kavotia-terminal\.so' "/proc/$pid/maps" || fail "$prefix: the terminal module is not loaded"
    one_runtime "$pid" "$prefix, the terminal"
    tm send-keys -t game C-c
    if ! until_true 10 test -s "$tmp/status"; then
        tm capture-pane -p -t game >&2
        ps -o pid,stat,wchan:20,args -p "$pid" >&2
        fail "$prefix: the terminal did not end on Ctrl+C"
    fi
    ended_by_host "$prefix, the terminal" "$(cat "$tmp/status")" 130
    end_tmux
    rm -f "$tmp/report" "$tmp/err"

    # The window, on the test's Xvfb, once it is on the screen.
    (cd "$tmp/empty" && HOME="$tmp/home" exec "$program" --display=window --no-save --seed=1 \
        --report="$tmp/report" 2>"$tmp/err") &
    game=$!
    until_true 10 sh -c "xdotool search --name '^kavotia' >/dev/null 2>&1" || fail "$prefix: no window came up"
    until_true 10 catches "$game" 15 || fail "$prefix: the window does not take SIGTERM"
    grep -q 'lib/kavotia/kavotia-window\.so' "/proc/$game/maps" || fail "$prefix: the window module is not loaded"
    one_runtime "$game" "$prefix, the window"
    kill -TERM "$game"
    local status=0
    wait "$game" || status=$?
    game=""
    ended_by_host "$prefix, the window" "$status" 143
}

# An X server of the test's own for the window.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
until_true 10 test -s "$tmp/display" || fail "Xvfb did not start"
DISPLAY=:$(head -n 1 "$tmp/display")
export DISPLAY

for prefix in /usr /opt/kavotia; do
    root=$tmp/root
    make_in install DESTDIR="$root" PREFIX="$prefix"
    p=$root$prefix
    for f in bin/kavotia bin/cg2tool share/kavotia/kavotia.dat share/kavotia/kavotia.cg2 share/kavotia/how-to-play.md \
             share/man/man6/kavotia.6 share/man/man6/cg2tool.6 share/applications/kavotia.desktop \
             share/applications/kavotia-spoken.desktop \
             share/doc/kavotia/README.md share/doc/kavotia/LICENSE share/doc/kavotia/font.md share/doc/kavotia/how-to-play.md \
             lib/kavotia/kavotia-window.so lib/kavotia/kavotia-terminal.so lib/kavotia/kavotia-network.so; do
        [ -f "$p/$f" ] || fail "$prefix: $f was not installed"
    done
    for size in 16 22 24 32 48 64 128 256; do
        f=$p/share/icons/hicolor/${size}x${size}/apps/kavotia.png
        [ -f "$f" ] || fail "$prefix: no ${size}x${size} icon"
        # The PNG's header holds its width and height.
        [ "$(od -An -tu4 --endian=big -j16 -N8 "$f" | tr -s ' ')" = " $size $size" ] || fail "$f is not ${size}x${size}"
    done
    [ -x "$p/bin/kavotia" ] || fail "$prefix: the program cannot be run"
    # The menu entry continues the last game too.
    desktop-file-validate "$p/share/applications/kavotia.desktop" || fail "$prefix: the menu entry is not valid"
    grep -qx 'Exec=kavotia --display=window --resume' "$p/share/applications/kavotia.desktop" ||
        fail "$prefix: the menu entry has no action that continues the last game"
    # The second entry plays spoken text in a terminal.
    spoken=$p/share/applications/kavotia-spoken.desktop
    desktop-file-validate "$spoken" || fail "$prefix: the spoken menu entry is not valid"
    grep -qx 'Terminal=true' "$spoken" && grep -qx 'Exec=kavotia --display=text --speak' "$spoken" ||
        fail "$prefix: the spoken menu entry does not start the spoken text display in a terminal"

    # From an empty folder: the installed roster.
    mkdir -p "$tmp/empty"
    play "$tmp/empty" "$p/bin/kavotia"
    grep -q '"name": "Ambrose"' "$tmp/report" || fail "$prefix: not the installed roster: $(names)"

    # From a folder with a roster of its own: that one.
    mkdir -p "$tmp/own"
    printf 'Zebedee, 50, 50, 50, 20, 5\nYolanda, 60, 40, 50, 20, 5\n' >"$tmp/own/kavotia.dat"
    play "$tmp/own" "$p/bin/kavotia"
    [ "$(names)" = '"name": "Zebedee" "name": "Yolanda" ' ] || fail "$prefix: not the folder's roster: $(names)"

    play_modules "$prefix"

    make_in uninstall DESTDIR="$root" PREFIX="$prefix"
    left=$(find "$root" ! -type d)
    [ -z "$left" ] || fail "$prefix: make uninstall left $left"
    [ ! -e "$p/share/kavotia" ] || fail "$prefix: make uninstall left the data folder"
    rm -rf "$root" "$tmp/empty" "$tmp/own"
done
echo "install and uninstall: ok"
