// The widget base additions of the telephone's toolkit, one layer over
// FLTK's four bases (stock classes cannot be reopened): Zn_WidgetExt holds
// the added fields and the base event rules (widget type, recorded event
// type, event observer, label offsets, the 16-bit when() with its focus,
// show, hide, key, activation, close and destruction bits), mixed into
// Fl_Widget, Fl_Group, Fl_Window and Fl_Box by the templates below, with the
// group's key hook, soft keys, menu indicator and inactive look, the
// window's self-destruction and flush to the LCD, and the box's owner drawer.
// Code holding a plain Fl_Widget* reaches the additions through zn_ext().
#pragma once
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <cstdint>
#include <type_traits>

// ---- when() bits of the toolkit: the callback runs for the event ----
constexpr uint16_t ZN_WHEN_FOCUS = 0x10;
constexpr uint16_t ZN_WHEN_UNFOCUS = 0x20;
constexpr uint16_t ZN_WHEN_SHOW = 0x40;
constexpr uint16_t ZN_WHEN_HIDE = 0x80;
constexpr uint16_t ZN_WHEN_KEY = 0x100;
constexpr uint16_t ZN_WHEN_KEYS = 0x100 | 0x1000 | 0x2000 | 0x4000 | 0x8000;
constexpr uint16_t ZN_WHEN_ACTIVATE = 0x200;
constexpr uint16_t ZN_WHEN_DEACTIVATE = 0x400;
constexpr uint16_t ZN_WHEN_CLOSE = 0x800;   // closed, and destroyed

// The event type a widget records while it is being destroyed (FLTK has no
// such event; 9 is FLTK's FL_KEYUP).
constexpr int ZN_EVENT_DESTROYED = 0x1000;

// The telephone's keys the groups know.
constexpr int ZN_KEY_LEFT = 0xF800, ZN_KEY_RIGHT = 0xF801, ZN_KEY_UP = 0xF802, ZN_KEY_DOWN = 0xF803;
constexpr int ZN_KEY_ENTER = 0xF806;

// Widget types (widget_type()) of the widget set's classes.
enum {
  ZN_TYPE_BUTTON = 4, ZN_TYPE_AOM_BUTTON = 5, ZN_TYPE_CHECK_BUTTON = 6, ZN_TYPE_CHOICE = 8,
  ZN_TYPE_DOUBLE_BUTTON = 12, ZN_TYPE_LABEL = 14, ZN_TYPE_ANIMATE_PIXMAP = 16, ZN_TYPE_PROGRESS = 17,
  ZN_TYPE_SCHEDULE = 18, ZN_TYPE_SCROLL = 19, ZN_TYPE_SCROLL_BOX = 20, ZN_TYPE_TEXT = 21, ZN_TYPE_TEXT_MODE = 22,
  ZN_TYPE_TEXT_TIME = 23, ZN_TYPE_TIME_COUNTER = 25, ZN_TYPE_TIME_LABEL = 26, ZN_TYPE_TITLE_LABEL = 27,
  ZN_TYPE_WMANAGER = 28, ZN_TYPE_WORLD_TIME = 29,
};

// Label type of a Zn_Pixmap label (FLTK's own image label keeps its number).
constexpr Fl_Labeltype ZN_PIXMAP_LABEL = FL_FREE_LABELTYPE;
class Zn_Pixmap;

typedef void (*Zn_Event_Observer)(Fl_Widget*, int event, void*);

class Zn_WidgetExt {
 public:
  explicit Zn_WidgetExt(Fl_Widget* self);
  virtual ~Zn_WidgetExt();
  Zn_WidgetExt(const Zn_WidgetExt&) = delete;
  Zn_WidgetExt& operator=(const Zn_WidgetExt&) = delete;

  int widget_type() const { return widget_type_; }
  void widget_type(int t) { widget_type_ = t; }
  int event_type() const { return event_type_; }
  void event_type(int e) { event_type_ = e; }
  void add_event_callback(Zn_Event_Observer cb, void* arg) {
    observer_ = cb;
    observer_arg_ = arg;
  }
  // Records the event and tells the observer; the observer's result or 0.
  int do_event_callback(int event);
  int label_user_x() const { return label_x_; }
  void label_user_x(int x) { label_x_ = x; }
  int label_user_y() const { return label_y_; }
  void label_user_y(int y) { label_y_ = y; }
  void label_user_position(int x, int y) {
    label_x_ = x;
    label_y_ = y;
  }
  // The 16-bit when(); its low four bits are also FLTK's own when().
  uint16_t when() const { return when_; }
  void when(uint16_t w);
  // The toolkit's alignment bits of the label (wrap at spaces, wide pitch).
  int zn_align() const { return zn_align_; }
  void zn_align(int bits) { zn_align_ = bits; }
  // Alignment and box; colour and label colour only when both are non-zero.
  void set_attr(int align, Fl_Boxtype box, int colour, int label_colour);
  // Whether the widget can take the focus: active, visible and not opted out.
  bool accepts_focus() const;
  Fl_Widget* self() const { return self_; }

  // The base event rules (what Fl_Widget::handle is in this toolkit).
  int base_handle(int event);
  // Runs the callback with the event recorded.
  void callback_for(int event);

 protected:
  // What the destructor of the mixed-in widget runs before FLTK's.
  void destroying();

 private:
  Fl_Widget* self_;
  int event_type_ = 0;
  int widget_type_ = 0;
  Zn_Event_Observer observer_ = nullptr;
  void* observer_arg_ = nullptr;
  int label_x_ = 0, label_y_ = 0;
  uint16_t when_ = FL_WHEN_RELEASE;
  int zn_align_ = 0;
};

// The additions of any widget, or null for a widget outside the layer.
inline Zn_WidgetExt* zn_ext(Fl_Widget* w) { return w ? dynamic_cast<Zn_WidgetExt*>(w) : nullptr; }
inline int zn_event_type(Fl_Widget* w) {
  Zn_WidgetExt* e = zn_ext(w);
  return e ? e->event_type() : 0;
}
inline int zn_widget_type(Fl_Widget* w) {
  Zn_WidgetExt* e = zn_ext(w);
  return e ? e->widget_type() : 0;
}

// Sets the toolkit's defaults on a new widget (label font 10 size 14,
// label colour 59, colour 7, second colour 49, centred).
void zn_widget_defaults(Fl_Widget* w);

// ---- any widget ----
template <class B>
class Zn_Ext : public B, public Zn_WidgetExt {
 public:
  Zn_Ext(int x, int y, int w, int h, const char* l = nullptr) : B(x, y, w, h, l), Zn_WidgetExt(this) {
    zn_widget_defaults(this);
  }
  ~Zn_Ext() override { destroying(); }
  using Zn_WidgetExt::when;
  int handle(int event) override { return base_handle(event); }
  void draw() override {
    if constexpr (!std::is_abstract_v<B>) {
      int old = zn_label_align_push(zn_align());
      B::draw();
      zn_label_align_pop(old);
    }
  }

 protected:
  static int zn_label_align_push(int bits);
  static void zn_label_align_pop(int old);
};

// ---- groups ----
class Zn_GroupExt {
 public:
  explicit Zn_GroupExt(Fl_Group* self);
  virtual ~Zn_GroupExt() = default;
  void add_window_callback(int (*cb)(Fl_Widget*, void*), void* arg) {
    window_cb_ = cb;
    window_cb_arg_ = arg;
  }
  int (*window_callback())(Fl_Widget*, void*) { return window_cb_; }
  void* window_callback_arg() const { return window_cb_arg_; }
  // The key hook's result, or -1 when none is installed.
  int do_window_callback();
  void focus_change_type(int t) { focus_change_type_ = t; }
  int focus_change_type() const { return focus_change_type_; }
  void menu_ind_enable(int on, Fl_Color colour) {
    menu_ind_ = on;
    menu_ind_colour_ = colour;
  }
  int menu_ind_enable() const { return menu_ind_; }
  void softkey_enable(int on) { softkeys_ = on; }
  int softkey_enable() const { return softkeys_; }
  // Acts on a soft key (0: the current event key); 1 when a widget was acted on.
  int handle_softkey(int key);

  // At most this many children (add and insert refuse more).
  static constexpr int kMaxChildren = 2000;
  bool room_for_child() const;

 protected:
  // The group rules around the stock group's handling (see the .cpp).
  int group_handle(int event, int (*stock)(Fl_Group*, int));
  // After the stock drawing: the menu indicator and the inactive look.
  void group_draw_after();

 private:
  Fl_Group* g_;
  int (*window_cb_)(Fl_Widget*, void*) = nullptr;
  void* window_cb_arg_ = nullptr;
  int focus_change_type_ = 0;
  int menu_ind_ = 0;
  Fl_Color menu_ind_colour_ = FL_WHITE;
  int softkeys_ = 0;
  Fl_Widget* last_focus_ = nullptr;
};

template <class B>
class Zn_ExtGroup : public Zn_Ext<B>, public Zn_GroupExt {
  static_assert(std::is_base_of_v<Fl_Group, B>, "a group addition needs a group");

 public:
  Zn_ExtGroup(int x, int y, int w, int h, const char* l = nullptr) : Zn_Ext<B>(x, y, w, h, l), Zn_GroupExt(this) {}
  int handle(int event) override {
    return group_handle(event, [](Fl_Group* g, int e) { return static_cast<Zn_ExtGroup*>(g)->B::handle(e); });
  }
  void draw() override {
    Zn_Ext<B>::draw();
    group_draw_after();
  }
  void add(Fl_Widget& o) { add(&o); }
  void add(Fl_Widget* o) {
    if (room_for_child_or_report()) B::add(o);
  }
  void insert(Fl_Widget& o, int index) {
    if (room_for_child_or_report()) B::insert(o, index);
  }

 private:
  bool room_for_child_or_report();
};

// ---- windows ----
class Zn_WindowExt {
 public:
  explicit Zn_WindowExt(Fl_Window* self) : win_(self) {}
  virtual ~Zn_WindowExt();
  void auto_destroy(int on) { auto_destroy_ = on; }
  int auto_destroy() const { return auto_destroy_; }
  void auto_destroy_interval(double s) { interval_ = s; }
  double auto_destroy_interval() const { return interval_; }
  void destroy_callback(void (*cb)(void*)) { destroy_cb_ = cb ? cb : default_destroy_callback; }
  void (*destroy_callback())(void*) { return destroy_cb_; }
  void restart_auto_destroy();
  void stop_auto_destroy();
  static void default_destroy_callback(void* window);
  virtual void resize_notify(int, int, int, int) {}

 protected:
  // The window flush: the damaged area drawn under the frame-buffer lock, then
  // one flush to the LCD (none for a window of zero width or height).
  void window_flush(void (*draw)(Fl_Window*));
  // Waits until X has mapped and exposed a newly shown top-level window.
  void wait_shown();
  // The rules of a hide: the timeout goes, the hide callback, and the
  // windows below redraw what it covered.
  void hide_rules(bool run_handle);
  bool hiding_ = false;

 private:
  Fl_Window* win_;
  int auto_destroy_ = 0;
  double interval_ = 5.0;
  void (*destroy_cb_)(void*) = default_destroy_callback;
};

template <class B>
class Zn_ExtWindow : public Zn_ExtGroup<B>, public Zn_WindowExt {
  static_assert(std::is_base_of_v<Fl_Window, B>, "a window addition needs a window");

 public:
  Zn_ExtWindow(int x, int y, int w, int h, const char* l = nullptr)
      : Zn_ExtGroup<B>(x, y, w, h, l), Zn_WindowExt(this) {}
  Zn_ExtWindow(int w, int h, const char* l = nullptr) : Zn_ExtGroup<B>(0, 0, w, h, l), Zn_WindowExt(this) {}
  ~Zn_ExtWindow() override { stop_auto_destroy(); }
  int handle(int event) override {
    if (event == FL_SHOW) restart_auto_destroy();
    if (event == FL_HIDE) {
      if (hiding_) return 1;
      stop_auto_destroy();
    }
    return Zn_ExtGroup<B>::handle(event);
  }
  void show() override {
    bool was = this->shown();
    B::show();
    if (!was && !this->parent()) wait_shown();
  }
  void hide() override {
    if (!this->shown()) return;
    hide_rules(true);
    hiding_ = true;
    B::hide();
    hiding_ = false;
  }
  void flush() override {
    window_flush([](Fl_Window* w) { static_cast<Zn_ExtWindow*>(w)->draw(); });
  }
};

// ---- boxes ----
template <class B>
class Zn_ExtBox : public Zn_Ext<B> {
 public:
  Zn_ExtBox(int x, int y, int w, int h, const char* l = nullptr) : Zn_Ext<B>(x, y, w, h, l) {
    // a box takes the focus only when its owner allows it (visible_focus)
    this->clear_visible_focus();
  }
  void owner_drawer(void (*d)(Fl_Box*)) { drawer_ = d; }
  void draw() override {
    if (drawer_) drawer_(this);
    else default_draw();
  }
  void default_draw() {
    this->draw_box();
    this->draw_label();
  }

 private:
  void (*drawer_)(Fl_Box*) = nullptr;
};

// The four mixed-in bases every class of the system derives from.
typedef Zn_ExtBox<Fl_Box> Zn_Box_Base;
typedef Zn_ExtGroup<Fl_Group> Zn_Group_Base;
typedef Zn_ExtWindow<Fl_Window> Zn_Window_Base;

// ---- template members ----
int zn_label_extra_align_swap(int bits);
bool zn_report_too_many_children(Fl_Group* g);

template <class B>
int Zn_Ext<B>::zn_label_align_push(int bits) {
  return zn_label_extra_align_swap(bits);
}
template <class B>
void Zn_Ext<B>::zn_label_align_pop(int old) {
  zn_label_extra_align_swap(old);
}
template <class B>
bool Zn_ExtGroup<B>::room_for_child_or_report() {
  return room_for_child() || zn_report_too_many_children(this);
}
