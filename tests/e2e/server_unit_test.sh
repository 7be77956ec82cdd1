#!/usr/bin/env bash
# The Debian package's unit for kavotia-server passes systemd-analyze
# verify, with the built server in place of the installed one. Skipped
# (status 77) only where there is no systemd-analyze.
#   server_unit_test.sh SOURCE_DIR SERVER_BIN
set -u
source_dir=${1:?usage: server_unit_test.sh SOURCE_DIR SERVER_BIN}
server=${2:?usage: server_unit_test.sh SOURCE_DIR SERVER_BIN}
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze: skipped"; exit 77; }
unit="$source_dir/debian/kavotia.kavotia-server.service"
work=$(mktemp -d "${TMPDIR:-/tmp}/kavotia-unit.XXXXXX")
trap 'rm -rf "$work"' EXIT
grep -q '^ExecStart=/usr/games/kavotia-server ' "$unit" || { echo "FAIL: the unit does not start /usr/games/kavotia-server"; exit 1; }
for setting in DynamicUser=yes StateDirectory=kavotia-server ProtectSystem=strict NoNewPrivileges=yes; do
    grep -qx "$setting" "$unit" || { echo "FAIL: the unit has no $setting"; exit 1; }
done
sed "s|^ExecStart=/usr/games/kavotia-server |ExecStart=$server |" "$unit" >"$work/kavotia-server.service"
if ! out=$(systemd-analyze verify --man=no "$work/kavotia-server.service" 2>&1); then
    echo "FAIL: systemd-analyze verify:"
    echo "$out"
    exit 1
fi
# Anything it says about the unit itself is a fault too.
if echo "$out" | grep -q "kavotia-server.service"; then
    echo "FAIL: systemd-analyze verify:"
    echo "$out"
    exit 1
fi
# The package ships it disabled and does not start it.
grep -q -- '--no-enable --no-start' "$source_dir/debian/rules" || { echo "FAIL: debian/rules enables or starts the unit"; exit 1; }
echo "the unit passes systemd-analyze verify"
