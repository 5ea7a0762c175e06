# The front door. Every target installs what it needs first.
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench clean configure-sanitize build-sanitize test-sanitize

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/Brackenmoor -RpgHost -RpgPack=$(CURDIR)/packs/sample

test: build
	@ctest --preset default -j $(JOBS)

# The whole suite again, built with the address and undefined-behaviour sanitizers (build-asan/).
configure-sanitize: deps
	@cmake --preset sanitize >/dev/null

build-sanitize: configure-sanitize
	@cmake --build --preset sanitize -j $(JOBS)

test-sanitize: build-sanitize
	@ctest --preset sanitize -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bin/bench_*; do [ -x "$$b" ] && "$$b" || true; done

clean:
	rm -rf $(BUILD_DIR) build-debug build-asan
