#include "support/gui_world.h"

#include <sys/stat.h>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include <atomic>
#include <filesystem>
#include <cstdlib>

#include "bsp/lcd/dispdrv.h"
#include "bsp/lcd/khd270pa.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "sim/lcd.h"
#include "sim/volume.h"
#include "vxworks.h"

void GuiScreenTest::SetUp() {
  ManualClockTest::SetUp();
  sysClkRateSet(500);
  sim::lcd_model_reset();
  SPI_INIT();
  std::atomic<bool> done{false};
  spawn_fn("tDispInit", [&] {
    dispdrv_init(nullptr);
    done = true;
  });
  for (int t = 0; t < 1000 && !done; t += 2) advance_ms(2);
  ASSERT_TRUE(done.load());
  lcd_task_init();
  sim::settle();
  ASSERT_NE(lcd_get_qid(), 0) << "the LCD task did not start";
}

void GuiScreenTest::TearDown() {
  dispdrv_set_flush_request(nullptr);
  sim::lcd_model_reset();
  ManualClockTest::TearDown();
}

std::vector<uint32_t> GuiScreenTest::drawn(int x, int y, int w, int h) {
  std::vector<uint32_t> out;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.push_back(Get_Pixel(x + i, y + j));
  return out;
}

void GuiScreenTest::expect_snapshot(const std::string& name) {
  std::vector<uint8_t> actual = sim::lcd_snapshot_rgb();
  std::string expected_path = std::string(PHONE_SOURCE_DIR) + "/tests/data/gui/" + name + ".png";
  const char* update = std::getenv("PHONE_UPDATE_IMAGES");
  if (update && std::string(update) == "1") {
    ::mkdir((std::string(PHONE_SOURCE_DIR) + "/tests/data/gui").c_str(), 0755);
    ASSERT_TRUE(sim::png_write_rgb(expected_path, 320, 240, actual));
    return;
  }
  int w = 0, h = 0;
  std::vector<uint8_t> expected;
  bool have = sim::png_read_rgb(expected_path, &w, &h, &expected);
  bool same = have && w == 320 && h == 240 && expected == actual;
  if (!same) {
    std::string dir = std::string(PHONE_BINARY_DIR) + "/gui-actual";
    ::mkdir(dir.c_str(), 0755);
    std::string out = dir + "/" + name + ".png";
    sim::png_write_rgb(out, 320, 240, actual);
    size_t differ = 0;
    if (have && expected.size() == actual.size())
      for (size_t i = 0; i < actual.size(); i += 3)
        if (actual[i] != expected[i] || actual[i + 1] != expected[i + 1] || actual[i + 2] != expected[i + 2]) ++differ;
    ADD_FAILURE() << "the picture differs from " << expected_path << (have ? "" : " (missing)") << " in "
                  << differ << " pixels; it is in " << out;
  }
}

void GuiToolkitTest::SetUp() {
  GuiScreenTest::SetUp();
  char tmpl[] = "/tmp/gui-world-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  configs_ = std::string(tmpl) + "/configs";
  std::error_code ec;
  std::filesystem::create_directories(configs_, ec);
  std::string seed = std::string(PHONE_BINARY_DIR) + "/configs-seed/images";
  if (std::filesystem::exists(seed))
    std::filesystem::copy(seed, configs_ + "/images", std::filesystem::copy_options::recursive, ec);
  ASSERT_NE(sim::volume_mount_host_dir(configs_), nullptr);
  ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_BLUE);
  ZnFl::language(0);
  Fl_Group::current(nullptr);   // a new window is a top-level one
  ASSERT_EQ(ZnFl::open_display(), 1) << "the display did not open (is xvfb installed?)";
}

void GuiToolkitTest::TearDown() {
  Fl_Group::current(nullptr);   // FLTK forgets no group a test left open
  while (Fl_Window* w = Fl::first_window()) w->hide();
  while (GsConnectionCount() > 0) GrClose();
  ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_BLUE);
  ZnFl::language(0);
  sim::volume_unmount();
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(configs_).parent_path(), ec);
  GuiScreenTest::TearDown();
}

void GuiToolkitTest::pump(int rounds) {
  for (int i = 0; i < rounds; ++i) ZnFl::wait(false);
  let_lcd_run();
}
