// The applications' screen world (see app_screen_world.h).
#include "support/app_screen_world.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/nanox/nano_server.h"

void AppScreenTest::SetUp() {
  GuiToolkitTest::SetUp();
  // A fatal failure in the base SetUp returns only from that function, so it has to be checked
  // here before going on.
  if (HasFatalFailure()) return;
  std::ifstream f(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(q_strs_init_from_bytes(bytes.data(), bytes.size()), 0) << "the seed's string database";
  q_simplemsg_init();
  app = q_app_get_handle();
  // The handle is emptied before phone_setup is set, as the memset would wipe the pointer.
  std::memset(app, 0, sizeof *app);
  std::memset(&setup_, 0, sizeof setup_);
  app->phone_setup = &setup_;
  app->current_window = Q_APP_STATE_IDLE;
  wm_init();
  wm_show();
}

void AppScreenTest::TearDown() {
  // setup_ ends with the fixture, so the handle must not keep its address. app is still null when
  // SetUp stopped early.
  if (app) app->phone_setup = nullptr;
  GuiToolkitTest::TearDown();
}

void AppScreenTest::key(int code) {
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)code, 0, 0);
  pump(2);
}
