# Tarn Wick: `make run` starts the game, `make test` runs every test.
SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c
NODE ?= node
JOBS ?= $(shell nproc)
DESKTOP_BUILD := build/desktop
JS_TESTS = $(shell find test -name '*.test.js' | sort)

.PHONY: all deps run test test-js test-cpp desktop bench media clean fuzz

all: test

deps:
	@tools/deps.sh

run: deps
	@echo "Starting the local stand-in (game server and web host) on 127.0.0.1:$${PORT:-8080}; Ctrl+C stops it."
	$(NODE) devserver/main.js --port $${PORT:-8080}

# The desktop program and its C++ tests (window tests need a display: Xvfb).
desktop: deps
	@if [ -f desktop/shell/CMakeLists.txt ]; then \
	  cmake -S desktop/shell -B $(DESKTOP_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && \
	  cmake --build $(DESKTOP_BUILD) -j $(JOBS); \
	fi

test-cpp: desktop
	@if [ -f desktop/shell/CMakeLists.txt ]; then \
	  cd $(DESKTOP_BUILD) && xvfb-run -a -s '-screen 0 1920x1080x24' ctest --output-on-failure -j $(JOBS); \
	fi

# Node tests and browser tests (playwright-core driving /usr/bin/chromium).
test-js:
	$(NODE) --test $(JS_TESTS)

# Both halves always run; the node runner's summary comes last.
test: deps
	@rc=0; \
	$(MAKE) --no-print-directory test-cpp || rc=1; \
	$(MAKE) --no-print-directory test-js || rc=1; \
	exit $$rc

bench: deps
	@for b in bench/*.js; do [ -f "$$b" ] && { echo "== $$b"; $(NODE) "$$b"; }; done; true
	@if [ -x $(DESKTOP_BUILD)/asset_server_bench ]; then echo "== asset_server_bench"; $(DESKTOP_BUILD)/asset_server_bench; fi

# Regenerates the committed fonts, pictures and sounds (not part of `make test`).
media: deps
	$(NODE) tools/media/build.js

# The rules engine's fuzzer at a larger scale than in `make test` (FUZZ_GAMES games).
fuzz:
	$(NODE) bench/engine-fuzz.js $${FUZZ_GAMES:-20000}

clean:
	rm -rf build
