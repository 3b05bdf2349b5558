// The call screens' world (see call_screen_world.h).
#include "call_screen_world.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <filesystem>

#include "app/xol-app-call/xol_app_call.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "vx_net.h"

// Static because record() is a free function without a fixture at hand. SetUp clears it, so
// messages do not carry over between tests.
std::vector<CallScreenWorld::Got> CallScreenWorld::got;

namespace {
int g_asserts = 0;
// The banner of one failed assertion is three lines: its middle one counts.
void count_assert(const char*, int, int, const char* format, ...) {
  // The search is in the format string itself, not in its arguments, so the three printer calls of
  // one failure add 1.
  if (format && std::strstr(format, "FILE = ")) ++g_asserts;
}

Fl_Window* idle_factory(void*) {
  // Without a current group the new window stays top-level; end() then closes it so that widgets
  // created later do not become its children.
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  w->box(FL_FLAT_BOX);
  w->color(FL_YELLOW);
  w->end();
  return w;
}

int32_t record(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  CallScreenWorld::Got g;
  // The data word is the name pointer that listen() registered, so the name must outlive the
  // registration, as a string literal does.
  g.box = reinterpret_cast<const char*>(data);
  g.code = code;
  if (payload && length > 0) g.payload.assign((const uint8_t*)payload, (const uint8_t*)payload + length);
  CallScreenWorld::got.push_back(g);
  return 0;
}
}  // namespace

void CallScreenWorld::SetUp() {
  GuiToolkitTest::SetUp();
  got.clear();
  g_asserts = 0;
  q_assert_set_printer(count_assert);
  // The family must be set before q_app_call_init, since the windows are built for it.
  set_protocol_type(family());
  // the texts of the screens, from the build's string database
  std::error_code ec;
  std::filesystem::copy_file(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", configs_ + "/qstr.bin",
                             std::filesystem::copy_options::overwrite_existing, ec);
  q_strs_init();
  q_simplemsg_init();
  q_confs_init();
  app = q_app_get_handle();
  // Clearing the handle first keeps pointers from an earlier test's fixture out of this one.
  std::memset(app, 0, sizeof *app);
  q_app_handle_init(app);
  req_fd = q_vxworks_pipe_create(200, Q_CM_IF_MSG_MAX);
  ASSERT_GT(req_fd, 0);
  app->req_fd = req_fd;
  app->app_cm_mutex = q_vxworks_mutex_create(1);
  app->soft_menu = &menu_;
  app->program_key = &keys_;
  app->phone_setup = &setup_;
  app->registered = 1;
  wm_init();
  wm_add_callback(wm_cb);
  wm_show();
  idle = app->default_idle_win = wm_add_app(idle_factory);
  q_app_call_init(app);
  ASSERT_NE(app->call_win, nullptr);
  ASSERT_NE(app->enbloc_win, nullptr);
  q_app_change_window(app, Q_APP_STATE_IDLE);
  pump();
  // Requests written during start-up are read and dropped, so a test sees only its own.
  requests();
}

void CallScreenWorld::TearDown() {
  q_app_register_screens(nullptr);
  xol_app_confs_flush(2);
  // TearDown also runs after a fatal failure in SetUp, so the pipe may never have been created.
  if (req_fd > 0) q_vxworks_pipe_destroy(req_fd);
  app->req_fd = 0;
  set_protocol_type(0);
  q_assert_set_printer(nullptr);
  GuiToolkitTest::TearDown();
}

void CallScreenWorld::listen(const char* box) { q_simplemsg_register(box, record, reinterpret_cast<intptr_t>(box)); }

// The array type takes exactly four characters and the terminator: "list" fits, and a three-letter
// code is written "led\0".
int CallScreenWorld::send(const char* box, const char (&code)[5], const void* payload, int length) {
  return q_simplemsg_send_with_name(0, box, Q_SIMPLEMSG_CMD(code[0], code[1], code[2], code[3]),
                                    const_cast<void*>(payload), length);
}

// Entries must fit menu_.data. The list copy stops at the end of menu_.list, while list_count
// still holds the full size.
void CallScreenWorld::soft_menu(const std::vector<QCmMenuEntry>& entries, const std::vector<uint8_t>& list) {
  std::memset(&menu_, 0, sizeof menu_);
  menu_.count = (uint32_t)entries.size();
  for (size_t i = 0; i < entries.size(); ++i) menu_.data[i] = entries[i];
  menu_.list_count = (uint32_t)list.size();
  for (size_t i = 0; i < list.size() && i < sizeof menu_.list; ++i) menu_.list[i] = list[i];
}

std::vector<uint8_t> CallScreenWorld::duration(int32_t mode, uint32_t minutes, uint32_t seconds) {
  QCmIndDuration d;
  d.mode = mode;
  d.minutes = minutes;
  d.seconds = seconds;
  std::vector<uint8_t> out(64);
  // The buffer shrinks to the encoded length, so senders can pass size() as the payload length.
  out.resize(q_cm_encode_ind_duration(d, out.data(), out.size()));
  return out;
}

std::vector<CallScreenWorld::Req> CallScreenWorld::requests() {
  std::vector<Req> out;
  for (;;) {
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(req_fd, &rd);
    struct timeval zero = {0, 0};
    // The zero timeout makes this a poll: the loop ends as soon as the pipe is empty instead of
    // blocking in the receive.
    if (vx::select(req_fd + 1, &rd, nullptr, nullptr, &zero) <= 0) break;
    uint8_t m[Q_CM_IF_MSG_MAX];
    int n = q_vxworks_pipe_receive(req_fd, m, sizeof m);
    if (n < 1) break;
    Req r{};
    r.bytes.assign(m, m + n);
    q_cm_decode_id(m, (size_t)n, &r.id);
    out.push_back(r);
  }
  return out;
}

int CallScreenWorld::asserts_failed() { return g_asserts; }
