#!/bin/sh
# The page's time to its title screen in headless Chromium, beside a bare
# page that only instantiates the same kavotia.wasm, and the site's sizes
# (bench/page_title.js). Needs the web build (make web) and the page
# tests' puppeteer-core (tests/web/node_modules); make bench makes both.
# Target: the page's median within 1.5 times the bare page's.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${KAVOTIA_BIN:-$here/build-bench/kavotia}
site=${KAVOTIA_WEB_SITE:-$here/build-web/site}

[ -x "$bin" ] || { echo "page_title: no game at $bin" >&2; exit 1; }
[ -f "$site/kavotia.wasm" ] || { echo "page_title: no site at $site (make web builds it)" >&2; exit 1; }
[ -d "$here/tests/web/node_modules/puppeteer-core" ] ||
    { echo "page_title: no puppeteer-core in tests/web (make bench installs it)" >&2; exit 1; }

exec node "$here/bench/page_title.js" "$site" "$bin" "${RUNS:-15}"
