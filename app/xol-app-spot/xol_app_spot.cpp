// The spot-news windows (see xol_app_spot.h).
#include "app/xol-app-spot/xol_app_spot.h"

#include <FL/Fl.H>

#include <cstring>

#include "app/xol-app-idle/xol_app_cal_window.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app/xol-app-main/xol_app_cm_ind.h"
#include "app/xol-app-setup.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_spot.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"
#include "target/boot.h"

namespace {
// Copies the count and labels of the PBX's choice record into static buffers under the lock,
// builds one button per entry from them, and posts the 8-byte key of the pressed entry to the
// "spot-call" mailbox. The key is read from the record at the moment of the press, by the index
// the button carries. The static buffers belong to the newest choice window and are emptied when
// that window is destroyed. The contents window keeps no static state. q_app_spot_init has to run
// first, for it hands both factories to the screens that open them.
constexpr int kKey = 8;
constexpr int kLabel = 33;   // 32 bytes and the NUL
enum { kStrTitle = 539 };

int _menu_count = 0;
char g_labels[Q_APP_SPOT_ITEMS][kLabel];
char* _menu_label[Q_APP_SPOT_ITEMS];
Zn_Button* _spot_choice_btn[Q_APP_SPOT_ITEMS];
Fl_Window* g_choice = nullptr;

// Empties the choice state, so that the accessors at the end answer 0 and null instead of pointing
// at deleted buttons.
void forget() {
  for (auto*& b : _spot_choice_btn) b = nullptr;
  g_choice = nullptr;
  _menu_count = 0;
}
const bool g_reset_hook = (sim::add_reset_hook([] { forget(); }), true);

char* title() {
  char* t = const_cast<char*>(_q_strs_get(kStrTitle));
  if (!t) q_assert_text("_title_str");
  return t;
}

// Menu, Escape and Call end leave neither window.
int consume_leaving_keys(Fl_Widget*, void*) {
  switch (Fl::event_key()) {
    case Q_KEY_MENU:
    case Q_KEY_ESCAPE:
    case Q_KEY_CALL_END: return 1;
    default: return 0;
  }
}

class SpotChoiceWindow : public Zn_Pbook_Window<Zn_App_Window> {
 public:
  using Zn_Pbook_Window<Zn_App_Window>::Zn_Pbook_Window;
  ~SpotChoiceWindow() override {
    // A new choice window can be built before the old one is deleted. The old destructor then
    // finds another window in g_choice and must leave the new buttons and count alone.
    if (g_choice == this) forget();
  }
};

// The contents window gives its keys to the scrolling box.
class SpotContentsWindow : public Zn_App_Window {
 public:
  using Zn_App_Window::Zn_App_Window;
  // Focus already on the window or a widget inside it is left as it is; otherwise the box takes
  // it.
  void show() override {
    Zn_App_Window::show();
    Fl_Widget* f = Fl::focus();
    if (!f || !contains(f)) Fl::focus(box ? static_cast<Fl_Widget*>(box) : this);
  }
  Zn_VScroll_Box* box = nullptr;
};

void _q_app_spot_choice_cb(Fl_Widget*, void* index) {
  const int i = (int)(intptr_t)index;
  _QApp* app = q_app_get_handle();
  if (!app->spot_choice || i < 0 || i >= Q_APP_SPOT_ITEMS) return;
  uint8_t key[kKey];
  {
    // The lock covers the copy only and is released before the mailbox is called.
    QAppCmLocked lock(app);
    std::memcpy(key, reinterpret_cast<QCmSpotChoice*>(app->spot_choice)->entry[i].key, kKey);
  }
  q_simplemsg_send_with_name(0, "spot-call", 0, key, kKey);
}

void _q_app_spot_choice_init(_QApp* app) {
  QAppCmLocked lock(app);
  const auto* c = reinterpret_cast<const QCmSpotChoice*>(app->spot_choice);
  // The comparison is made unsigned, before the cast: a count of 25 gives 20, and a huge one gives
  // 20 too instead of a negative int.
  _menu_count = c->count > (uint32_t)Q_APP_SPOT_ITEMS ? Q_APP_SPOT_ITEMS : (int)c->count;
  for (int i = 0; i < _menu_count; ++i) {
    std::memset(g_labels[i], 0, kLabel);
    // At most 32 bytes are copied into the zeroed buffer, so a label of 40 bytes is cut and still
    // ends in NUL.
    std::memcpy(g_labels[i], c->entry[i].label, strnlen(c->entry[i].label, kLabel - 1));
    _menu_label[i] = g_labels[i];
  }
}
}  // namespace

Fl_Window* app_spot_choice_window(void*) {
  _QApp* app = q_app_get_handle();
  if (!app->spot_choice) {
    q_assert_text("app->spot_choice");
    return nullptr;
  }
  _q_app_spot_choice_init(app);
  // Without this the new window would become a child of whatever group is still open.
  Fl_Group::current(nullptr);
  auto* w = new SpotChoiceWindow(title(), 1);
  for (int i = 0; i < _menu_count; ++i) {
    // Rows are 39 pixels apart: entry 0 is at y 49, entry 1 at 88 and entry 19 at 790, which is
    // reached by scrolling.
    auto* b = new Zn_Button(4, 49 + 39 * i, 312, 31, _menu_label[i]);
    b->labelfont(10);
    b->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
    b->callback(_q_app_spot_choice_cb, (void*)(intptr_t)i);
    b->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
    _spot_choice_btn[i] = b;
  }
  w->scroll()->end();
  w->end();
  w->add_window_callback(consume_leaving_keys, nullptr);
  g_choice = w;
  return w;
}

Fl_Window* app_spot_contents_window(void* text) {
  if (!text) q_assert_text("spot_choice");
  Fl_Group::current(nullptr);
  auto* w = new SpotContentsWindow(title(), 0);
  auto* box = new Zn_VScroll_Box(10, 49, 300, 180, static_cast<char*>(text));
  box->color(7);
  box->labelcolor(0);
  box->labelfont(10);
  box->key_enable(1);
  box->end();
  w->box = box;
  w->end();
  w->add_window_callback(consume_leaving_keys, nullptr);
  return w;
}

void q_app_spot_init() {
  QAppIndScreens s{};
  s.spot_choice_window = app_spot_choice_window;
  q_app_cm_ind_register_screens(&s);
  QAppIdleHooks h{};
  h.spot_news_window = app_spot_contents_window;
  q_app_idle_register_hooks(&h);
}

int q_app_spot_choice_count() { return g_choice ? _menu_count : 0; }
Fl_Widget* q_app_spot_choice_button(int i) { return g_choice && i >= 0 && i < _menu_count ? _spot_choice_btn[i] : nullptr; }
