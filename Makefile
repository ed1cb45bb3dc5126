# Tarn Wick: `make run` starts the game, `make test` runs every test.
SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c
NODE ?= node
JOBS ?= $(shell nproc)
DESKTOP_BUILD := build/desktop
JS_TESTS = $(shell find test -name '*.test.js' | sort)

.PHONY: all deps run run-desktop test test-js test-cpp desktop bench media clean fuzz sim

all: test

deps:
	@tools/deps.sh

# The main job: the local stand-in and the game. With a display, the desktop
# program (a development build pointed at the stand-in); without one, the web
# build for a browser.
run: deps
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  $(MAKE) --no-print-directory run-desktop; \
	else \
	  echo "make run: no display, so the desktop program cannot open its window; serving the web build instead."; \
	  echo "Starting the local stand-in (game server, sign-in service and web host) on 127.0.0.1:$${PORT:-8080}; Ctrl+C stops it."; \
	  exec $(NODE) devserver/main.js --port $${PORT:-8080}; \
	fi

# The desktop program against the local stand-in: a development build whose
# game origin, fallback server and sign-in service are the stand-in.
DESKTOP_DEV_BUILD := build/desktop-dev
run-desktop: deps
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "make run-desktop: no display (DISPLAY is not set); the desktop program needs one (or run it under xvfb-run)." >&2; \
	  exit 1; \
	fi
	@port=$${PORT:-8080}; \
	cmake -S desktop/shell -B $(DESKTOP_DEV_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_DEV_STANDIN=127.0.0.1:$$port >/dev/null; \
	cmake --build $(DESKTOP_DEV_BUILD) -j $(JOBS) --target tarnwick; \
	if [ -f devserver/main.js ]; then \
	  $(NODE) devserver/main.js --port $$port & standin=$$!; \
	  trap 'kill $$standin 2>/dev/null || true' EXIT; \
	else \
	  echo "make run-desktop: the local stand-in (devserver/main.js) is not there yet; starting the program alone." >&2; \
	fi; \
	$(DESKTOP_DEV_BUILD)/tarnwick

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
	npx --no-install tsc -p .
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

# The rule checks and the bot-against-bot balance run (GAMES games per table size).
sim:
	$(NODE) public/game/sim.js $${GAMES:-2000}

# The rules engine's fuzzer at a larger scale than in `make test` (FUZZ_GAMES games).
fuzz:
	$(NODE) bench/engine-fuzz.js $${FUZZ_GAMES:-20000}

clean:
	rm -rf build
