# Thin wrapper over the CMake presets. `make demo` and `make test` do everything on a fresh machine.
PRESET ?= ci
JOBS   ?= $(shell nproc)
BUILD   = build/$(PRESET)
# What make runs (tests, demo, benchmarks, soaks, fuzzing) talks to loopback addresses only: web
# requests to any other host fail before a name is looked up.
export KORVEL_LOOPBACK_ONLY ?= 1

.PHONY: setup configure build test demo sanitize bench clean format format-check tidy fuzz fuzz-ci \
        reliability tsan tsan-ci soak cross-arm64 test-arm64 ci-arm64 native-for-arm64 insn-arm64

setup:
	./scripts/setup

configure: setup
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS) $(CTEST_FLAGS)

# The same suite under the address and undefined-behaviour sanitizers.
sanitize:
	$(MAKE) test PRESET=dev

# Every fuzz target (clang, libFuzzer) for SECONDS each, FUZZ_PARALLEL at a time. Only the fuzz
# targets and what they link are built. fuzz-ci is the short run CI keeps, on the unoptimised
# fuzz-ci build (half the compile time; ten seconds of fuzzing need no speed).
SECONDS       ?= 60
FUZZ_PARALLEL ?= 3
FUZZ_PRESET   ?= fuzz
fuzz: setup
	cmake --preset $(FUZZ_PRESET)
	cmake --build --preset $(FUZZ_PRESET) --target fuzz_targets -j $(JOBS)
	./scripts/fuzz build/$(FUZZ_PRESET) $(SECONDS) $(FUZZ_PARALLEL)

fuzz-ci:
	$(MAKE) fuzz FUZZ_PRESET=fuzz-ci SECONDS=10 FUZZ_PARALLEL=2

# The reliability tests at their full counts (1,000 kills, 1,000 events through 20 killed senders).
reliability: build
	KORVEL_RELIABILITY_FULL=1 ctest --preset $(PRESET) -L reliability -j $(JOBS)

# The tests of the threaded components under ThreadSanitizer: the push client and its slot, the
# analytics sender, the video decoder and the tracker's worker thread (tsan-ci, what CI runs),
# and the AR components above the tracker. Only those executables and what they link are built.
TSAN_CI_TESTS = tests/platform/push/platform_push_test tests/korvel/korvel_services_tests \
                tests/platform/analytics/platform_analytics_test tests/platform/video/platform_video_test \
                tests/platform/ar/platform_ar_vision_test
TSAN_TESTS    = $(TSAN_CI_TESTS) tests/platform/ar/platform_ar_test
tsan-ci:
	$(MAKE) tsan TSAN_TESTS="$(TSAN_CI_TESTS)"

tsan: setup
	cmake --preset tsan
	TSAN_OPTIONS="report_bugs=0" cmake --build --preset tsan -j $(JOBS) --target $(notdir $(TSAN_TESTS))
	cd build/tsan && for t in $(TSAN_TESTS); do \
	  echo "== $$t"; \
	  KORVEL_DATA_DIR=$$PWD/test-data TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	    ./$$t --gtest_brief=1 || exit 1; \
	done

# Soak: SCENARIO played again and again in one headless process for MINUTES, on the loopback
# deployment and the demo's frame step (memory, files, threads, frame-time percentiles).
SCENARIO ?= content/scenarios/tour.scenario
MINUTES  ?= 30
soak: build
	bench/soak/soak $(BUILD)/cmd/korvel/korvel $(SCENARIO) $(MINUTES) \
	  --config content/scenarios/loopback.json --fixed-dt 0.0333333

# The tour of the app, headless on the synthetic bottle, into $(BUILD)/demo (it prints what is there).
demo: build
	KORVEL_COMMIT=$$(git rev-parse --short HEAD 2>/dev/null) ./$(BUILD)/cmd/korvel/korvel demo --out $(BUILD)/demo

# Benchmarks want the optimised build.
bench:
	$(MAKE) build PRESET=release
	./scripts/bench build/release

# aarch64 (docs/porting.md): the whole project cross-built against build/sysroot-arm64, its tests
# under qemu-user. The tests left out there are listed, each with its reason, in
# tests/cross/arm64-left-out.txt. test-arm64 also compares its detections with the native build's.
ARM64_LEFT_OUT = $(shell sed -e 's/\#.*//' -e '/^ *$$/d' tests/cross/arm64-left-out.txt | paste -sd'|')
ARM64_EXCLUDE = $(if $(ARM64_LEFT_OUT),-E '$(ARM64_LEFT_OUT)')

cross-arm64:
	./scripts/setup --cross-arm64
	cmake --preset cross-arm64
	cmake --build --preset cross-arm64 -j $(JOBS)

# What the comparison with the native build reads: its detection tool and compiled data sets.
native-for-arm64:
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS) --target cross_detections ar_datasets

test-arm64: cross-arm64 native-for-arm64
	ctest --preset cross-arm64 -j $(JOBS) $(ARM64_EXCLUDE)

# Instructions per steady tracking frame on both architectures, counted the same way under each
# one's qemu-user (bench/insn/count-insns; emulated time says nothing about a phone).
insn-arm64: cross-arm64 native-for-arm64
	cmake --build --preset ci -j $(JOBS) --target tracker_insn_frames count_insns
	bench/insn/count-insns

# CI's short run: only a few test programs are cross-built (the tracker's vision code with the
# feature files, the stored preferences and files, the analytics queue, the detection tool) and
# their tests run, with the detection comparison against the native build CI has just made.
ARM64_CI_TARGETS = platform_ar_test engine_io_test platform_analytics_test cross_detections
ARM64_CI_TESTS = '^cross\.|(MatcherTest|CompiledDataSet|Manifest[A-Za-z]*|CompilerTest|Prefs[A-Za-z]*|AtomicFile|FoldersTest|Analytics[A-Za-z]*|RetryAfterTest)\.'
ci-arm64: native-for-arm64
	./scripts/setup --cross-arm64
	cmake --preset cross-arm64
	cmake --build --preset cross-arm64 -j $(JOBS) --target $(ARM64_CI_TARGETS)
	ctest --preset cross-arm64 -j $(JOBS) -R $(ARM64_CI_TESTS) $(ARM64_EXCLUDE)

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
