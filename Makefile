# The two everyday commands: `make test` and `make run`. Both install missing packages first.
# `make fuzz SECONDS=N` runs every fuzz harness for N seconds (preset "fuzz", folder build-fuzz).
# The package check and the configure step run again only when what they depend on changed (the
# package list, the presets); the build itself notices changed sources and CMake files.
PRESET ?= default
BUILD_DIR ?= build
SECONDS ?= 60

PACKAGES_CHECKED := $(BUILD_DIR)/.packages-checked
CONFIGURED := $(BUILD_DIR)/build.ninja

.PHONY: deps configure build test run bench fuzz clean

deps:
	@scripts/install-deps

$(PACKAGES_CHECKED): scripts/install-deps
	@scripts/install-deps
	@mkdir -p $(BUILD_DIR) && touch $@

$(CONFIGURED): CMakePresets.json $(PACKAGES_CHECKED)
	@cmake --preset $(PRESET) >/dev/null

configure: $(CONFIGURED)

build: configure
	@cmake --build --preset $(PRESET)

# Each test program runs as a few shards; the summary names failed and slow tests and counts them.
test: build
	@rm -rf $(BUILD_DIR)/test-results
	@ctest --preset $(PRESET); status=$$?; scripts/test-summary $(BUILD_DIR) | tail -n 1; exit $$status

# Only what the application needs: the executable and its bundle's resources.
run: configure
	@cmake --build --preset $(PRESET) --target kestrune
	@$(BUILD_DIR)/Kestrune.app/Contents/MacOS/kestrune $(ARGS)

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@scripts/run-fuzzers build-fuzz $(SECONDS)

bench: build
	@for b in $(BUILD_DIR)/Benchmarks/*Benchmark; do echo "== $$b"; $$b; done

clean:
	@rm -rf $(BUILD_DIR)
