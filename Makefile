# The two everyday commands: `make test` and `make run`. Both install missing packages first.
# `make fuzz SECONDS=N` runs every fuzz harness for N seconds (preset "fuzz", folder build-fuzz).
PRESET ?= default
BUILD_DIR ?= build
SECONDS ?= 60

.PHONY: deps configure build test run bench fuzz clean

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET)

run: build
	@$(BUILD_DIR)/Kestrune.app/Contents/MacOS/kestrune $(ARGS)

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@scripts/run-fuzzers build-fuzz $(SECONDS)

bench: build
	@for b in $(BUILD_DIR)/Benchmarks/*Benchmark; do echo "== $$b"; $$b; done

clean:
	@rm -rf $(BUILD_DIR)
