# Thin wrapper over the CMake presets. `make demo` and `make test` do everything on a fresh machine.
PRESET ?= ci
JOBS   ?= $(shell nproc)
BUILD   = build/$(PRESET)

.PHONY: setup configure build test demo sanitize bench clean format fuzz fuzz-ci reliability

setup:
	./scripts/setup

configure: setup
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The same suite under the address and undefined-behaviour sanitizers.
sanitize:
	$(MAKE) test PRESET=dev

# Every fuzz target (clang, libFuzzer) for SECONDS each, FUZZ_PARALLEL at a time; fuzz-ci is the
# short run CI keeps.
SECONDS       ?= 60
FUZZ_PARALLEL ?= 3
fuzz: setup
	cmake --preset fuzz
	cmake --build --preset fuzz --target fuzz_targets -j $(JOBS)
	./scripts/fuzz build/fuzz $(SECONDS) $(FUZZ_PARALLEL)

fuzz-ci:
	$(MAKE) fuzz SECONDS=10 FUZZ_PARALLEL=2

# The reliability tests at their full counts (1,000 kills, 1,000 events through 20 killed senders).
reliability: build
	KORVEL_RELIABILITY_FULL=1 ctest --preset $(PRESET) -L reliability -j $(JOBS)

demo: build
	./$(BUILD)/cmd/korvel/korvel demo

# Benchmarks want the optimised build.
bench:
	$(MAKE) build PRESET=release
	./scripts/bench build/release

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
