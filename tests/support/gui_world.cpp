/*
 * Fixtures that bring up the simulated display, and on top of it the FLTK toolkit, before a test
 * and take them down in reverse order. GuiScreenTest runs the display driver's start in a task
 * while it steps the manual clock, then starts the LCD task. GuiToolkitTest adds a scratch folder
 * mounted as a volume and an open display, and its TearDown closes windows and connections before
 * the base class resets the LCD model.
 */
#include "support/gui_world.h"
#include "support/lcd_snapshot.h"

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
  // At most 500 steps of 2 ms, one tick each at 500 ticks a second, so a stuck start fails after
  // one simulated second.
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
  // Row by row, so pixel (i, j) of the rectangle ends up at index j * w + i.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.push_back(Get_Pixel(x + i, y + j));
  return out;
}

void GuiScreenTest::expect_snapshot(const std::string& name) {
  expect_picture("gui", name, sim::lcd_snapshot_rgb());
}

void GuiToolkitTest::SetUp() {
  GuiScreenTest::SetUp();
  char tmpl[] = "/tmp/gui-world-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  configs_ = std::string(tmpl) + "/configs";
  std::error_code ec;
  std::filesystem::create_directories(configs_, ec);
  // The seed is optional: without that folder the volume starts with no images.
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
  // Unmounted before its host folder is deleted below.
  sim::volume_unmount();
  std::error_code ec;
  // The parent of configs_ is the folder mkdtemp made, so nothing stays behind in /tmp.
  std::filesystem::remove_all(std::filesystem::path(configs_).parent_path(), ec);
  GuiScreenTest::TearDown();
}

void GuiToolkitTest::pump(int rounds) {
  for (int i = 0; i < rounds; ++i) ZnFl::wait(false);
  let_lcd_run();
}
