# kavotia: `make play` to play, `make test` to run the tests, `make
# test-fast` for the quick unit tests alone, `make web` for the page and
# `make serve` to try it. Each installs the Debian packages it needs first
# (through sudo when not root).
# `make install` (PREFIX, DESTDIR) and `make uninstall` put the game in place
# and take it away again; `make deb` builds the Debian package.

BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
WEB_BUILD  ?= build-web
PORT       ?= 8000
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 15
PREFIX     ?= /usr/local
DESTDIR    ?=
DEB_BUILD  ?= build-deb

# What building and playing need.
PACKAGES = cmake make g++ pkg-config libsdl2-dev libncurses-dev \
           libboost1.81-dev nlohmann-json3-dev libsqlite3-dev libssl-dev libnats-dev
# What the tests and the benchmarks need besides (libpng and zlib read the
# game's PNGs back).
TEST_PACKAGES = libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev \
                xvfb xauth xdotool x11-utils x11-apps imagemagick tmux \
                mandoc man-db desktop-file-utils time systemd speech-dispatcher xdg-user-dirs \
                nats-server nftables iproute2 socat openssl
# What building the Debian package needs besides (the tests build it too).
PACKAGING_PACKAGES = debhelper dpkg-dev fakeroot lintian
# What the fuzz targets need besides.
FUZZ_PACKAGES = clang libclang-rt-14-dev
# What the web build and its tests need besides (node and npm come from
# Debian only where there are none); the online page is tested in Firefox
# ESR too.
WEB_PACKAGES = emscripten chromium firefox-esr python3
# Debian's emscripten finds its optimiser's modules there.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
# The page's test drives Chromium with puppeteer-core, pinned in its lockfile.
WEB_TEST_MODULES = tests/web/node_modules/.package-lock.json

.PHONY: serve-online all play test test-fast test-build bench fuzz web serve install uninstall deb setup setup-test setup-fuzz setup-packaging setup-web clean

all: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKAVOTIA_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

# Quitting the game (exit status 1) is an ordinary way to stop playing.
play: all
	@cd $(BUILD)/data && ../kavotia $(ARGS) || [ $$? -eq 1 ]

# The whole suite, with the web build's node program and page.
test: web $(WEB_TEST_MODULES)
	$(MAKE) test-build CMAKE_ARGS="$(CMAKE_ARGS) -DKAVOTIA_WEB_BUILD=$(CURDIR)/$(WEB_BUILD)"
	cd $(TEST_BUILD) && ctest -j $(JOBS) --output-on-failure

test-fast: test-build
	cd $(TEST_BUILD) && ctest -j $(JOBS) --output-on-failure -L unit

test-build: setup setup-test setup-packaging
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKAVOTIA_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(TEST_BUILD) -j $(JOBS)

# The page's time to its title (bench/page_title.sh) needs the site and
# the page tests' puppeteer-core.
bench: setup setup-test web $(WEB_TEST_MODULES)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKAVOTIA_TESTS=OFF -DKAVOTIA_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	KAVOTIA_BUILD=$(CURDIR)/$(BENCH_BUILD) bench/figures.sh
	@missed=""; for s in bench/*.sh; do [ -x "$$s" ] && [ "$$s" != bench/figures.sh ] || continue; echo "== $$s"; KAVOTIA_BIN=$(CURDIR)/$(BENCH_BUILD)/kavotia KAVOTIA_DATA_DIR=$(CURDIR)/$(BENCH_BUILD)/data KAVOTIA_WEB_SITE=$(CURDIR)/$(WEB_BUILD)/site "$$s" || missed="$$missed $$s"; done; \
	if [ -n "$$missed" ]; then echo "bench: short of a target or failed:$$missed" >&2; exit 1; fi

# (The network module, which no fuzz target needs, is left out: Debian's
# clang 14 cannot build Beast's client with debug information.)
fuzz: setup setup-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVOTIA_TESTS=OFF -DKAVOTIA_FUZZ=ON \
	    -DKAVOTIA_NETWORK=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) tests/fuzz/run_all.sh $(FUZZ_BUILD)

# The site in $(WEB_BUILD)/site (index.html, kavotia.js, kavotia.wasm) and
# the headless program for node in $(WEB_BUILD)/node; the pictures are
# packed by the native build's cg2tool.
web: setup setup-web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKAVOTIA_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target game_data
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DKAVOTIA_WINDOW=OFF -DKAVOTIA_TERMINAL=OFF -DKAVOTIA_TESTS=OFF \
	    -DKAVOTIA_WEB_DATA=$(CURDIR)/$(BUILD)/data
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The page on this machine alone, at http://127.0.0.1:$(PORT)/
serve: web
	@echo "kavotia: http://127.0.0.1:$(PORT)/ (Ctrl+C stops)"
	cd $(WEB_BUILD)/site && python3 -m http.server --bind 127.0.0.1 $(PORT)

# kavotia-server on this machine alone, with the built site: games played
# together from several pages at http://127.0.0.1:$(PORT)/ (its state in
# $(BUILD)/online-state).
serve-online: web all
	@echo "kavotia-server: http://127.0.0.1:$(PORT)/ (Ctrl+C stops)"
	$(BUILD)/kavotia-server --address=127.0.0.1 --port=$(PORT) --site=$(WEB_BUILD)/site \
	    --data=$(BUILD)/data --state=$(BUILD)/online-state

$(WEB_TEST_MODULES): tests/web/package.json tests/web/package-lock.json | setup-web
	cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund

# The install is recorded in $(BUILD)/installed.sha256: each file it laid
# out, with its SHA-256.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@tools/install_record.sh record "$(BUILD)" "$(DESTDIR)"

# Takes away what make install from this build folder laid out with this
# DESTDIR and PREFIX, each file only while it is still what was installed
# (a package's file or one changed since is kept, and said so); of the
# folders only the game's own go, and only when nothing else is left in them.
uninstall:
	@tools/install_record.sh remove "$(BUILD)" "$(DESTDIR)" "$(PREFIX)"

# The package is built from a copy of the tracked and new files (no build
# folders), so that dpkg-buildpackage leaves its files in $(DEB_BUILD);
# lintian's caches go into a TMPDIR there too, not into the temporary folder.
deb: setup setup-packaging
	rm -rf $(DEB_BUILD)
	mkdir -p $(DEB_BUILD)/src
	git ls-files -z --cached --others --exclude-standard | \
		tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C $(DEB_BUILD)/src
	cd $(DEB_BUILD)/src && dpkg-buildpackage -b -us -uc -j$(JOBS)
	mkdir -p $(DEB_BUILD)/tmp
	TMPDIR=$(abspath $(DEB_BUILD))/tmp lintian --fail-on error,warning $(DEB_BUILD)/kavotia_*.changes
	@ls $(DEB_BUILD)/kavotia_*.deb

setup:
	@PACKAGES="$(PACKAGES)" tools/install_packages.sh

setup-test:
	@PACKAGES="$(TEST_PACKAGES)" tools/install_packages.sh

setup-fuzz:
	@PACKAGES="$(FUZZ_PACKAGES)" tools/install_packages.sh

setup-packaging:
	@PACKAGES="$(PACKAGING_PACKAGES)" tools/install_packages.sh

setup-web:
	@PACKAGES="$(WEB_PACKAGES)" tools/install_packages.sh
	@if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then \
	    PACKAGES="nodejs npm" tools/install_packages.sh; fi

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(DEB_BUILD) $(WEB_BUILD)
