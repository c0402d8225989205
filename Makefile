# Front door: `make run` builds the game alone and starts it, `make test`
# builds everything else and runs every test, `make bench` runs the
# benchmarks. Each installs the packages it needs first (scripts/install-deps
# GROUP). JOBS sets how many compilers run at once. Plain `make` builds the
# staged game, as `make run` does, without starting it.
#
# How each build is configured is said once, by CMake's presets in
# CMakePresets.json: game and desktop (the normal build, without and with the
# tests), sanitize, fuzz and web. The targets here call them, each in its
# folder (BUILD, SANITIZE_BUILD, FUZZ_BUILD, WEB_BUILD; -B takes the place of
# the preset's own). The presets ask for Ninja; where there is none, CMake's
# Makefiles do.
#
# One build folder serves both: `make run` configures it with the preset
# game (CMake's BUILD_TESTING off) and builds only the staged game; `make
# test` switches to the preset desktop (the tests on) in the same folder,
# where the game's objects are already built, and `make run` after it builds
# nothing more than before.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 || echo '-G "Unix Makefiles"')
SANITIZE_BUILD ?= build-sanitize
WEB_BUILD ?= build-web-obj
WEB_SITE ?= build-web
# The desktop build's tests check the browser build where `make web` puts it.
WEB_FOLDERS := -DVOLMARK_WEB_SITE=$(abspath $(WEB_SITE)) -DVOLMARK_WEB_BUILD=$(abspath $(WEB_BUILD))

.PHONY: all deps deps-test configure configure-tests game build run test bench fuzz install package clean

all: game

deps:
	@bash scripts/install-deps run

deps-test:
	@bash scripts/install-deps run test

# A new build folder starts without the tests; an existing one keeps them. A
# failed configuration leaves no cache behind, so the next make configures
# afresh.
$(BUILD)/CMakeCache.txt:
	cmake --preset game -B $(BUILD) $(GENERATOR) || { rm -f $@; exit 1; }

configure: deps $(BUILD)/CMakeCache.txt

configure-tests: deps-test
	@grep -qsx 'BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt && \
	  grep -qsx 'VOLMARK_WEB_SITE:PATH=$(abspath $(WEB_SITE))' $(BUILD)/CMakeCache.txt && \
	  grep -qsx 'VOLMARK_WEB_BUILD:PATH=$(abspath $(WEB_BUILD))' $(BUILD)/CMakeCache.txt || \
	  cmake --preset desktop -B $(BUILD) $(GENERATOR) $(WEB_FOLDERS) || { rm -f $(BUILD)/CMakeCache.txt; exit 1; }

# The program and its data folder, staged in $(BUILD)/stage.
game: configure
	cmake --build $(BUILD) -j $(JOBS) --target stage

run: game
	cd $(BUILD)/stage && ./volmark

# Everything: the game, the tools, the icons, the tests and the benchmarks.
build: configure-tests
	cmake --build $(BUILD) -j $(JOBS)

# Every test, then the unit, flow and backend tests again under ASan + UBSan.
# The browser build is made first: the tests check it against this one, and
# with VOLMARK_WEB_REQUIRED a browser build they cannot find fails them
# instead of skipping them (tests/web/browser_build.bash).
# The sanitizer build compiles at the lowest priority while CTest runs, in
# the processor time that the display tests leave while they wait for the
# game; its output goes to $(SANITIZE_BUILD)/build.log, shown when it fails.
test: build web
	@mkdir -p $(SANITIZE_BUILD)
	@echo "test-sanitized: building in $(SANITIZE_BUILD) while the tests run"
	@nice -n 19 bash scripts/test-sanitized $(SANITIZE_BUILD) $(JOBS) build >$(SANITIZE_BUILD)/build.log 2>&1 & \
	  sanitize_build=$$!; \
	  (cd $(BUILD) && VOLMARK_WEB_REQUIRED=1 ctest --output-on-failure -j $(JOBS)); tests=$$?; \
	  wait $$sanitize_build; built=$$?; \
	  [ $$built -eq 0 ] || { cat $(SANITIZE_BUILD)/build.log; echo "test-sanitized: the build failed"; }; \
	  [ $$tests -eq 0 ] && [ $$built -eq 0 ]
	bash scripts/test-sanitized $(SANITIZE_BUILD) $(JOBS) run

# Whole sessions from random seeds taken from the clock, in parallel; each
# prints its seed (replay one with volmark_soak --seed N), then the rate.
SOAK_SESSIONS ?= 200
.PHONY: soak
soak: configure-tests
	cmake --build $(BUILD) -j $(JOBS) --target volmark_soak
	$(BUILD)/volmark_soak --sessions $(SOAK_SESSIONS) --jobs $(JOBS)

bench: configure-tests
	cmake --build $(BUILD) -j $(JOBS) --target volmark_bench
	$(BUILD)/volmark_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
	  --benchmark_out=$(BUILD)/bench.json --benchmark_out_format=json
	cmake -DRESULTS=$(BUILD)/bench.json -P scripts/bench_ratios.cmake

# Fuzzing with libFuzzer (clang): each fuzz/fuzz_*.cpp target runs
# FUZZ_SECONDS on a working copy of its committed corpus fuzz/corpus/<target>/,
# so runs never dirty the checkout; inputs that fail land in the fuzz build
# directory. Undefined behaviour stops a run like a crash.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(notdir $(basename $(wildcard fuzz/fuzz_*.cpp)))
fuzz:
	@bash scripts/install-deps run fuzz
	cmake --preset fuzz -B $(FUZZ_BUILD) $(GENERATOR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	@set -e; for t in $(FUZZ_TARGETS); do \
	  corpus=$(FUZZ_BUILD)/corpus-$$t; mkdir -p $$corpus; \
	  if [ -d fuzz/corpus/$$t ]; then cp -R fuzz/corpus/$$t/. $$corpus/; fi; \
	  echo "== $$t"; UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 $(FUZZ_BUILD)/$$t \
	    -max_total_time=$(FUZZ_SECONDS) -max_len=70000 -timeout=60 -artifact_prefix=$(FUZZ_BUILD)/$$t- $$corpus; \
	done

# Installs the game for players below PREFIX; DESTDIR, when given, is put in
# front of every installed path (for staging a package root). Only what is
# installed is built: the program and the icons.
PREFIX ?= /usr/local
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target volmark icons
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package (CPack) of the same installed tree, left in $(BUILD).
# MAINTAINER='Name <address>' fills the control file and the changelog;
# without it they name the Volmark authors, with no address.
MAINTAINER ?=
package: configure
	cmake -S . -B $(BUILD) -DVOLMARK_PACKAGE_MAINTAINER="$(MAINTAINER)" >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target volmark icons
	cd $(BUILD) && cpack

# Every folder the targets here build into: the game's and the tests', the
# sanitizer build's, the fuzz build's, and the browser build's with its site.
clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WEB_SITE)

# The browser version: `make web` builds the static site into build-web/
# (index.html, the page's script, volmark.js, its module and the packed data,
# the icon) with emscripten from the web group of install-deps, and the
# replay checker and the arithmetic probe for Node, which the tests use, into
# build-web-obj/ (WEB_SITE and WEB_BUILD move them); `make web-run` serves
# the site on 127.0.0.1 and prints the address (WEB_PORT, 0 for any free
# port). Debian's emscripten needs the system's python3 first in PATH and
# finds its optimiser's parser (acorn) through NODE_PATH. The folder is
# configured again when the site is to go elsewhere; one configured by the
# browser build's former project of its own (web/ as its top) starts afresh.
WEB_PORT ?= 8080
WEB_ENV := PATH=/usr/bin:$$PATH NODE_PATH=/usr/share/nodejs
WEB_CACHE := $(WEB_BUILD)/CMakeCache.txt
.PHONY: web web-run
web:
	@bash scripts/install-deps web
	@! grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/web$$' $(WEB_CACHE) || rm -f $(WEB_CACHE)
	@grep -qsx 'VOLMARK_WEB_OUTPUT:PATH=$(abspath $(WEB_SITE))' $(WEB_CACHE) || \
	  $(WEB_ENV) cmake --preset web -B $(WEB_BUILD) $(GENERATOR) -DVOLMARK_WEB_OUTPUT=$(abspath $(WEB_SITE)) || \
	  { rm -f $(WEB_CACHE); exit 1; }
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-run: web
	python3 web/serve.py $(WEB_SITE) --port $(WEB_PORT)
