# Tarn Wick: `make run` starts the game, `make test` runs every test.
SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c
NODE ?= node
JOBS ?= $(shell nproc)
DESKTOP_BUILD := build/desktop
GAMES ?= 2000
FUZZ_GAMES ?= 20000

# $(call configure,DIR,EXTRA): configures the desktop build in DIR quietly,
# printing CMake's whole output when it fails.
configure = mkdir -p $(1) && cmake -S desktop/shell -B $(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(2) >$(1)/configure.log 2>&1 \
  || { cat $(1)/configure.log >&2; echo "cmake: configuring $(1) failed (above)" >&2; exit 1; }
JS_TESTS = $(shell find test -name '*.test.js' | sort)

.PHONY: all deps run run-desktop check generated docs-pictures test test-js test-node test-cpp desktop-tests desktop desktop-ninja bench media clean fuzz sim

all: test

deps:
	@tools/deps.sh

# The main job: the local stand-in (PORT, default 8080) and the game. With a
# display, the desktop program: a development build pointed at the stand-in,
# in build/desktop-dev-PORT (the port is built in), made once the stand-in
# answers; without one, the web build for a browser. A port in use ends it at
# once (exit code 2); when either side stops, so does the other.
run: deps
	@JOBS=$(JOBS) $(NODE) tools/run.js

# The desktop program against the local stand-in, never the browser fallback.
run-desktop: deps
	@JOBS=$(JOBS) $(NODE) tools/run.js --desktop

# The desktop program and its C++ tests (window tests need a display: Xvfb).
desktop: deps
	@$(call configure,$(DESKTOP_BUILD),)
	cmake --build $(DESKTOP_BUILD) -j $(JOBS)

# The program, its tests and the builds of their own the tests use (the
# development build against the stand-in, the fuzz target), all in one run.
desktop-tests: deps
	@$(call configure,$(DESKTOP_BUILD),-DTARN_SIDE_BUILDS_IN_ALL=ON)
	cmake --build $(DESKTOP_BUILD) -j $(JOBS)

# The C++ tests, in the display of their own that the window tests need.
CTEST = cd $(DESKTOP_BUILD) && xvfb-run -a -s '-screen 0 1920x1080x24' ctest --output-on-failure -j $(JOBS)
test-cpp: desktop-tests
	$(CTEST)

# The Ninja generator must keep working too (CI runs this after the tests):
# the whole build graph is loaded and checked without compiling, then the
# fuzz target is really built: the generator tool, an embedded asset table
# (the fixture's: the web root's takes a long compression that proves no
# more), the bundle core and a build of its own under Ninja, which needs
# every byproduct declared.
NINJA_BUILD := build/desktop-ninja
desktop-ninja: deps
	@$(call configure,$(NINJA_BUILD),-G Ninja)
	ninja -C $(NINJA_BUILD) -n all >/dev/null
	cmake --build $(NINJA_BUILD) -j $(JOBS) --target fuzz_asset_server

# The fast checks, in seconds and without a browser (they need the npm
# install of `make deps`): the type checks (client and stand-in; tools and
# benches), one writer per state field, no import circle among the client's
# modules or folders, the controls' wiring, one path to each function (a hook
# or an import), one outline per mark, a reviewed line-break entry for every
# Thai text (node tools/thai-breaks.js), and the generated files up to date.
check:
	@$(NODE) tools/check.js

# Makes every generated file again (the page's module preloads, its static
# title and gate, the title's sheet, the font faces); the title's two take a
# browser and a minute or more. `make check` says when one is due.
generated: deps
	$(NODE) tools/modulepreload.js
	$(NODE) tools/static-title.js
	$(NODE) tools/title-css.js
	$(NODE) tools/media/build.js fonts

# Node tests and browser tests (playwright-core driving Debian's chromium-headless-shell;
# TEST_BROWSER=chromium for /usr/bin/chromium),
# TEST_JOBS files at once (default: the machine's cores); ends with the ten
# slowest files. `test-js` runs the fast checks first.
test-js: check
	@$(MAKE) --no-print-directory test-node

test-node:
	$(NODE) tools/run-tests.js $(JS_TESTS)

# The fast checks first (a failure there stops the run at once); then the
# desktop build runs beside the node half, filling the cores its files leave
# idle, followed there by the C++ tests without a window. The window tests run
# once the node half is done: eight browsers beside them starve the windows on
# a busy machine. The C++ build and its tests go to build/test-cpp.log, shown
# after the node half: its summary, or all of it when it failed. The build
# runs ahead of the node half's browsers (as root; a plain user's run says it
# cannot and goes on as before): the window tests wait for it, not for them.
test: deps
	@echo "== checks"; $(MAKE) --no-print-directory check
	@rc=0; cpp=0; mkdir -p build; \
	echo "== C++ build and tests without a window (build/test-cpp.log), beside the node half"; \
	rm -f build/test-cpp.rc build/test-cpp-unit.rc; \
	{ st=0; nice -n -5 $(MAKE) --no-print-directory desktop-tests >build/test-cpp.log 2>&1 || st=$$?; echo $$st >build/test-cpp.rc; \
	  if [ $$st = 0 ]; then st=0; ( $(CTEST) -LE window ) >>build/test-cpp.log 2>&1 || st=$$?; echo $$st >build/test-cpp-unit.rc; fi; } & build=$$!; \
	$(MAKE) --no-print-directory test-node || rc=1; \
	wait $$build; \
	echo; echo "== C++ window tests (build/test-cpp.log)"; \
	if [ "$$(cat build/test-cpp.rc 2>/dev/null)" = 0 ]; then \
	  [ "$$(cat build/test-cpp-unit.rc 2>/dev/null)" = 0 ] || cpp=1; \
	  ( $(CTEST) -L window ) >>build/test-cpp.log 2>&1 || cpp=1; \
	else cpp=1; fi; \
	if [ $$cpp = 0 ]; then grep -E '^[0-9]+% tests passed|^Total Test time' build/test-cpp.log || true; \
	  echo "slowest C++ tests:"; awk '/ Test +#[0-9]+: /{ for (i = 1; i < NF; i++) if ($$i ~ /^#[0-9]+:$$/) n = $$(i + 1); \
	    printf "  %8.1f s  %s\n", $$(NF - 1), n }' build/test-cpp.log | sort -rn | sed -n 1,5p; \
	else rc=1; cat build/test-cpp.log; echo "C++ build or tests failed (above)"; fi; \
	exit $$rc

bench: deps
	@for b in bench/*.js; do [ -f "$$b" ] && { echo "== $$b"; $(NODE) "$$b"; }; done; true
	@if [ -x $(DESKTOP_BUILD)/asset_server_bench ]; then echo "== asset_server_bench"; $(DESKTOP_BUILD)/asset_server_bench; fi

# The README's pictures (docs/title.webp, docs/table.webp), taken from the live
# game against the stand-in by the screenshot tool.
docs-pictures: deps
	@out=$$(mktemp -d); trap 'rm -rf "$$out"' EXIT; \
	$(NODE) tools/screenshots.js --strict --only title-guest,table --sizes 1280x800 --lang en --out "$$out"; \
	for shot in title-guest:title table:table; do \
	  cwebp -quiet -q 80 -resize 960 600 "$$out/$${shot%%:*}-1280x800-en.png" -o "docs/$${shot##*:}.webp"; \
	done; \
	echo "docs/title.webp and docs/table.webp made from the live game"

# Regenerates the committed fonts, pictures and sounds (not part of `make test`).
media: deps
	$(NODE) tools/media/build.js

# The rule checks and the bot-against-bot balance run (`make sim GAMES=500`: games per table size).
sim:
	$(NODE) public/game/sim.js $(GAMES)

# The rules engine's fuzzer at a larger scale than in `make test` (`make fuzz FUZZ_GAMES=...`).
fuzz:
	$(NODE) bench/engine-fuzz.js $(FUZZ_GAMES)

clean:
	rm -rf build
