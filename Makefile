# Thin wrapper over the CMake presets. `make demo` and `make test` do everything on a fresh machine.
PRESET ?= ci
JOBS   ?= $(shell nproc)
BUILD   = build/$(PRESET)

.PHONY: setup configure build test demo sanitize bench clean format format-check tidy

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

# The project's own C++ files (FILES=... narrows any of the three targets below to some files).
FILES ?= $(shell git ls-files '*.cpp' '*.h')
TIDY_FILES ?= $(filter engine/% platform/% korvel/% cmd/% tools/%,$(filter %.cpp,$(FILES)))

format:
	clang-format -i $(FILES)

# Fails, listing the places, when a file differs from what `make format` would write.
format-check:
	clang-format --dry-run --Werror $(FILES)

# clang-tidy with the root .clang-tidy over the sources of the libraries, tools and commands;
# any finding fails. Needs the configured preset's compile_commands.json.
tidy: configure
	printf '%s\n' $(TIDY_FILES) | xargs -P $(JOBS) -n 8 clang-tidy -p $(BUILD) --quiet \
		--warnings-as-errors='*' --extra-arg=-Wno-unknown-warning-option

clean:
	rm -rf build
