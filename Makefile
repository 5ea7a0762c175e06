# The front door. Every target installs what it needs first.
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench clean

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

bench: build
	@for b in $(BUILD_DIR)/bin/bench_*; do [ -x "$$b" ] && "$$b" || true; done

clean:
	rm -rf $(BUILD_DIR) build-debug
