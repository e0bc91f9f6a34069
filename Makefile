# The two commands of the README: `make run` and `make test`.
BUILD ?= build
WERROR ?= OFF
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench clean

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DKESTROVA_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/kestrova

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@if [ -f server/package.json ]; then cd server && npm ci --no-audit --no-fund && npm test; fi

bench: build
	./$(BUILD)/kestrova-bench

clean:
	rm -rf $(BUILD)
