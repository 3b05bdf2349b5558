// The widget base additions (see zn_ext.h): the base event rules, the group
// rules (key hook, soft keys, navigation with the telephone's arrows, focus
// entry, menu indicator, inactive look) and the window rules (self-destruction,
// hiding, the flush to the LCD).
// the window record of FLTK (its damage region and expose wait) is internal
#define FL_INTERNALS 1
#include <FL/x.H>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

#include <FL/fl_draw.H>

#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_gdriver.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

extern Fl_Widget* fl_oldfocus;  // FLTK's: the widget that last lost the focus

namespace {
// The point each soft key points at.
struct SoftKey {
  int key, x, y;
};
// Two columns at x 120 and 290, five rows 39 pixels apart. handle_softkey() compares the points
// directly with the children's x() and y().
const SoftKey kSoftKeys[] = {
    {0xF912, 120, 49}, {0xF913, 120, 88}, {0xF914, 120, 127}, {0xF915, 120, 166}, {0xF916, 120, 205},
    {0xFF32, 290, 49}, {0xFF33, 290, 88}, {0xFF34, 290, 127}, {0xFF35, 290, 166}, {0xFF36, 290, 205},
};
// One range spans both blocks of codes and the gap between them. Apart from 0xFF31, a code in the
// gap also goes to handle_softkey(), which finds no entry and returns 0.
constexpr int kSoftKeyFirst = 0xF912, kSoftKeyLast = 0xFF36, kSoftKeyNot = 0xFF31;
constexpr int kRightHandKeys = 0xF917;   // keys below are the left edge's

// The menu indicator's two images, one a colour scheme, loaded by the first group.
Zn_Pixmap* g_menu_indicator[2] = {nullptr, nullptr};

int arrow_to_fltk(int key) {
  switch (key) {
    case ZN_KEY_LEFT: return FL_Left;
    case ZN_KEY_RIGHT: return FL_Right;
    case ZN_KEY_UP: return FL_Up;
    case ZN_KEY_DOWN: return FL_Down;
    default: return 0;
  }
}

// Does not look at visible(), so handle_softkey() has to check that for itself.
bool takes_focus(Fl_Widget* w) {
  Zn_WidgetExt* e = zn_ext(w);
  return e ? e->accepts_focus() : (w->visible_focus() && w->active_r());
}

// a keyboard event to one widget with the key replaced
int send_key(Fl_Widget* w, int key) {
  // Handlers read the key through Fl::event_key(), so it is swapped for the call and put back for
  // whoever handles the event next.
  int saved = Fl::e_keysym;
  Fl::e_keysym = key;
  int r = w->handle(FL_KEYBOARD);
  Fl::e_keysym = saved;
  return r;
}
}  // namespace

// ---------------------------------------------------------------- widgets
void zn_widget_defaults(Fl_Widget* w) {
  w->labelfont(10);
  w->labelsize(14);
  w->labelcolor(59);
  w->color(FL_WHITE);
  w->color2(49);
  w->align(FL_ALIGN_CENTER);
  w->when(FL_WHEN_RELEASE);
}

Zn_WidgetExt::Zn_WidgetExt(Fl_Widget* self) : self_(self) {}
Zn_WidgetExt::~Zn_WidgetExt() = default;

// The full value stays in when_ and FLTK gets the low four bits: 0x106 is kept whole here while
// FLTK sees 0x06.
void Zn_WidgetExt::when(uint16_t w) {
  when_ = w;
  self_->when((uchar)(w & 0x0F));
}

// The observer returns nothing, so the result is 0 with or without one.
int Zn_WidgetExt::do_event_callback(int event) {
  event_type_ = event;
  return observer_ ? (observer_(self_, event, observer_arg_), 0) : 0;
}

void Zn_WidgetExt::set_attr(int align, Fl_Boxtype box, int colour, int label_colour) {
  self_->align((Fl_Align)align);
  self_->box(box);
  if (colour && label_colour) {
    self_->color((Fl_Color)colour);
    self_->labelcolor((Fl_Color)label_colour);
  }
}

bool Zn_WidgetExt::accepts_focus() const { return self_->visible_focus() && self_->active_r(); }

void Zn_WidgetExt::callback_for(int event) {
  event_type_ = event;
  self_->do_callback();
}

// The result tells the caller whether the event was taken. Focus events give 1 whenever the widget
// accepts focus, callback or not; a key gives 0 even after its callback, so it can travel on; the
// events mapped to a bit below give 1 only if that bit is set in when_ and the callback ran.
int Zn_WidgetExt::base_handle(int event) {
  event_type_ = event;
  switch (event) {
    case FL_FOCUS:
      if (!accepts_focus()) return 0;
      if (when_ & ZN_WHEN_FOCUS) callback_for(event);
      return 1;
    case FL_UNFOCUS:
      if (!accepts_focus()) return 0;
      if (when_ & ZN_WHEN_UNFOCUS) callback_for(event);
      return 1;
    case FL_KEYBOARD:
      if (when_ & ZN_WHEN_KEYS) callback_for(event);
      return 0;
    default: break;
  }
  uint16_t bit = 0;
  switch (event) {
    case FL_SHOW: bit = ZN_WHEN_SHOW; break;
    case FL_HIDE: bit = ZN_WHEN_HIDE; break;
    case FL_ACTIVATE: bit = ZN_WHEN_ACTIVATE; break;
    case FL_DEACTIVATE: bit = ZN_WHEN_DEACTIVATE; break;
    case FL_CLOSE: bit = ZN_WHEN_CLOSE; break;
    default: break;
  }
  if (!bit || !(when_ & bit)) return 0;
  callback_for(event);
  return 1;
}

// Runs from ~Zn_Ext(), when the FLTK base is still alive but the members of classes derived from
// Zn_Ext are already gone. A callback run from here must not rely on them.
void Zn_WidgetExt::destroying() {
  if (self_->labeltype() == ZN_PIXMAP_LABEL) {
    // A ZN_PIXMAP_LABEL label is really a Zn_Pixmap pointer that the widget owns, so one pixmap
    // must not serve two widgets. The label is cleared straight after, before the callback or
    // FLTK's destructor can see the freed pointer.
    delete reinterpret_cast<Zn_Pixmap*>(const_cast<char*>(self_->label()));
    self_->label(FL_NORMAL_LABEL, nullptr);
  }
  if (when_ & ZN_WHEN_CLOSE) callback_for(ZN_EVENT_DESTROYED);
}

int zn_label_extra_align_swap(int bits) {
  // Handing back the old bits lets Zn_Ext::draw() restore them, so a child drawn inside a group
  // does not leave its own bits behind.
  int old = zn_label_extra_align();
  zn_label_extra_align(bits);
  return old;
}

// ---------------------------------------------------------------- groups
Zn_GroupExt::Zn_GroupExt(Fl_Group* self) : g_(self) {
  // Both images are loaded together, so testing the first slot covers the pair. They are shared by
  // all groups and not freed with any of them.
  if (!g_menu_indicator[0]) {
    g_menu_indicator[0] = new Zn_Pixmap((char*)"/configs/images/gui/gui-widget/varesco/0/00_btn_menu_modify.bmp");
    g_menu_indicator[1] = new Zn_Pixmap((char*)"/configs/images/gui/gui-widget/varesco/1/00_btn_menu_modify.bmp");
  }
}

// Asked before the child is added: with 1999 children one more fits, with 2000 it is refused.
bool Zn_GroupExt::room_for_child() const { return g_->children() < kMaxChildren; }

bool zn_report_too_many_children(Fl_Group*) {
  q_assert_text("children() < 2000");
  return false;
}

// group_handle() tests the hook pointer itself instead of calling this, because there the -1 for
// no hook would count as a consumed key.
int Zn_GroupExt::do_window_callback() { return window_cb_ ? window_cb_(g_, window_cb_arg_) : -1; }

// Turns the key into its point, looks for the first focusable child covering that point and acts
// on it. Key 0xF913 gives (120, 88); a child at 10,75 sized 220 by 39 has dx 110 and dy 13, so it
// is hit.
int Zn_GroupExt::handle_softkey(int key) {
  if (!key) key = Fl::event_key();
  const SoftKey* sk = nullptr;
  for (const SoftKey& s : kSoftKeys)
    if (s.key == key) sk = &s;
  if (!sk) return 0;
  Fl_Widget* hit = nullptr;
  for (int i = 0; i < g_->children(); ++i) {
    Fl_Widget* c = g_->child(i);
    // Children that cannot take the focus are passed over, so a plain box covering the point does
    // not hide a button.
    if (!takes_focus(c)) continue;
    int dx = sk->x - c->x(), dy = sk->y - c->y();
    if (dx >= 0 && dx < c->w() && dy >= 0 && dy < c->h()) {
      hit = c;
      break;
    }
  }
  if (!hit) return 0;
  // A match that is hidden, or whose top-left corner lies outside the group, is turned down and
  // the key counts as unhandled.
  if (!hit->visible() || hit->x() < g_->x() || hit->x() >= g_->x() + g_->w() || hit->y() < g_->y() ||
      hit->y() >= g_->y() + g_->h())
    return 0;
  int type = zn_widget_type(hit);
  if (Fl::focus() == hit) {
    if (type == ZN_TYPE_CHECK_BUTTON) send_key(hit, ZN_KEY_ENTER);
    // the chooser steps back for the left edge, forward for the right
    else if (type == ZN_TYPE_CHOICE) send_key(hit, key < kRightHandKeys ? ZN_KEY_LEFT : ZN_KEY_RIGHT);
    else hit->do_callback();
  } else {
    // A chooser that did not yet have the focus is not stepped by this press; it gets the focus
    // and its callback runs.
    hit->take_focus();
    if (type == ZN_TYPE_CHECK_BUTTON) send_key(hit, ZN_KEY_ENTER);
    else hit->do_callback();
  }
  return 1;
}

// Keys pass through a fixed order: the window hook, the soft keys, arrow navigation, then the
// group's own key callback. The stock argument calls the FLTK class's handle() directly, which
// keeps this from calling itself again.
int Zn_GroupExt::group_handle(int event, int (*stock)(Fl_Group*, int)) {
  Zn_WidgetExt* me = zn_ext(g_);
  me->event_type(event);
  switch (event) {
    case FL_KEYBOARD: {
      if (window_cb_ && window_cb_(g_, window_cb_arg_)) return 1;
      int key = Fl::event_key();
      if (softkeys_ && key >= kSoftKeyFirst && key <= kSoftKeyLast && key != kSoftKeyNot)
        return handle_softkey(0);
      int r = 0;
      // FLTK's navigation knows only its own arrow codes, so the telephone's are translated for
      // this call. Other keys do not reach the stock handler.
      if (int mapped = arrow_to_fltk(key)) {
        int saved = Fl::e_keysym;
        Fl::e_keysym = mapped;
        r = stock(g_, FL_KEYBOARD);
        Fl::e_keysym = saved;
      }
      // base_handle() returns 0 for keys, but a group that asks for them consumes the key,
      // whatever the navigation returned.
      if (me->when() & ZN_WHEN_KEY) {
        me->base_handle(FL_KEYBOARD);
        return 1;
      }
      return r;
    }
    case FL_FOCUS: {
      me->base_handle(FL_FOCUS);
      int key = Fl::event_key();
      int n = g_->children();
      // The arrow that led here picks the end to enter from: right or down tries the children from
      // the first, left or up from the last.
      if (key == ZN_KEY_RIGHT || key == ZN_KEY_DOWN || key == FL_Right || key == FL_Down) {
        for (int i = 0; i < n; ++i)
          if (g_->child(i)->take_focus()) return 1;
        return 0;
      }
      if (key == ZN_KEY_LEFT || key == ZN_KEY_UP || key == FL_Left || key == FL_Up) {
        for (int i = n - 1; i >= 0; --i)
          if (g_->child(i)->take_focus()) return 1;
        return 0;
      }
      // find() compares pointers only and returns the child count when there is no match, so a
      // remembered child that has since been removed is not dereferenced. Keep this test first.
      if (last_focus_ && g_->find(last_focus_) < n && last_focus_->take_focus()) return 1;
      for (int i = 0; i < n; ++i)
        if (g_->child(i)->take_focus()) return 1;
      return 0;
    }
    case FL_UNFOCUS:
      me->base_handle(FL_UNFOCUS);
      // Remembers the direct child that holds the old focus, even when the focus was deeper inside
      // it, for the next FL_FOCUS without an arrow key.
      for (int i = 0; i < g_->children(); ++i)
        if (fl_oldfocus && g_->child(i)->contains(fl_oldfocus)) last_focus_ = g_->child(i);
      return 0;
    case FL_ACTIVATE:
    case FL_DEACTIVATE:
      // A child that is itself switched off stays inactive either way, so it is not told.
      for (int i = 0; i < g_->children(); ++i)
        if (g_->child(i)->active()) g_->child(i)->handle(event);
      return me->base_handle(event);
    case FL_SHOW:
    case FL_HIDE:
      for (int i = 0; i < g_->children(); ++i)
        if (g_->child(i)->visible()) g_->child(i)->handle(event);
      return me->base_handle(event);
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_ENTER:
    case FL_LEAVE:
    case FL_MOVE:
    case FL_SHORTCUT:
      return stock(g_, event);
    default:
      return me->base_handle(event);
  }
}

void Zn_GroupExt::group_draw_after() {
  if (menu_ind_) {
    Zn_Pixmap* img = g_menu_indicator[ZnFl::GuiColorScheme() == FL_GUI_COLOR_SCHEME_ORANGE ? 1 : 0];
    if (img) img->draw(258, 223);
    char text[8];
    const char* s = _q_strs_get(19);
    // strncpy() adds no terminator when the text fills the space, so at most seven bytes are
    // copied and the last is set to zero.
    std::strncpy(text, s ? s : "", sizeof text - 1);
    text[sizeof text - 1] = 0;
    fl_font(8, 0);
    fl_color(fl_rgb_color(251, 251, 251));
    zn_draw_text(text, 273, 224, 40, 15, FL_ALIGN_LEFT);
  }
  if (!g_->active_r()) {
    // Whitens the pixels where x + y is even: with the group at x 10, row 5 starts at 11. Counting
    // from the coordinates rather than the group's corner makes nested inactive groups hit the
    // same pixels.
    fl_color(FL_WHITE);
    for (int y = g_->y(); y < g_->y() + g_->h(); ++y)
      for (int x = g_->x() + ((g_->x() + y) & 1); x < g_->x() + g_->w(); x += 2) fl_point(x, y);
  }
}

// ---------------------------------------------------------------- windows
Zn_WindowExt::~Zn_WindowExt() { ZnFl::remove_timeout(destroy_cb_, win_); }

// The timeout is registered under destroy_cb_ and win_, and stop_auto_destroy() removes it by the
// same pair, so the callback should not change while it is pending.
void Zn_WindowExt::restart_auto_destroy() {
  if (auto_destroy_) ZnFl::add_timeout(interval_, destroy_cb_, win_);
}

void Zn_WindowExt::stop_auto_destroy() {
  if (auto_destroy_) ZnFl::remove_timeout(destroy_cb_, win_);
}

// The pointer was stored as a plain Fl_Window*, so it must be cast back to exactly that type; the
// virtual destructor then destroys the full object.
void Zn_WindowExt::default_destroy_callback(void* window) { delete static_cast<Fl_Window*>(window); }

void Zn_WindowExt::window_flush(void (*draw)(Fl_Window*)) {
  {
    LcdFbLock lock;
    win_->make_current();
    Fl_X* x = Fl_X::i(win_);
    GdRect area{};
    bool have = false;
    // Takes over FLTK's damage region and clears it so the same damage is not drawn twice.
    // Separate patches merge into one bounding box: 10 by 10 areas at 0,0 and 50,50 become 60 by
    // 60 at 0,0. Without a region, no area is passed on.
    if (x && x->region) {
      XRectangle r;
      XClipBox(x->region, &r);
      XDestroyRegion(x->region);
      x->region = nullptr;
      area = {r.x, r.y, r.width, r.height};
      have = true;
    }
    zn_graphics_driver().begin_window(win_, have ? &area : nullptr);
    draw(win_);
    zn_graphics_driver().end_window();
  }
  // posted after the lock is let go: a full queue must not hold the copy off
  if (win_->w() > 0 && win_->h() > 0) flush_lcd();
}

void Zn_WindowExt::wait_shown() {
  if (!fl_display) return;
  // Each round lets the X server catch up and FLTK read its events, which clears wait_for_expose.
  // The limit keeps a window that is never exposed from blocking the task for good.
  for (int i = 0; i < 1000; ++i) {
    Fl_X* x = Fl_X::i(win_);
    if (!x || !x->wait_for_expose) break;
    XSync(fl_display, False);
    Fl::check();
  }
}

void Zn_WindowExt::hide_rules(bool run_handle) {
  // Must run before hide() sets hiding_: this call does the real FL_HIDE work, and the one FLTK
  // sends from its own hide() is then swallowed.
  if (run_handle) win_->handle(FL_HIDE);
  // what this window covered is drawn again by the windows below
  for (Fl_Window* o = Fl::first_window(); o; o = Fl::next_window(o)) {
    // Child windows are skipped because their x() and y() are relative to the parent and cannot be
    // compared with screen positions.
    if (o == win_ || o->parent()) continue;
    int x1 = std::max(o->x(), win_->x()), y1 = std::max(o->y(), win_->y());
    int x2 = std::min(o->x() + o->w(), win_->x() + win_->w()), y2 = std::min(o->y() + o->h(), win_->y() + win_->h());
    // Damage is given in the other window's own coordinates. Hiding a 200 by 100 window at 200,100
    // over a 320 by 240 one at 0,0 damages 120 by 100 pixels at 200,100; windows that merely touch
    // get none.
    if (x2 > x1 && y2 > y1) o->damage(FL_DAMAGE_ALL, x1 - o->x(), y1 - o->y(), x2 - x1, y2 - y1);
  }
}
