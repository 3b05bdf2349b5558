/*
 * Brings up a simulated telephone and drives it from the test's own thread: typed text and key
 * lists end in run_main, which gives each key a task and moves the manual clock on until that task
 * ends or its time runs out.
 */
#include "setup_world.h"

#include <atomic>

#include "bsp/board_startup.h"
#include "pform/application/prov/boot_settings.h"
#include "pform/application/uiu/boot_menus.h"
#include "pform/application/uiu/setup_menu.h"
#include "sim/lcd.h"
#include "support/lcd_snapshot.h"
#include "support/platform_doubles.h"
#include "vxworks.h"

void SetupWorld::SetUp() {
  FreshFlashTest::SetUp();
  console_ = std::make_unique<sim::ConsoleCapture>();
  boot(true);
  EnvInit();
  menu_factory_reset();  // the factory set of keys the pages start from
  sysClkRateSet(500);
  platform_double::reset();
  sim::lcd_model_reset();
  BOOT_KEY = 2;
  ASSERT_TRUE(start_display_for_test());
  setup_reset();
  boot_menus_start();
  ASSERT_TRUE(run_main([] { setup_open_menu(); }));
  console();
  // Calls recorded during start-up are dropped, like the console text, so calls() starts empty
  // after this SetUp.
  platform_double::clear_calls();
}

void SetupWorld::TearDown() {
  setup_reset();
  BOOT_KEY = 0;
  FreshFlashTest::TearDown();
  console_.reset();
}

bool SetupWorld::run_main(const std::function<void()>& fn, uint64_t max_ms) {
  // Held jointly with the task, because after a time-out the task may still run and set the flag
  // when this function has returned.
  auto done = std::make_shared<std::atomic<bool>>(false);
  spawn_fn("tMainKeys", [fn, done] {
    fn();
    *done = true;
  });
  settle();
  for (uint64_t t = 0; t < max_ms && !*done; t += 10) advance_ms(10);
  return *done;
}

void SetupWorld::keys(std::initializer_list<uint32_t> ks) {
  for (uint32_t k : ks) ASSERT_TRUE(run_main([k] { setup_operate(k); })) << "key " << k;
}

void SetupWorld::type(const std::string& text) {
  // Characters other than digits and dots are skipped: "10.0" sends 1, 0, star, 0.
  for (char c : text) {
    if (c == '.') keys({SETUP_KEY_STAR});
    else if (c >= '0' && c <= '9') keys({(uint32_t)(c - '0')});
  }
}

std::string SetupWorld::env(const char* key) {
  const char* v = sys_getenv(key);
  return v ? v : "<none>";
}

std::string SetupWorld::console() {
  std::string t = console_->text();
  console_->clear();
  return t;
}

void SetupWorld::expect_snapshot(const std::string& name) { expect_lcd_snapshot(name); }

std::vector<std::string> SetupWorld::calls(const std::string& prefix) {
  return platform_double::calls_starting(prefix);
}
