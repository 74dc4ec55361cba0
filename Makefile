# Thin wrapper over the CMake presets. `make demo` and `make test` do everything on a fresh machine.
PRESET ?= ci
JOBS   ?= $(shell nproc)
BUILD   = build/$(PRESET)

.PHONY: setup configure build test demo sanitize bench clean format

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
