// A telephone whose settings stores are up, for the tests of the settings
// accessors and commands: a fresh flash with the storage start-up, the boot
// environment and the configuration record at their factory state.
#pragma once
#include <string>

#include "bsp/flash/flash_fixture.h"

class SettingsWorld : public FreshFlashTest {
 protected:
  void SetUp() override {
    FreshFlashTest::SetUp();
    boot(false);
    EnvInit();
    appConfigRestore();
  }
  // A key's value, or "<none>" when it is missing.
  static std::string env(const char* key) {
    const char* v = sys_getenv(key);
    return v ? v : "<none>";
  }
};
