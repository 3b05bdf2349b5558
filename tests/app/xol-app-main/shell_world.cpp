// The shell's world without the call manager (see shell_world.h).
#include "shell_world.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstring>

#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-conf/q_confs.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "vx_net.h"

// Static because the conference factory is a plain function with no fixture to count in; SetUp
// sets it back to 0 for each test.
int ShellWorld::conference_built = 0;

namespace {
// FLTK adds a new widget to the current group, so that is cleared first to keep this window
// top-level. end() then closes the window's own group, or later widgets would land inside it.
Fl_Window* plain(Fl_Color c) {
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  w->box(FL_FLAT_BOX);
  w->color(c);
  w->end();
  return w;
}
Fl_Window* call_factory(void*) { return plain(FL_RED); }
Fl_Window* enbloc_factory(void*) { return plain(FL_GREEN); }
Fl_Window* menu_factory(void*) { return plain(FL_BLUE); }
Fl_Window* idle_factory(void*) { return plain(FL_YELLOW); }
Fl_Window* conference_factory(void*) {
  ++ShellWorld::conference_built;
  return plain(FL_CYAN);
}
}  // namespace

void ShellWorld::SetUp() {
  GuiToolkitTest::SetUp();
  q_simplemsg_init();
  q_confs_init();
  app = q_app_get_handle();
  // The handle outlives a single test, so it is zeroed before its init and no window, timer flag
  // or state of an earlier test remains.
  std::memset(app, 0, sizeof *app);
  q_app_handle_init(app);
  req_fd = q_vxworks_pipe_create(200, Q_CM_IF_MSG_MAX);
  ASSERT_GT(req_fd, 0);
  app->req_fd = req_fd;
  wm_init();
  wm_add_callback(wm_cb);
  wm_show();
  app->call_win = wm_add_app(call_factory);
  app->enbloc_win = wm_add_app(enbloc_factory);
  app->mainmenu_win = wm_add_app(menu_factory);
  app->default_idle_win = wm_add_app(idle_factory);
  conference_built = 0;
  QAppScreens s{};
  s.confer_group_window = conference_factory;
  q_app_register_screens(&s);
  pump();
  // Drops whatever the set-up itself wrote, so a test's first read holds only its own requests.
  requests();
}

// The switch to idle comes first, while the slots' windows and the registered factory still exist;
// only then are the windows deleted.
void ShellWorld::TearDown() {
  // leaving a conference window destroys it; the slots' windows are the test's
  q_app_change_window(app, Q_APP_STATE_IDLE);
  pump();
  for (Fl_Window** w : {&app->call_win, &app->enbloc_win, &app->mainmenu_win, &app->default_idle_win}) {
    delete *w;
    *w = nullptr;
  }
  // Cleared but not deleted, since it may name a window the loop has just freed.
  app->idle_win = nullptr;
  q_app_register_screens(nullptr);
  xol_app_confs_flush(2);
  // GoogleTest runs TearDown even when the assertion on the pipe in SetUp failed, hence the check.
  if (req_fd > 0) q_vxworks_pipe_destroy(req_fd);
  app->req_fd = 0;
  GuiToolkitTest::TearDown();
}

// An unknown name, the empty one included, gives nullptr, which the switch table uses for no
// window in front.
Fl_Window* ShellWorld::window_of(const std::string& slot) {
  if (slot == "call") return app->call_win;
  if (slot == "enbloc") return app->enbloc_win;
  if (slot == "menu") return app->mainmenu_win;
  if (slot == "idle") return app->default_idle_win;
  return nullptr;
}

// Reads one message per round until the zero time-out of select reports nothing waiting, so an
// empty pipe returns an empty vector and does not block the test.
std::vector<ShellWorld::Req> ShellWorld::requests() {
  std::vector<Req> out;
  for (;;) {
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(req_fd, &rd);
    struct timeval zero = {0, 0};
    if (vx::select(req_fd + 1, &rd, nullptr, nullptr, &zero) <= 0) break;
    uint8_t m[Q_CM_IF_MSG_MAX];
    int n = q_vxworks_pipe_receive(req_fd, m, sizeof m);
    if (n < 1) break;
    // Value-initialised, so busy and state stay 0 for any id other than PROG_BUSY or when its
    // decoding fails.
    Req r{};
    r.bytes.assign(m, m + n);
    q_cm_decode_id(m, (size_t)n, &r.id);
    QCmReqProgBusy b;
    if (r.id == Q_KV_CM_REQ_PROG_BUSY && q_cm_decode_req_prog_busy(m, (size_t)n, &b)) {
      r.busy = b.busy;
      r.state = b.window;
    }
    out.push_back(r);
  }
  return out;
}
