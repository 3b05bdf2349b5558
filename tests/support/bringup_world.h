// The whole telephone in this process on a fresh flash, as the factory
// leaves it (erased, the DSP image in its section; a new /configs volume
// gets the build's strings, pictures and sounds), powered on through the
// board with the manual clock: the bring-up runs in the root task as the
// target runs it, and every reboot starts it again.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "sim/sim.h"
#include "support/sim_fixture.h"

class BringUpWorld : public ManualClockTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes boot-environment keys before the power-on (as flashtool provision does).
  void provision(const std::vector<std::pair<std::string, std::string>>& keys);
  void provision_loopback();
  // Powers the board on (a reset from outside) and lets the start-up run for `ms`.
  void power_on(uint64_t run_ms = 20000);
  // The place of a key (its index in the 4870W map: 0..9 the digits, 14 "*",
  // 26 CANCEL, 28 OK, ...) in the board's matrix; false when it has none.
  static bool key_place(uint32_t key, int* row, int* column);
  // A press and release on the matrix, held for `hold_ms`, then 150 ms for
  // the key road and the screens.
  void press(uint32_t key, uint64_t hold_ms = 80);
  // Digits (and "." typed as "*") one key after another.
  void type(const std::string& text);
  // Everything the console printed since the power-on.
  std::string console() const;
  void clear_console();
  std::string dir_;
  std::string own_ip_ = "127.0.0.2";  // the address provision_loopback gave
  sim::ConsoleCapture* cap_ = nullptr;
};

// True when every text of `steps` appears in `text`, in that order; the
// first missing one in *missing.
bool in_order(const std::string& text, const std::vector<std::string>& steps, std::string* missing);
