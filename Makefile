# The two commands of the README, and the benchmarks.
BUILD     ?= build
BENCHDIR  ?= build-bench
JOBS      ?= $(shell nproc)
STATE     ?= state
# The PBX simulator's address beside the telephone, or "none".
PBX       ?= 127.0.0.1
# The telephone's window on the desktop: "auto" opens it when a display is
# reachable, "none" runs console-only.
WINDOW    ?= auto
# Runs a failing test may have in `make test` (1: each test runs once).
RETRY     ?= 1

.PHONY: run test bench deps configure build clean

deps:
	@tools/install-deps.sh

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPHONE_SANITIZE=ON -DPHONE_TESTS=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p $(STATE); pbx=; \
	if [ "$(PBX)" != none ] && [ ! -e $(STATE)/flash.bin ]; then \
	  $(BUILD)/tools/flashtool/flashtool create $(STATE)/flash.bin >/dev/null && \
	  $(BUILD)/tools/flashtool/flashtool provision $(STATE)/flash.bin --loopback >/dev/null && \
	  $(BUILD)/tools/flashtool/flashtool dspimage $(STATE)/flash.bin >/dev/null && \
	  echo "a new telephone at 127.0.0.2 with its PBX at 127.0.0.1 (flashtool provision --loopback)"; \
	fi; \
	if [ "$(PBX)" != none ]; then \
	  fifo=$(STATE)/pbx.in; \
	  if [ -L "$$fifo" ] || { [ -e "$$fifo" ] && [ ! -p "$$fifo" ]; }; then \
	    echo "$$fifo is not the PBX simulator's command FIFO: remove it first"; exit 1; \
	  fi; \
	  [ -p "$$fifo" ] || mkfifo -m 0600 "$$fifo" || exit 1; chmod 0600 "$$fifo"; \
	  $(BUILD)/peers/peer_pbx_sim --addr $(PBX) --log $(STATE)/pbx.log <>"$$fifo" >/dev/null & pbx=$$!; \
	  echo "PBX simulator on $(PBX):6000 and :9000, log $(STATE)/pbx.log"; \
	  echo "its commands (connect, hangup, incoming NUMBER, clear, ...): echo 'incoming 1234' > $$fifo"; \
	fi; \
	win=; \
	if [ "$(WINDOW)" != none ] && [ -n "$$DISPLAY" ] && $(BUILD)/sim/window/phone_window --check-display 2>/dev/null; then \
	  $(BUILD)/sim/window/phone_window --state $(STATE) </dev/null & win=$$!; \
	  echo "the telephone's window is open on display $$DISPLAY (keys: digits, * #, arrows, Enter, space for the hook)"; \
	else \
	  echo "no display reachable: the telephone runs console-only"; \
	fi; \
	trap '[ -z "$$pbx" ] || kill $$pbx 2>/dev/null; [ -z "$$win" ] || kill $$win 2>/dev/null' EXIT INT TERM; \
	$(BUILD)/phone --state $(STATE)

# Each test runs once. On a loaded machine RETRY=N gives a failing test up to
# N runs; the tests that passed only on a retry are named at the end.
test: build
	@cd $(BUILD) && { ctest --output-on-failure -j $(JOBS) --timeout 300 \
	    $(if $(filter-out 1,$(RETRY)),--repeat until-pass:$(RETRY)) 2>&1; echo $$? > ctest.rc; } | tee ctest.log; \
	python3 $(CURDIR)/tools/test_report.py ctest.log "$$(cat ctest.rc)" --retry $(RETRY)

bench: deps
	cmake -S . -B $(BENCHDIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHONE_SANITIZE=OFF -DPHONE_TESTS=OFF -DPHONE_BENCH=ON
	cmake --build $(BENCHDIR) -j $(JOBS)
	@set -e; for b in $(BENCHDIR)/bench/bench_*; do echo "== $$b"; $$b --benchmark_counters_tabular=true; done

clean:
	rm -rf $(BUILD) $(BENCHDIR)
