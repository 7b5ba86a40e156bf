# Thin wrapper over the CMake presets. The first run installs what the build needs
# (tools/deps: Debian packages, with apt where it may).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps test-deps build run test bench install clean

all: build

deps:
	@tools/deps

test-deps:
	@tools/deps --test

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target gwpc

run: build
	./build/release/gwpc $(ARGS)

test: test-deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

bench: build
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

install: build
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build
