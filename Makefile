# The README's commands. Everything builds into build/ with CMake and Ninja.
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
JOBS ?= $(shell nproc)
# Let ccache share results between clones of the project in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: deps layers configure build test screens bench clean

deps:
	./scripts/install-deps

# Each core folder includes only itself and the folders below it (scripts/layers).
layers:
	./scripts/check-layers

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: layers build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Every registered screen (the design kit's gallery, and the application's screens as they come)
# rendered off screen to $(BUILD_DIR)/screens/<name>.png.
screens: build
	QT_QPA_PLATFORM=offscreen GSETTINGS_BACKEND=memory $(BUILD_DIR)/tests/app/ondrika-screens $(BUILD_DIR)/screens

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDRIKA_BUILD_TESTS=OFF -DONDRIKA_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@set -e; for program in $(BENCH_DIR)/bench/bench_*; do \
		[ -x "$$program" ] || continue; echo "== $$program"; "$$program"; done

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR)
