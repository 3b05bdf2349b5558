// A telephone in boot mode 2 for the tests of the set-up pages: a fresh
// flash with the boot environment and the record at their factory state, a
// started display, the pages registered and the set-up menu open. Keys go
// to setup_operate in a task of its own (as MAIN runs it), with the manual
// clock moved on until the key is handled.
#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "bsp/flash/flash_fixture.h"

class SetupWorld : public FreshFlashTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs fn in a task, moving the clock on in 10 ms steps until it ends;
  // false when it did not end within max_ms of simulated time.
  bool run_main(const std::function<void()>& fn, uint64_t max_ms = 5000);
  // Each key through setup_operate, one after the other.
  void keys(std::initializer_list<uint32_t> ks);
  // Digits and "*" of a text (an address, a number) as keys.
  void type(const std::string& text);
  static std::string env(const char* key);
  // The console's output since the last call.
  std::string console();
  static void expect_snapshot(const std::string& name);
  // The calls the logging and reboot stand-ins saw that start with prefix.
  static std::vector<std::string> calls(const std::string& prefix);

  std::unique_ptr<sim::ConsoleCapture> console_;
};
