# Thin wrapper over the CMake presets. The first run installs what the build needs
# (tools/deps: Debian packages, with apt where it may).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

# The fuzz targets (fuzz/): a few seconds each in `make test` (tests of ctest's,
# fuzz.NAME), longer from `make fuzz`. libFuzzer stops in the second after the
# time given: 2 is about 3 s.
FUZZ_TEST_SECONDS ?= 2
FUZZ_SECONDS ?= 120
FUZZ_TARGETS = scenario control_lines dos_path screen_file help_file nut_lines host_files \
	status_frame macro_text cnf_record data_record

# The sanitized build is made with clang, and the fuzz targets in it, against the
# same libraries; where clang++ is missing, with g++ and without them.
HAVE_CLANG := $(shell command -v clang++ >/dev/null 2>&1 && echo yes)
SANITIZE_CXX = $(if $(HAVE_CLANG),clang++,g++)
SANITIZE_OPTIONS = $(if $(HAVE_CLANG),-DGW_FUZZ_TEST_SECONDS=$(FUZZ_TEST_SECONDS),-DCMAKE_CXX_COMPILER=g++ -DGW_FUZZ=OFF)

.PHONY: all deps test-deps bench-deps build run test bench install clean fuzz fuzz-build fuzz-run fuzz-runs
.PHONY: $(addprefix fuzz-run-,$(FUZZ_TARGETS))

all: build

deps:
	@tools/deps

test-deps:
	@tools/deps --test

bench-deps:
	@tools/deps --bench

# gwpc and gwups, all that `make install` puts in place.
build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target gwpc gwups

run: build
	./build/release/gwpc $(ARGS)

# A build/sanitize made by another compiler starts afresh (CMake cannot switch one).
# ctest runs four tests more than JOBS at once: those that wait on the host clock
# (NUT's clients, gwups on host lines, the VNC viewers, the VNC password), which
# start first and leave the cores to the rest.
CTEST_JOBS = $(shell echo $$(($(JOBS) + 4)))
test: test-deps
	@if [ -f build/sanitize/CMakeCache.txt ] && \
	    ! grep -Eq '^CMAKE_CXX_COMPILER:[A-Z]+=(.*/)?$(subst +,\+,$(SANITIZE_CXX))$$' build/sanitize/CMakeCache.txt; then \
	    echo "build/sanitize was made by another compiler: built afresh with $(SANITIZE_CXX)"; \
	    rm -rf build/sanitize; fi
	cmake --preset sanitize $(SANITIZE_OPTIONS) >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	@[ -n "$(HAVE_CLANG)" ] || echo "fuzz: clang++ not found, fuzz targets skipped (tools/deps --test installs clang)"
	ctest --preset sanitize -j $(CTEST_JOBS)

# For long runs the fuzz targets are built in build/fuzz, apart, with the full
# coverage (comparisons traced too); skipped with a message where clang++ is missing.
fuzz-build:
	@if [ -z "$(HAVE_CLANG)" ]; then \
	    echo "fuzz: clang++ not found, fuzz targets skipped (tools/deps --test installs clang)"; exit 0; fi; \
	cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DGW_SANITIZE=ON -DGW_FUZZ=ON -DGW_FUZZ_COVERAGE=full -DGW_UNITY=ON -DGW_PCH=ON -DGW_TESTS=OFF >/dev/null && \
	cmake --build build/fuzz --target fuzz_targets -j $(JOBS)

fuzz-run: fuzz-build
	@if [ -n "$(HAVE_CLANG)" ]; then \
	    $(MAKE) --no-print-directory fuzz-runs FUZZ_BIN=build/fuzz/fuzz SECONDS=$(SECONDS); fi

# Each target of FUZZ_BIN runs SECONDS from its corpus in build/fuzz/corpus (the
# test suite's short runs share it) and the seeds in fuzz/seeds, JOBS of them at
# once (fuzz/run_fuzz.sh); a crash stops make with the input that caused it.
FUZZ_RUNS = $(addprefix fuzz-run-,$(FUZZ_TARGETS))
fuzz-runs:
	@$(MAKE) --no-print-directory -j $(JOBS) --output-sync=target $(FUZZ_RUNS)

$(FUZZ_RUNS): fuzz-run-%:
	@fuzz/run_fuzz.sh $(FUZZ_BIN)/fuzz_$* $* $(SECONDS) build/fuzz

fuzz: test-deps
	@$(MAKE) --no-print-directory fuzz-run SECONDS=$(FUZZ_SECONDS)

# The idle and real-time benchmarks measure this long a case (120 and 300 s when
# run by hand: the figures in README).
BENCH_SECONDS ?= 60

bench: bench-deps build
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; \
	    case $$b in */bench_idle|*/bench_real_time) $$b $(BENCH_SECONDS);; *) $$b;; esac; done
	@echo "== bench/bench_test_suite.sh"; bench/bench_test_suite.sh
	@echo "== bench/bench_build.sh"; bench/bench_build.sh

# gwpc and gwups in PREFIX/bin, their manual pages in PREFIX/share/man/man1 and
# the systemd user unit gridward.service in PREFIX/share/systemd/user.
install: build
	cmake --install build/release --prefix $(abspath $(PREFIX))

clean:
	rm -rf build
