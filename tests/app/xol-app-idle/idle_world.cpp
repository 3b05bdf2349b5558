// The idle window's world (see idle_world.h).
#include "idle_world.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <fstream>
#include <iterator>

#include "app/xol-app-idle/xol_app_cal_window.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-conf/q_confs.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

namespace {
// Set by SetUp and cleared by TearDown, because the plain callback below has no fixture pointer of
// its own; while it is null, messages are dropped.
IdleWorld* g_world = nullptr;
int32_t watch_cb(intptr_t, intptr_t data, uint32_t code, void*, int32_t) {
  if (g_world) g_world->posted_to(reinterpret_cast<const char*>(data), code);
  return 0;
}
}  // namespace

void IdleWorld::posted_to(const char* mailbox, uint32_t code) { posted.push_back({mailbox, code}); }

void IdleWorld::SetUp() {
  GuiToolkitTest::SetUp();
  cap_ = new sim::ConsoleCapture();
  g_world = this;
  q_simplemsg_init();
  q_confs_init();
  std::ifstream f(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(q_strs_init_from_bytes(bytes.data(), bytes.size()), 0) << "the seed's string database";
  app = q_app_get_handle();
  // The handle outlives a single test, so it is zeroed to drop what the last one left; this must
  // come before the init, whose values it would otherwise wipe.
  std::memset(app, 0, sizeof *app);
  q_app_handle_init(app);
  req_fd = q_vxworks_pipe_create(200, Q_CM_IF_MSG_MAX);
  ASSERT_GT(req_fd, 0);
  app->req_fd = req_fd;
  // The handle points into the fixture, so a test that writes clock_word changes what the handle
  // reads; TearDown must null it before the fixture dies.
  app->clock_mode = &clock_word;
  wm_icon_reset();
  wm_init();
  wm_add_callback(wm_cb);
  wm_show();
  set_wall(kThursday0941);
  pump();
}

void IdleWorld::TearDown() {
  q_app_cal_register_face(4, nullptr);
  q_app_idle_register_hooks(nullptr);
  app->idle_win = nullptr;
  app->default_idle_win = nullptr;
  app->clock_mode = nullptr;
  wm_icon_reset();
  xol_app_confs_flush(2);
  if (req_fd > 0) q_vxworks_pipe_destroy(req_fd);
  app->req_fd = 0;
  g_world = nullptr;
  delete cap_;
  cap_ = nullptr;
  q_strs_power_on_reset();
  GuiToolkitTest::TearDown();
}

// The nanoseconds place a test between whole seconds: from 17:59:58.2, ticks of 500 ms reach 58.7,
// 59.2, 59.7 and then 18:00:00.2.
void IdleWorld::set_wall(uint32_t seconds, long nsec) {
  QTimespec t{};
  t.tv_sec = seconds;
  t.tv_nsec = nsec;
  q_os_clock_set_time(&t);
}

App_Cal_Window* IdleWorld::open_idle(int background) {
  // Stored before the window is built, since the factory is handed no background value.
  q_confs_set(Q_CONFS_BACKGROUND, background);
  Fl_Window* w = wm_add_app(app_cal_window);
  app->default_idle_win = w;
  app->idle_win = w;
  q_app_change_window(app, Q_APP_STATE_IDLE);
  pump();
  return static_cast<App_Cal_Window*>(w);
}

void IdleWorld::language(int id) {
  ZnFl::language(id);
  q_strs_change_language(id);
}

// The name's pointer is also the callback's data, so the string must outlive the registration;
// posted_to copies it.
void IdleWorld::watch(const char* mailbox) { q_simplemsg_register(mailbox, watch_cb, reinterpret_cast<intptr_t>(mailbox)); }

// Empty before SetUp and after TearDown, when no capture exists.
std::string IdleWorld::console() const { return cap_ ? cap_->text() : std::string(); }
