// The on/off display window (see xol-app-setup-sub.h).
#include "app/xol-app-setup-sub.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app/xol-app-setup.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// Shows a scrolling list of check buttons for station features and stores each switch in
// phone_setup. q_app_sub_onoff_window checks the records, has _q_app_onoff_init copy labels and
// values under the lock, and builds the buttons from those copies. A press writes the value
// through feature(), which maps a list position to its integer, and the end of the confirmation
// pop-up sends the record to the PBX. The file-level pointers describe one open window and are
// dropped when that window is destroyed.
constexpr int kName = 17;   // a PBX feature name: 16 bytes and the NUL
enum { kStrSwitched = 31, kStrTitle = 453, kStrFirstFeature = 462 };

Zn_Check_Button* _onoff_msg_btn[Q_APP_ONOFF_MAX];
// Positions 0 to 9 point to string database texts; from 10 on they point into g_names.
char* _onoff_msg_btn_str[Q_APP_ONOFF_MAX];
char g_names[Q_APP_ONOFF_BUILT_IN][kName];
// Values as they were when the window was built; a later press updates phone_setup, not this
// array.
uint8_t val_onoff[Q_APP_ONOFF_MAX];
Zn_Title_Label* _etitle = nullptr;
Zn_Scroll* _escroll = nullptr;
char _etitle_str[50];
int g_count = 0;
Fl_Window* g_window = nullptr;

// Drops the pointers without deleting anything, because the widgets belong to their window.
// _etitle_str keeps its last text.
void forget() {
  for (auto*& b : _onoff_msg_btn) b = nullptr;
  _etitle = nullptr;
  _escroll = nullptr;
  g_window = nullptr;
  g_count = 0;
}
const bool g_reset_hook = (sim::add_reset_hook([] { forget(); }), true);

// The twenty switchable integers of phone_setup, in list order: the ten
// features follow one another and add_onoff directly follows them.
uint32_t* feature(QCmPhoneSetup* s, int position) {
  // Position 3 is the fourth integer counted from auto_hold; position 12 is add_onoff[2]. There is
  // no range check here, so callers must pass 0 to 19.
  return position < Q_APP_ONOFF_BUILT_IN ? &s->auto_hold + position : &s->add_onoff[position - Q_APP_ONOFF_BUILT_IN];
}
// The pointer steps in feature() rely on this layout. A member put between the ten would stop the
// build instead of shifting the switches.
static_assert(offsetof(QCmPhoneSetup, secure_ohva) - offsetof(QCmPhoneSetup, auto_hold) == 9 * sizeof(uint32_t),
              "the ten features follow one another");
static_assert(offsetof(QCmPhoneSetup, add_onoff) - offsetof(QCmPhoneSetup, auto_hold) == 10 * sizeof(uint32_t),
              "the PBX's features follow the ten");

class OnOffWindow : public Zn_Pbook_Window<Zn_App_Window> {
 public:
  using Zn_Pbook_Window<Zn_App_Window>::Zn_Pbook_Window;
  ~OnOffWindow() override {
    // If a newer window has already taken over g_window, its pointers must survive the end of this
    // one.
    if (g_window == this) forget();
  }
};

void _q_app_onoff_change_title(Fl_Widget*, void*) {
  if (!_escroll || !_etitle) return;
  // current_page() counts from 0, so the first of four pages reads "(1/4)". snprintf cuts a long
  // title to the 50-byte buffer.
  std::snprintf(_etitle_str, sizeof _etitle_str, "%s (%d/%d)", _q_strs_get(kStrTitle), _escroll->current_page() + 1,
                _escroll->total_page());
  _etitle->value(_etitle_str);
  _etitle->redraw();
}

void _q_app_onoff_sel_destory(Fl_Widget*, void*) { q_app_cm_req_phone_setup(q_app_get_handle()); }

// The list position travels in the callback argument. The value is stored at once, while the PBX
// request waits for the pop-up's callback.
void _q_app_onoff_btn_cb(Fl_Widget* w, void* arg) {
  const int p = (int)(intptr_t)arg;
  auto* b = static_cast<Zn_Check_Button*>(w);
  _q_app_onoff_phonedb0_set(p, b->value() ? 1 : 0);
  q_dialog_info(_onoff_msg_btn_str[p], const_cast<char*>(_q_strs_get(kStrSwitched)), _q_app_onoff_sel_destory, 1,
                DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
}

int _q_app_onoff_window_cb(Fl_Widget*, void*) { return 0; }
}  // namespace

// Needs phone_setup and onoff_disp to be non-null, which q_app_sub_onoff_window checks first. The
// lock is held until return, so names and values come from one state of the records.
int _q_app_onoff_init() {
  _QApp* app = q_app_get_handle();
  for (int p = 0; p < Q_APP_ONOFF_BUILT_IN; ++p) _onoff_msg_btn_str[p] = const_cast<char*>(_q_strs_get(kStrFirstFeature + p));
  QAppCmLocked lock(app);
  for (int p = 0; p < Q_APP_ONOFF_BUILT_IN; ++p) val_onoff[p] = (uint8_t)(*feature(app->phone_setup, p) & 0xFF);
  int n = 0;
  for (int i = 0; i < Q_APP_ONOFF_BUILT_IN; ++i) {
    // Names lie 17 bytes apart: name 2 starts at byte 34.
    const char* name = reinterpret_cast<const char*>(app->onoff_disp + kName * i);
    if (!name[0]) continue;
    // a name that fills its field is cut within it
    std::memset(g_names[i], 0, kName);
    std::memcpy(g_names[i], name, strnlen(name, kName - 1));
    _onoff_msg_btn_str[Q_APP_ONOFF_BUILT_IN + i] = g_names[i];
    val_onoff[Q_APP_ONOFF_BUILT_IN + i] = (uint8_t)(app->phone_setup->add_onoff[i] & 0xFF);
    ++n;
  }
  return n;
}

// The range is tested before feature() computes an address, since a bad position would point
// outside the twenty integers.
void _q_app_onoff_phonedb0_set(int position, int value) {
  _QApp* app = q_app_get_handle();
  if (position < 0 || position >= Q_APP_ONOFF_MAX) {
    q_assert_text("position < 20");
    return;
  }
  if (!app->phone_setup) return;
  QAppCmLocked lock(app);
  *feature(app->phone_setup, position) = (uint32_t)value;
}

Fl_Window* q_app_sub_onoff_window(void*) {
  _QApp* app = q_app_get_handle();
  if (!app || !app->phone_setup || !app->onoff_disp) {
    q_assert_text("app->phone_setup && app->onoff_disp");
    return nullptr;
  }
  const int n = _q_app_onoff_init();
  // Clears FLTK's current group so that the new window does not become a child of a group still
  // open.
  Fl_Group::current(nullptr);
  std::snprintf(_etitle_str, sizeof _etitle_str, "%s", _q_strs_get(kStrTitle));
  auto* w = new OnOffWindow(_etitle_str, 1);
  w->title()->use_icon_time_label(8, 0);
  _etitle = w->title();
  _escroll = w->scroll();
  g_count = Q_APP_ONOFF_BUILT_IN + n;
  // Rows are 39 pixels apart: position 0 sits at y 49, position 1 at 88. With three PBX names the
  // loop makes 13 buttons.
  for (int p = 0; p < g_count; ++p) {
    auto* b = new Zn_Check_Button(4, 49 + 39 * p, 293, 31, _onoff_msg_btn_str[p]);
    b->type(ZN_TOGGLE_BUTTON);
    b->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
    b->value(val_onoff[p]);
    b->callback(_q_app_onoff_btn_cb, (void*)(intptr_t)p);
    b->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
    _onoff_msg_btn[p] = b;
  }
  _escroll->end();
  w->end();
  w->add_window_callback(_q_app_onoff_window_cb, nullptr);
  _escroll->callback(_q_app_onoff_change_title, nullptr);
  g_window = w;
  // Called by hand once the buttons exist, so the title has its page numbers before the first
  // scroll.
  _q_app_onoff_change_title(nullptr, nullptr);
  return w;
}

// Also null after the window has gone, because forget() sets g_count to 0.
Fl_Widget* q_app_onoff_button(int position) {
  return position >= 0 && position < g_count ? _onoff_msg_btn[position] : nullptr;
}
int q_app_onoff_count() { return g_window ? g_count : 0; }
const char* q_app_onoff_title() { return _etitle_str; }
