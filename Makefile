# The two everyday commands: `make test` and `make run`. Both install missing packages first.
PRESET ?= default
BUILD_DIR ?= build

.PHONY: deps configure build test run bench clean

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

bench: build
	@for b in $(BUILD_DIR)/Benchmarks/*Benchmark; do echo "== $$b"; $$b; done

clean:
	@rm -rf $(BUILD_DIR)
