// The dialog tests' world (see dialog_world.h).
#include "dialog_world.h"

#include <FL/Fl.H>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"

// These are static because the hooks are plain function pointers with no object to write to. SetUp
// empties them before each test.
std::vector<int> DialogWorld::protect_calls;
std::vector<PlayedMelody> DialogWorld::melodies;
int DialogWorld::wakes = 0;

namespace {
int g_asserts = 0;
// Counted, and named on the test's output for the reader of a failure.
// (a failed check prints three lines: its banner, the place, the banner)
void count_assert(const char* file, int line, int, const char* format, ...) {
  // The test is on the format string, before any formatting. Only one of the three printed lines
  // matches, so a failed check adds one to the count, not three.
  if (!std::strstr(format, "q_assert_failed")) return;
  ++g_asserts;
  std::fprintf(stderr, "failed check at %s:%d\n", file, line);
}

char kAppTitle[] = "Phone book";
char* kRows[] = {(char*)"Search", (char*)"Add entry", (char*)"Groups", (char*)"Speed dial"};

Fl_Window* phone_book(void*) {
  Fl_Group::current(nullptr);
  auto* w = new Zn_App_Window(kAppTitle, 1);
  // The rows are made while the list body is the current group and so become its children. SetUp
  // relies on this when it focuses child 0. Their tops are 49, 88, 127 and 166.
  for (int i = 0; i < 4; ++i) new Zn_Button(4, 49 + 39 * i, 312, 31, kRows[i]);
  w->scroll()->end();
  w->end();
  return w;
}
}  // namespace

void DialogWorld::SetUp() {
  GuiToolkitTest::SetUp();
  g_asserts = 0;
  protect_calls.clear();
  melodies.clear();
  wakes = 0;
  // The counter and the hooks are in place before the manager is built, so whatever building it
  // reports is recorded too.
  q_assert_set_printer(count_assert);
  zn_wm_set_dialog_protect_hook([](int s) { protect_calls.push_back(s); });
  zn_wm_set_wake_hook([] { ++wakes; });
  // The volume double returns 0x11F, more than a byte holds, so a test can see it cut to 0x1F.
  zn_popup_set_sound_hooks([](const char* p, int v, int m) { melodies.push_back({p, v, m}); }, [] { return 0x11F; });
  // the display texts of the seed, in English
  std::ifstream f(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(q_strs_init_from_bytes(bytes.data(), bytes.size()), 0) << "the seed's string database";
  Fl_Group::current(nullptr);
  wm_ = std::make_unique<Zn_Wmanager>(0, 0, 320, 240);
  wm_->end();
  Fl_Window* w = wm_->add_app(phone_book, Zn_Wmanager::ADD_NEW, nullptr);
  app_ = static_cast<Zn_App_Window*>(w);
  wm_->set_focus(w, 0);
  app_->scroll()->child(0)->take_focus();
  pump();
}

void DialogWorld::TearDown() {
  Fl_Group::current(nullptr);
  // Loops over a copy, because remove_dialog changes the manager's list while the loop runs.
  for (Fl_Window* d : std::vector<Fl_Window*>(Zn_Wmanager::get_dialog_list())) {
    Zn_Wmanager::remove_dialog(d);
    delete d;
  }
  // Taken down in reverse order of creation: dialogs, then the application window, then the
  // manager.
  delete app_;
  app_ = nullptr;
  wm_.reset();
  zn_wm_set_dialog_protect_hook(nullptr);
  zn_wm_set_wake_hook(nullptr);
  zn_popup_set_sound_hooks(nullptr, nullptr);
  q_assert_set_printer(nullptr);
  q_strs_power_on_reset();
  GuiToolkitTest::TearDown();
}

void DialogWorld::pump(int rounds) {
  GuiToolkitTest::pump(rounds);
  advance_ms(10);
  let_lcd_run();
}

void DialogWorld::advance_to_ms(uint64_t at) {
  uint64_t now = sim::now_ms();
  // A moment already reached leaves the clock alone; the unsigned subtraction would otherwise wrap
  // to a huge step.
  if (at > now) advance_ms(at - now);
}

void DialogWorld::key(int code, int state) {
  // Only the key-down event is sent, with no release after it.
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)code, (uint32_t)state, 0);
  pump(1);
}

int DialogWorld::asserts() { return g_asserts; }
