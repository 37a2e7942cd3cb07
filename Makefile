# Every target installs what it is missing, configures and builds first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The build's own make runs inside this one: no "Entering directory" lines.
MAKEFLAGS += --no-print-directory
SHELL := /bin/bash

.PHONY: all deps test-deps desktop-deps package-deps configure build test test-desktops test-package soak preview gallery bench run install uninstall deb format clean

all: build

deps:
	@tools/install-deps.sh build

test-deps:
	@tools/install-deps.sh test

desktop-deps:
	@tools/install-deps.sh desktops

package-deps:
	@tools/install-deps.sh package

# A new build folder gets Ninja, which compiles a part's files while the parts below it are still
# being built (make waits for them); a folder configured before keeps its own generator.
GENERATOR = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-G Ninja)

configure: deps
	@cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every test but the minutes-long ones (label soak), the desktops' (label desktop) and the
# package's (label package), up to four a core, as many as keep the cores busy; the tests that time
# what the screen shows (label timed) with cores that nothing else keeps busy (tools/run-tests.sh).
test: test-deps build
	@tools/run-tests.sh $(BUILD) $(JOBS)
	@missing=$$(tools/install-deps.sh --missing desktops); \
	  [ -z "$$missing" ] || echo "Desktop tests skipped: make test-desktops installs $$missing and runs them"

# The saver under GNOME Shell and KWin, both headless: several hundred MB of packages, installed
# first.
test-desktops: desktop-deps build
	@cd $(BUILD) && ctest --output-on-failure -L desktop

# The Debian package built, checked with lintian, installed, run by XScreenSaver and
# mate-screensaver, and purged again (as root: it installs and removes the package).
test-package: test-deps package-deps build
	@cd $(BUILD) && ctest --output-on-failure -L package

# The long runs: the saver for minutes under input floods, the sanitizers over the largest screens
# with a second seed, the sanitized saver through a changing screen. Their progress shows as it
# comes.
soak: test-deps build
	@set -o pipefail; cd $(BUILD) && ctest -j $(JOBS) -L soak -V | \
	  grep --line-buffered -vE '^[0-9]+: (Test command|Working Directory|Environment variables|Test timeout)|^[0-9]+:  [A-Z]+_OPTIONS='

preview: build
	@mkdir -p $(BUILD)/preview
	@for n in $$(seq 1 54); do \
	  f=$$(printf '$(BUILD)/preview/scene%02d.png' $$n); \
	  $(BUILD)/stereosaver-render --scene $$n --seed 7 --size 1920x1080 --out $$f || exit 1; \
	  echo "$$f"; \
	done

# The README's gallery: a few scenes from seed 7 with the depth a viewer sees in them.
GALLERY_SCENES ?= 1 3 15 21 23
gallery: build
	@mkdir -p docs/gallery
	@for n in $(GALLERY_SCENES); do \
	  f=$$(printf 'docs/gallery/scene%02d' $$n); \
	  $(BUILD)/stereosaver-render --scene $$n --seed 7 --size 720x405 --out $$f.png \
	    --reveal $$f-depth.png || exit 1; \
	  echo "$$f.png $$f-depth.png"; \
	done
	@$(BUILD)/stereosaver-render --depth docs/gallery/shapes-map.png --seed 7 --size 720x405 \
	  --out docs/gallery/shapes.png --reveal docs/gallery/shapes-depth.png
	@echo "docs/gallery/shapes.png docs/gallery/shapes-depth.png"

# The speed figures in under a minute, ending in a short table and, under Xvfb, the window's
# figures; BENCH_ALL=1 runs every benchmark five times, and every scene's tick 31 times (bench/run.sh).
BENCH_ALL ?=
bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@BUILD=$(BUILD) BENCH_ALL=$(BENCH_ALL) bench/run.sh

# Starts the saver on this display; a key, a click or a flick of the mouse ends it.
run:
	@tools/install-deps.sh run
	@cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target stereosaver
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "make run: no display here (neither DISPLAY nor WAYLAND_DISPLAY is set)"; \
	else \
	  $(BUILD)/stereosaver; \
	fi

# Installs the programs, the module's XScreenSaver settings file and the manual pages under
# PREFIX (default /usr/local; DESTDIR is honoured); uninstall removes those files again, with the
# same PREFIX and DESTDIR, and nothing else.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

uninstall: configure
	@cmake -DPREFIX=$(PREFIX) -P $(BUILD)/uninstall.cmake

# The Debian package, from a copy of this tree, in $(BUILD)/deb: stereosaver_<version>_<arch>.deb,
# then what lintian says of it. DEB_BUILD_OPTIONS= (empty) runs the unit tests while building.
deb: package-deps
	@tools/make-deb.sh $(BUILD)/deb $(JOBS)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	@rm -rf $(BUILD)
