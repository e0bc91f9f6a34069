# The two commands of the README: `make run` and `make test`.
SHELL := /bin/bash
BUILD ?= build
WERROR ?= OFF
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench fuzz clean
FUZZ_SECONDS ?= 20

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DKESTROVA_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The game with the reference server started beside it (unless KESTROVA_API_URL is set).
run: build
	@tools/run.sh ./$(BUILD)/kestrova

# The server's packages first: the C++ tests start the real server.
test: build
	@tools/server-deps.sh
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cd server && npm test
	@$(MAKE) --no-print-directory fuzz

# The parsers of outside input under libFuzzer, each for FUZZ_SECONDS, starting
# from the committed corpus (new finds go to a scratch folder, not the tree).
fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKESTROVA_FUZZ=ON \
	  -DKESTROVA_DESKTOP=OFF -DKESTROVA_TESTS=OFF -DKESTROVA_WERROR=$(WERROR) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target kestrova-EventFuzz kestrova-PreferencesFuzz kestrova-ApiAnswerFuzz kestrova-ServerNoticeFuzz kestrova-SocketPacketFuzz \
	  kestrova-RefereeStateFuzz
	@for t in EventFuzz PreferencesFuzz ApiAnswerFuzz ServerNoticeFuzz SocketPacketFuzz RefereeStateFuzz; do \
	  scratch=$$(mktemp -d); \
	  echo "fuzzing $$t for $(FUZZ_SECONDS) s"; \
	  ./build-fuzz/tests/fuzz/kestrova-$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    $$scratch tests/fuzz/corpus/$$t 2>&1 | grep -E "^(stat::number_of_executed_units|==|SUMMARY|Done)" ; \
	  status=$${PIPESTATUS[0]}; rm -rf $$scratch; [ $$status -eq 0 ] || exit $$status; \
	done

bench: build
	./$(BUILD)/kestrova-bench

clean:
	rm -rf $(BUILD) build-fuzz
