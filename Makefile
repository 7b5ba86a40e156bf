# Thin wrapper over the CMake presets. The first run installs what the build needs
# (tools/deps: Debian packages, with apt where it may).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

# The fuzz targets (fuzz/): a few seconds each in `make test`, longer from `make fuzz`.
FUZZ_TEST_SECONDS ?= 3
FUZZ_SECONDS ?= 120
FUZZ_TARGETS = scenario control_lines dos_path screen_file help_file nut_lines host_files \
	status_frame macro_text cnf_record data_record

.PHONY: all deps test-deps bench-deps build run test bench install clean fuzz fuzz-build fuzz-run

all: build

deps:
	@tools/deps

test-deps:
	@tools/deps --test

bench-deps:
	@tools/deps --bench

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target gwpc

run: build
	./build/release/gwpc $(ARGS)

# The fuzz targets' short runs first, so that ctest's summary closes the output.
test: test-deps
	@$(MAKE) --no-print-directory fuzz-run SECONDS=$(FUZZ_TEST_SECONDS)
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# Built with clang in build/fuzz, apart from the other builds; skipped with a
# message where clang++ is missing.
fuzz-build:
	@if ! command -v clang++ >/dev/null 2>&1; then \
	    echo "fuzz: clang++ not found, fuzz targets skipped (tools/deps --test installs clang)"; exit 0; fi; \
	cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DGW_SANITIZE=ON -DGW_FUZZ=ON -DGW_TESTS=OFF >/dev/null && \
	cmake --build build/fuzz --target fuzz_targets -j $(JOBS)

# Each target runs SECONDS from its corpus in build/fuzz/corpus and the seeds in
# fuzz/seeds; a crash stops make with the input that caused it.
fuzz-run: fuzz-build
	@if ! command -v clang++ >/dev/null 2>&1; then exit 0; fi; \
	for t in $(FUZZ_TARGETS); do \
	    mkdir -p build/fuzz/corpus/$$t build/fuzz/crashes; \
	    echo "fuzz: $$t for $(SECONDS) s"; \
	    build/fuzz/fuzz/fuzz_$$t -max_total_time=$(SECONDS) -timeout=10 -rss_limit_mb=4096 \
	        -artifact_prefix=build/fuzz/crashes/$$t- -print_final_stats=1 \
	        build/fuzz/corpus/$$t fuzz/seeds/$$t 2>build/fuzz/$$t.log || \
	        { tail -40 build/fuzz/$$t.log; exit 1; }; \
	    grep -E "stat::number_of_executed_units" build/fuzz/$$t.log | sed "s/^/fuzz: $$t: /"; \
	done

fuzz: test-deps
	@$(MAKE) --no-print-directory fuzz-run SECONDS=$(FUZZ_SECONDS)

bench: bench-deps build
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done
	@echo "== bench/bench_test_suite.sh"; bench/bench_test_suite.sh

install: build
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build
