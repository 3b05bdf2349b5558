/*
 * Compares 320 by 240 RGB pictures with stored PNG files and starts the display driver for tests
 * that need it. The LCD helpers end in expect_picture, which either rewrites the expected image or
 * compares with it, saving the actual picture and recording a failure when they differ.
 */
#include "support/lcd_snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

#include "bsp/lcd/dispdrv.h"
#include "bsp/lcd/khd270pa.h"
#include "sim/lcd.h"
#include "sim/sim.h"
#include "support/sim_fixture.h"

void expect_picture(const std::string& folder, const std::string& name, const std::vector<uint8_t>& actual) {
  std::string expected_path = std::string(PHONE_SOURCE_DIR) + "/tests/data/" + folder + "/" + name + ".png";
  const char* update = std::getenv("PHONE_UPDATE_IMAGES");
  if (update && std::string(update) == "1") {
    ::mkdir((std::string(PHONE_SOURCE_DIR) + "/tests/data/" + folder).c_str(), 0755);
    // In update mode nothing is compared; the test fails here just when the image cannot be
    // written.
    ASSERT_TRUE(sim::png_write_rgb(expected_path, 320, 240, actual));
    return;
  }
  int w = 0, h = 0;
  std::vector<uint8_t> expected;
  bool have = sim::png_read_rgb(expected_path, &w, &h, &expected);
  bool same = have && w == 320 && h == 240 && expected == actual;
  if (!same) {
    std::string dir = std::string(PHONE_BINARY_DIR) + "/" + folder + "-actual";
    ::mkdir(dir.c_str(), 0755);
    std::string out = dir + "/" + name + ".png";
    sim::png_write_rgb(out, 320, 240, actual);
    // Counts pixels, not bytes. It stays 0 for a missing image or one of another size, which still
    // fails.
    size_t differ = 0;
    if (have && expected.size() == actual.size())
      for (size_t i = 0; i < actual.size(); i += 3)
        if (actual[i] != expected[i] || actual[i + 1] != expected[i + 1] || actual[i + 2] != expected[i + 2]) ++differ;
    ADD_FAILURE() << "the picture differs from " << expected_path << (have ? "" : " (missing)") << " in "
                  << differ << " pixels; it is in " << out;
  }
}

void expect_lcd_picture(const std::string& name, const std::vector<uint8_t>& actual) {
  expect_picture("lcd", name, actual);
}

void expect_lcd_snapshot(const std::string& name) { expect_lcd_picture(name, sim::lcd_snapshot_rgb()); }

bool start_display_for_test() {
  SPI_INIT();
  // The task holds its own reference, so the flag outlives this function if the loop below gives
  // up first.
  auto done = std::make_shared<std::atomic<bool>>(false);
  spawn_fn("tDispInit", [done] {
    dispdrv_init(nullptr);
    *done = true;
  });
  for (int t = 0; t < 1000 && !*done; t += 2) sim::advance_ms(2);
  return done->load();
}
