# The two commands of the README, and the benchmarks.
BUILD     ?= build
BENCHDIR  ?= build-bench
JOBS      ?= $(shell nproc)
STATE     ?= state

.PHONY: run test bench deps configure build clean

deps:
	@tools/install-deps.sh

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPHONE_SANITIZE=ON -DPHONE_TESTS=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# A new state folder starts as the factory leaves the flash: erased, with the
# DSP image in its section.
run: build
	@if [ ! -f $(STATE)/flash.bin ]; then mkdir -p $(STATE) && \
	  $(BUILD)/tools/flashtool/flashtool create $(STATE)/flash.bin && \
	  $(BUILD)/tools/flashtool/flashtool dspimage $(STATE)/flash.bin; fi
	$(BUILD)/phone --state $(STATE)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	cmake -S . -B $(BENCHDIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHONE_SANITIZE=OFF -DPHONE_TESTS=OFF -DPHONE_BENCH=ON
	cmake --build $(BENCHDIR) -j $(JOBS)
	@set -e; for b in $(BENCHDIR)/bench/bench_*; do echo "== $$b"; $$b --benchmark_counters_tabular=true; done

clean:
	rm -rf $(BUILD) $(BENCHDIR)
