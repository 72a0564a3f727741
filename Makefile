# The README's commands. Everything builds into build/ with CMake and Ninja.
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
# One test more than the cores: a few suites spend most of their time waiting out real timeouts
# (the exchange client's 20 s, the location check's 10 s) and would hold a core idle.
TEST_JOBS ?= $(shell expr $(JOBS) + 1)
# Let ccache share results between clones of the project in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

# Where `make install` puts the program and its desktop entry, icons and metainfo.
PREFIX ?= $(HOME)/.local

.PHONY: deps layers configure build run demo install test sanitize-build sanitize tsan stress screens harness bench fuzz clean

deps:
	./scripts/install-deps

# Each core folder includes only itself and the folders below it (scripts/layers).
layers:
	./scripts/check-layers

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The application, against the real services, on the user's own data folder.
run: build
	$(BUILD_DIR)/src/app/ondrika

# The application with no network: the fake world of every outside service, and a copy of the
# "busy" sample data folder whose AI is the fake world's. Closing the app stops the world and
# removes the copy.
demo: build
	./scripts/demo $(BUILD_DIR)

# The program with its desktop entry, icons and AppStream metainfo under $(PREFIX); the desktop's
# menus see it at once where its entry cache is kept up to date.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	-command -v update-desktop-database >/dev/null && update-desktop-database -q $(PREFIX)/share/applications

test: layers build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(TEST_JOBS) --timeout 300

# The whole suite in a Debug build under AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer; the first finding fails the test. Leaks inside other libraries that
# we cannot mend are suppressed one by one in scripts/lsan-suppressions. The build runs the test
# programs too (to list their tests), so it gets the same settings. It is compiled with clang 14,
# as the fuzz targets are: unoptimised and instrumented, clang compiles it in about two thirds of
# g++'s time; `make test` keeps g++, the compiler the application ships with.
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions:print_suppressions=0

sanitize-build: layers deps
	./scripts/install-deps clang
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 \
		-DONDRIKA_SANITIZE=address,undefined
	$(SANITIZER_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)

sanitize: sanitize-build
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(TEST_JOBS) --timeout 300

# The core and its tests (the fuzz replays too) in a Debug build under ThreadSanitizer, compiled
# with clang 14; the first race fails its test. Qt is not built for ThreadSanitizer, so the
# application and its tests stay out (ONDRIKA_BUILD_APP=OFF). Races inside other libraries that
# we cannot mend are suppressed one by one, with the reason, in scripts/tsan-suppressions. Not part
# of CI: run it after changing anything the core runs on more than one thread.
TSAN_DIR ?= build-tsan
TSAN_ENV = TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/tsan-suppressions

tsan: layers deps
	./scripts/install-deps clang
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 \
		-DONDRIKA_SANITIZE=thread -DONDRIKA_BUILD_APP=OFF
	$(TSAN_ENV) cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && $(TSAN_ENV) ctest --output-on-failure -j $(TEST_JOBS) --timeout 300

# Every ctest test of the test build and of the sanitizer build (each built first), STRESS_ROUNDS
# times: the suite as `make test` runs it, then STRESS_LOAD copies of the whole suite at once to
# load the machine; prints each test that failed with its count. Not part of CI: run it after
# changing the application's waits or threads. scripts/stress tells the rest.
STRESS_ROUNDS ?= 20
STRESS_LOAD ?= 3
export STRESS_ROUNDS STRESS_LOAD

stress: build sanitize-build
	$(SANITIZER_ENV) STRESS_JOBS=$(TEST_JOBS) ./scripts/stress $(BUILD_DIR) $(SANITIZE_DIR)

# Every registered screen (the design kit's gallery, and the application's screens as they come)
# rendered off screen to $(BUILD_DIR)/screens/<name>.png; then the research sheet, whose browser
# draws only on a display, under a virtual X server.
screens: build
	QT_QPA_PLATFORM=offscreen GSETTINGS_BACKEND=memory $(BUILD_DIR)/tests/app/ondrika-screens $(BUILD_DIR)/screens
	tests/support/with-xvfb.sh 1280x900x24 env QT_QPA_PLATFORM=xcb GSETTINGS_BACKEND=memory \
		$(BUILD_DIR)/tests/app/ondrika-research-screen $(BUILD_DIR)/screens

# The developer harness of the real program against the fake world, three runs: the snapshot set,
# the QA screens and one headless analysis, written to $(BUILD_DIR)/harness/{snap,qa,one}.
harness: build
	./scripts/harness $(BUILD_DIR)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDRIKA_BUILD_TESTS=OFF -DONDRIKA_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@set -e; for program in $(BENCH_DIR)/bench/bench_*; do \
		[ -x "$$program" ] || continue; echo "== $$program"; "$$program"; done

# Every fuzz target built with clang and libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer),
# each run for FUZZ_SECONDS, FUZZ_PARALLEL at once; findings land in $(FUZZ_DIR)/fuzz-findings.
# Not part of CI: the suite replays the inputs kept in tests/fuzz/corpus instead.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1

fuzz: layers deps
	./scripts/install-deps clang
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
		-DONDRIKA_SANITIZE=address,undefined,fuzzer-no-link -DONDRIKA_FUZZ_ENGINE=libfuzzer
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	./tests/fuzz/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(TSAN_DIR)
