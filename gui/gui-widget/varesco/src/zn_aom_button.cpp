// The programmable line key's button (see zn_aom_button.h): the shared
// blink list and cadence, and the two looks (pictures, or plain boxes).
#include "gui/gui-widget/varesco/src/zn_aom_button.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/common-debug/q_assert.h"
#include "common/common-qlib/datatypes/q_list.h"
#include "gui/gui-widget/fltk-ext/zn_boxtypes.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

namespace {
// Draws a line key's bar, lamp, number and label, and blinks the keys that ask for it in step. A
// blinking button enters a shared list of callbacks and arguments; the first entry starts a
// one-shot timer and the last to leave cancels it. Each tick asks the listed buttons to redraw,
// flips the common phase and arms itself again for the length of that phase, taken from the
// cadence. draw() then reads the phase through lit(). List, phase, cadence and pictures are shared
// by all buttons.
struct BlinkRecord {
  void (*cb)(void*);
  void* arg;
};

// The shared pictures of each scheme.
enum { kBtnSelect, kBtnUnselect, kBarSelect, kBarBoth, kBarUnselect, kBarLineBusy, kImages };
const char* const kImageFiles[kImages] = {"12_AOM_btn_select.bmp",  "12_AOM_btn_unselect.bmp",
                                          "12_AOM_bar_select.bmp",  "12_AOM_bar_both.bmp",
                                          "12_AOM_bar_unselect.bmp", "12_AOM_bar_linebusy.bmp"};
constexpr const char* kImageDir = "/configs/images/korvane/app/aom/";
Zn_Pixmap* g_images[2][kImages] = {};
bool g_loaded = false;

int scheme() { return ZnFl::GuiColorScheme() == FL_GUI_COLOR_SCHEME_ORANGE ? 1 : 0; }
}  // namespace

int Zn_AOM_Button::cad_array_[kCadencePairs][2] = {{1, 1}};
int Zn_AOM_Button::cad_num_ = 1;
int Zn_AOM_Button::cad_index_ = 1;
int Zn_AOM_Button::numtimeouts_ = 0;
tagQDlist* Zn_AOM_Button::timeout_lists_ = nullptr;
int Zn_AOM_Button::grp_blink_state_ = 1;

void Zn_AOM_Button::load_images() {
  if (g_loaded) return;
  // Set before loading, so the twelve pictures are created once, by the first button built.
  g_loaded = true;
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < kImages; ++i) {
      std::string path = std::string(kImageDir) + std::to_string(s) + "/" + kImageFiles[i];
      g_images[s][i] = new Zn_Pixmap(const_cast<char*>(path.c_str()));
    }
}

Zn_AOM_Button::Zn_AOM_Button(int x, int y, int w, int h, char* label, int number) : Zn_Button(x, y, w, h, label) {
  widget_type(ZN_TYPE_AOM_BUTTON);
  label_user_x(4);
  Zn_WidgetExt::when(FL_WHEN_RELEASE);
  // key numbers have at most three digits; a larger one is cut, never overflows
  std::snprintf(number_, sizeof number_, "%d", number);
  labelfont(8);
  labelcolor(68);
  static const int kOneToOne[2] = {1, 1};
  // The cadence is class-wide, so building a button sets it back to one second off and one second
  // on, also for keys already blinking; a different cadence has to be set after the buttons are
  // built.
  set_copy_led_cad(kOneToOne, 1);
  load_images();
}

Zn_AOM_Button::~Zn_AOM_Button() {
  // The list holds a raw pointer to this button, which the next tick would use.
  if (registered_) destroy_timeout(this, nullptr);
}

void Zn_AOM_Button::set_copy_led_cad(const int* pairs, int n) {
  if (!pairs) return;
  if (n < 1) n = 1;
  if (n > kCadencePairs) n = kCadencePairs;
  for (int k = 0; k < n; ++k) {
    cad_array_[k][0] = pairs[2 * k];
    cad_array_[k][1] = pairs[2 * k + 1];
  }
  // cad_index_ stays as it is; led_next_interval reduces it modulo cad_num_, so a shorter cadence
  // cannot index past the new pairs.
  cad_num_ = n;
}

void Zn_AOM_Button::set_aom_enble(int v) {
  if (v) set_visible_focus();
  else clear_visible_focus();
  aom_enable_ = v;
}

int Zn_AOM_Button::lit() const {
  // led_state_ has no say while the button is in the blink list.
  if (registered_) return grp_blink_state_ == 1;
  return led_set_ && led_state_;
}

void Zn_AOM_Button::blink_led_enable(int on) {
  blink_enable_ = on;
  if (blink_enable_ && !registered_) {
    create_timeout(this, nullptr);
  } else if (!blink_enable_ && registered_) {
    destroy_timeout(this, nullptr);
    // A key that stops blinking is left steadily lit if led_set_ is on, whatever the phase was.
    led_state_ = 1;
    redraw();
  }
}

void Zn_AOM_Button::redraw_cb(void* self) { static_cast<Zn_AOM_Button*>(self)->redraw(); }

void Zn_AOM_Button::create_timeout(Zn_AOM_Button* b, void*) {
  if (add_timeout(0, redraw_cb, b)) b->registered_ = 1;
}

void Zn_AOM_Button::destroy_timeout(Zn_AOM_Button* b, void*) {
  remove_timeout(redraw_cb, b);
  b->registered_ = 0;
}

int Zn_AOM_Button::add_timeout(double, void (*cb)(void*), void* arg) {
  for (tagQDlist* n = timeout_lists_; n; n = n->next) {
    auto* r = static_cast<BlinkRecord*>(n->data);
    // Callback and argument together identify an entry; a second add returns 0 and changes
    // nothing.
    if (r->cb == cb && r->arg == arg) return 0;
  }
  auto* r = new (std::nothrow) BlinkRecord{cb, arg};
  tagQDlist* head = r ? q_dlist_append(timeout_lists_, r) : nullptr;
  if (!r || !head) {
    q_assert_failed("timeout", __FILE__, __LINE__);
    delete r;
    return 0;
  }
  timeout_lists_ = head;
  if (++numtimeouts_ == 1) ZnFl::add_timeout(led_next_interval(), blink_tick, nullptr);
  return 1;
}

int Zn_AOM_Button::remove_timeout(void (*cb)(void*), void* arg) {
  for (tagQDlist* n = timeout_lists_; n; n = n->next) {
    auto* r = static_cast<BlinkRecord*>(n->data);
    if (r->cb != cb || r->arg != arg) continue;
    timeout_lists_ = q_dlist_remove(timeout_lists_, r);
    delete r;
    if (--numtimeouts_ <= 0) {
      numtimeouts_ = 0;
      ZnFl::remove_timeout(blink_tick, nullptr);
      for (tagQDlist* m = timeout_lists_; m; m = m->next) delete static_cast<BlinkRecord*>(m->data);
      q_dlist_free_all(timeout_lists_);
      timeout_lists_ = nullptr;
    }
    return 1;
  }
  return 0;
}

void Zn_AOM_Button::blink_tick(void*) {
  if (numtimeouts_ <= 0) return;
  for (tagQDlist* n = timeout_lists_; n; n = n->next) {
    auto* r = static_cast<BlinkRecord*>(n->data);
    // A callback must not take its own entry out, because n->next is read after it returns.
    r->cb(r->arg);
  }
  // Flipped before the interval is asked for, so the delay is that of the phase now starting.
  // redraw() only marks the buttons, so they are painted later with the new phase.
  grp_blink_state_ = grp_blink_state_ ? 0 : 1;
  if (numtimeouts_ > 0) ZnFl::add_timeout(led_next_interval(), blink_tick, nullptr);
}

double Zn_AOM_Button::led_next_interval() {
  if (cad_num_ <= 1) return grp_blink_state_ ? cad_array_[0][1] : cad_array_[0][0];
  // Each call in the off phase moves to the next pair, so there must be one call per phase. With
  // pairs {1, 2} and {3, 4} and index 0, going dark gives index 1 and 3 seconds, then 4 lit, then
  // index 0 again for 1 and 2.
  if (!grp_blink_state_) cad_index_ = (cad_index_ + 1) % cad_num_;
  int k = cad_index_ % cad_num_;
  return grp_blink_state_ ? cad_array_[k][1] : cad_array_[k][0];
}

int Zn_AOM_Button::handle(int event) {
  if (event == FL_SHOW && led_set_ && blink_enable_ && !registered_) create_timeout(this, nullptr);
  // A hidden key leaves the list, so the timer does not run on its account; blink_enable_ stays
  // set and FL_SHOW enters it again.
  if (event == FL_HIDE && led_set_ && blink_enable_ && registered_) destroy_timeout(this, nullptr);
  return Zn_Button::handle(event);
}

void Zn_AOM_Button::draw() {
  if (!aom_enable_) return;
  int X = x(), Y = y(), W = w(), H = h();
  dx_ = (short)X, dy_ = (short)Y, dw_ = (short)W, dh_ = (short)H;
  int led_x = X;
  switch (get_round()) {
    case ZN_BUTTON_ROUND_LEFT: box(ZN_LEFT_BORDER_BOX); led_x = X + W - 16; break;
    case ZN_BUTTON_ROUND_RIGHT: box(ZN_RIGHT_BORDER_BOX); led_x = X + 5; break;
    default: box(FL_BORDER_BOX); break;
  }
  bool on = lit();
  bool f = focused();
  // Number 0 stands for a key drawn without its number.
  bool show_number = std::strcmp(number_, "0") != 0;
  fl_font(labelfont(), labelsize());
  if (!noimage_) {
    Zn_Pixmap** img = g_images[scheme()];
    Zn_Pixmap* bar = img[f ? (on ? kBarBoth : kBarSelect) : (on ? kBarLineBusy : kBarUnselect)];
    Zn_Pixmap* lamp = img[on ? kBtnSelect : kBtnUnselect];
    if (bar) bar->draw(X, Y);
    if (lamp) lamp->draw(led_x, Y + 3);
    fl_color(on ? 57 : 68);
    if (show_number) fl_draw(number_, X + 1, Y + 6, 19, 13, FL_ALIGN_CENTER);
    if (label()) fl_draw(label(), X + 25, Y + 5, W - 5, 23, (Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP));
    return;
  }
  fl_draw_box(FL_FLAT_BOX, X, Y, W, H, f ? (on ? 107 : 106) : (on ? 108 : 94));
  if (f) {
    fl_color(0);
    fl_rect(X, Y, W, H);
  }
  fl_color(f ? focus_labelcolor() : 68);
  if (show_number) fl_draw(number_, X + 1, Y + 4, 19, 13, FL_ALIGN_CENTER);
  if (label()) fl_draw(label(), X + 5, Y + 21, W - 5, 20, (Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP));
  fl_color(57);
  fl_rect(X + 1, Y + 1, W - 2, H - 2);
}
