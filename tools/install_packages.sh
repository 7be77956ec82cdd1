#!/bin/sh
# Installs the Debian packages named in $PACKAGES that are missing.
# Through sudo when not root; a clear message on a system without apt.
set -e
missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
    echo "kavotia: these packages are missing:$missing" >&2
    echo "kavotia: this system has no apt-get; install them (or their equivalents) by hand." >&2
    exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    echo "kavotia: installing$missing needs root, and there is no sudo." >&2
    exit 1
fi
echo "kavotia: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q </dev/null
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing </dev/null
