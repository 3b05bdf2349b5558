// The widget base additions: keys injected through the graphics server to
// the focus widget, the base event rules and when() bits, the group's key
// hook, soft keys, navigation, menu indicator and inactive look, a group's
// size limit, and windows that destroy themselves on the target's clock.
#include "support/gui_world.h"

#include <FL/Fl.H>

#include <memory>
#include <string>
#include <vector>

#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "sim/sim.h"

namespace {

// A widget that takes the focus and remembers the keys and events it saw.
class Probe : public Zn_Ext<Fl_Widget> {
 public:
  Probe(int x, int y, int w, int h) : Zn_Ext<Fl_Widget>(x, y, w, h) {}
  void draw() override {}
  int handle(int e) override {
    int r = Zn_Ext<Fl_Widget>::handle(e);
    if (e == FL_KEYBOARD) {
      keys.push_back(Fl::event_key());
      states.push_back(ZnFl::event_key_status());
    }
    return r;
  }
  std::vector<int> keys, states;
};

// Every callback of a widget, as the event type it recorded.
struct CallbackLog {
  std::vector<int> events;
  static void cb(Fl_Widget* w, void* self) { static_cast<CallbackLog*>(self)->events.push_back(zn_event_type(w)); }
};

class WidgetExt : public GuiToolkitTest {
 protected:
  void SetUp() override {
    GuiToolkitTest::SetUp();
    win_ = std::make_unique<Zn_Window_Base>(0, 0, 320, 240);
  }
  void TearDown() override {
    win_->end();
    win_.reset();
    GuiToolkitTest::TearDown();
  }
  void show() {
    win_->end();
    win_->show();
    pump();
  }
  static void key(int code, int state = 0) {
    GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)code, (uint32_t)state, 0);
    pump(1);
  }
  std::unique_ptr<Zn_Window_Base> win_;
};

TEST_F(WidgetExt, InjectedKeyReachesTheFocusWidgetWithItsState) {
  auto* a = new Probe(10, 10, 50, 20);
  show();
  ASSERT_TRUE(a->take_focus());
  key(0xF806, 3);
  ASSERT_EQ(a->keys.size(), 1u);
  EXPECT_EQ(a->keys[0], 0xF806);
  EXPECT_EQ(a->states[0], 3);
  key('5', 4);
  EXPECT_EQ(a->keys.back(), '5');
  EXPECT_EQ(a->states.back(), 4);
}

TEST_F(WidgetExt, ArrowKeysMoveTheFocusAsFltkDoes) {
  auto* a = new Probe(10, 10, 50, 20);
  auto* b = new Probe(10, 40, 50, 20);
  auto* c = new Probe(10, 70, 50, 20);
  show();
  ASSERT_TRUE(a->take_focus());
  key(ZN_KEY_DOWN);
  EXPECT_EQ(Fl::focus(), b);
  key(ZN_KEY_DOWN);
  EXPECT_EQ(Fl::focus(), c);
  key(ZN_KEY_UP);
  EXPECT_EQ(Fl::focus(), b);
  // the key itself reached the focused widget first
  EXPECT_EQ(a->keys, std::vector<int>{ZN_KEY_DOWN});
}

TEST_F(WidgetExt, KeyHookTakesTheKeyBeforeSoftKeysAndNavigation) {
  auto* a = new Probe(10, 10, 50, 20);
  auto* b = new Probe(10, 40, 50, 20);
  (void)b;
  show();
  a->take_focus();
  static int hooked = 0;
  hooked = 0;
  win_->add_window_callback([](Fl_Widget*, void*) { return ++hooked, 1; }, nullptr);
  key(ZN_KEY_DOWN);
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(Fl::focus(), a);
  win_->add_window_callback(nullptr, nullptr);
  EXPECT_EQ(win_->do_window_callback(), -1);
}

TEST_F(WidgetExt, GroupWithTheKeyBitConsumesEveryKeyAndSeesIt) {
  auto* a = new Probe(10, 10, 50, 20);
  CallbackLog log;
  win_->callback(CallbackLog::cb, &log);
  win_->when(ZN_WHEN_KEY);
  show();
  a->take_focus();
  key(ZN_KEY_LEFT);   // navigation moves nothing here
  EXPECT_EQ(log.events, std::vector<int>{FL_KEYBOARD});
  EXPECT_EQ(Fl::focus(), a);
}

struct WhenCase {
  const char* name;
  uint16_t bit;
  int event;
};
const WhenCase kWhen[] = {
    {"focus", ZN_WHEN_FOCUS, FL_FOCUS},        {"unfocus", ZN_WHEN_UNFOCUS, FL_UNFOCUS},
    {"show", ZN_WHEN_SHOW, FL_SHOW},           {"hide", ZN_WHEN_HIDE, FL_HIDE},
    {"key", ZN_WHEN_KEY, FL_KEYBOARD},         {"key 0x1000", 0x1000, FL_KEYBOARD},
    {"key 0x8000", 0x8000, FL_KEYBOARD},       {"activate", ZN_WHEN_ACTIVATE, FL_ACTIVATE},
    {"deactivate", ZN_WHEN_DEACTIVATE, FL_DEACTIVATE}, {"close", ZN_WHEN_CLOSE, FL_CLOSE},
};

TEST_F(WidgetExt, EachWhenBitRunsTheCallbackForItsEvent) {
  for (const WhenCase& c : kWhen) {
    SCOPED_TRACE(c.name);
    CallbackLog log;   // outlives the widget: the close bit calls back at destruction
    Probe p(0, 0, 10, 10);
    p.callback(CallbackLog::cb, &log);
    // without the bit, nothing
    p.when(0);
    p.handle(c.event);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(p.event_type(), c.event);
    p.when(c.bit);
    int r = p.handle(c.event);
    EXPECT_EQ(log.events, std::vector<int>{c.event});
    EXPECT_EQ(r, c.event == FL_KEYBOARD ? 0 : 1) << "a key is never consumed by the base";
    // other events do not run it
    log.events.clear();
    p.handle(c.event == FL_PUSH ? FL_MOVE : FL_PUSH);
    EXPECT_TRUE(log.events.empty());
  }
}

TEST_F(WidgetExt, FocusIsRefusedByAWidgetThatDoesNotTakeIt) {
  Probe p(0, 0, 10, 10);
  CallbackLog log;
  p.callback(CallbackLog::cb, &log);
  p.when(ZN_WHEN_FOCUS);
  p.deactivate();
  EXPECT_EQ(p.handle(FL_FOCUS), 0);
  EXPECT_TRUE(log.events.empty());
  Zn_Box_Base box(0, 0, 10, 10);
  EXPECT_FALSE(box.accepts_focus()) << "a box takes the focus only when its owner allows it";
}

TEST_F(WidgetExt, DestructionTellsTheOwner) {
  CallbackLog log;
  {
    Probe p(0, 0, 10, 10);
    p.callback(CallbackLog::cb, &log);
    p.when(ZN_WHEN_CLOSE);
  }
  EXPECT_EQ(log.events, std::vector<int>{ZN_EVENT_DESTROYED});
}

TEST_F(WidgetExt, EventObserverSeesEveryEventItIsGiven) {
  Probe p(0, 0, 10, 10);
  static std::vector<int> seen;
  seen.clear();
  p.add_event_callback([](Fl_Widget*, int e, void* arg) { seen.push_back(e * (arg ? 1 : -1)); }, &p);
  EXPECT_EQ(p.do_event_callback(FL_PUSH), 0);
  p.do_event_callback(FL_RELEASE);
  EXPECT_EQ(seen, (std::vector<int>{FL_PUSH, FL_RELEASE}));
  EXPECT_EQ(p.event_type(), FL_RELEASE);
}

TEST_F(WidgetExt, DefaultsAndTypes) {
  Probe p(0, 0, 10, 10);
  EXPECT_EQ(p.labelfont(), 10);
  EXPECT_EQ(p.labelsize(), 14);
  EXPECT_EQ(p.labelcolor(), 59u);
  EXPECT_EQ(p.color(), FL_WHITE);
  EXPECT_EQ(p.color2(), 49u);
  EXPECT_EQ(p.when(), FL_WHEN_RELEASE);
  EXPECT_EQ(p.align(), FL_ALIGN_CENTER);
  // the bases set no type; a class sets its own
  Zn_Group_Base g(0, 0, 10, 10);
  g.end();
  EXPECT_EQ(g.widget_type(), 0);
  EXPECT_EQ(win_->widget_type(), 0);
  Zn_Box_Base b(0, 0, 10, 10);
  EXPECT_EQ(b.widget_type(), 0);
  p.widget_type(ZN_TYPE_CHECK_BUTTON);
  Fl_Widget* plain = &p;
  EXPECT_EQ(zn_widget_type(plain), ZN_TYPE_CHECK_BUTTON);
  EXPECT_EQ(zn_ext(nullptr), nullptr);
  p.set_attr(FL_ALIGN_LEFT, FL_FLAT_BOX, 0, 73);   // colours only with both
  EXPECT_EQ(p.color(), FL_WHITE);
  p.set_attr(FL_ALIGN_LEFT, FL_FLAT_BOX, 73, 57);
  EXPECT_EQ(p.color(), 73u);
  EXPECT_EQ(p.labelcolor(), 57u);
  p.label_user_position(3, 4);
  EXPECT_EQ(p.label_user_x() * 10 + p.label_user_y(), 34);
}

// A check button and a chooser as soft keys see them.
class SoftTarget : public Probe {
 public:
  SoftTarget(int x, int y, int w, int h, int type) : Probe(x, y, w, h) { widget_type(type); }
};

TEST_F(WidgetExt, SoftKeysActOnTheWidgetTheyPointAt) {
  auto* plain = new SoftTarget(100, 40, 60, 30, 0);     // L2 points at (120, 49)
  auto* check = new SoftTarget(100, 80, 60, 30, ZN_TYPE_CHECK_BUTTON);   // L3 (120, 88)
  auto* choice = new SoftTarget(270, 120, 40, 30, ZN_TYPE_CHOICE);      // R4 (290, 127)
  auto* left = new SoftTarget(100, 120, 60, 30, ZN_TYPE_CHOICE);        // L4 (120, 127)
  CallbackLog log;
  plain->callback(CallbackLog::cb, &log);
  win_->softkey_enable(1);
  show();
  check->take_focus();
  key(0xF912);   // not focused: takes the focus and runs its callback
  EXPECT_EQ(Fl::focus(), plain);
  EXPECT_EQ(log.events.size(), 1u);
  key(0xF912);   // focused: the callback again
  EXPECT_EQ(log.events.size(), 2u);
  key(0xF913);   // the check button gets the focus and an Enter
  EXPECT_EQ(Fl::focus(), check);
  EXPECT_EQ(check->keys.back(), ZN_KEY_ENTER);
  key(0xFF34);   // the chooser steps forward for a right-hand key
  key(0xFF34);
  EXPECT_EQ(choice->keys.back(), ZN_KEY_RIGHT);
  EXPECT_EQ(Fl::focus(), choice);
  left->take_focus();
  key(0xF914);   // and back for a left-hand one, keeping the focus
  EXPECT_EQ(left->keys.back(), ZN_KEY_LEFT);
  EXPECT_EQ(Fl::focus(), left);
}

TEST_F(WidgetExt, KeysOutsideTheSoftKeyRangeNavigate) {
  auto* a = new Probe(100, 40, 60, 30);
  auto* b = new Probe(100, 80, 60, 30);
  win_->softkey_enable(1);
  show();
  a->take_focus();
  int handled = win_->handle_softkey(0xFF31);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(win_->handle_softkey(0xF915), 0) << "no widget at its point";
  EXPECT_EQ(Fl::focus(), a);
  key(0xFF31);   // not a soft key: it reaches the focus and is left to navigation
  EXPECT_EQ(a->keys.back(), 0xFF31);
  key(ZN_KEY_DOWN);
  EXPECT_EQ(Fl::focus(), b);
}

TEST_F(WidgetExt, GroupHoldsAtMostItsChildren) {
  Zn_Group_Base g(0, 0, 320, 240);
  g.end();
  for (int i = 0; i < Zn_GroupExt::kMaxChildren; ++i) g.add(new Probe(0, 0, 1, 1));
  EXPECT_EQ(g.children(), 2000);
  sim::ConsoleCapture cap;
  Probe* extra = new Probe(0, 0, 1, 1);
  g.add(extra);
  g.insert(*extra, 0);
  EXPECT_EQ(g.children(), 2000);
  EXPECT_NE(cap.text().find("q_assert_failed"), std::string::npos) << "the refusal is reported";
  EXPECT_EQ(g.find(extra), g.children());
  delete extra;
}

TEST_F(WidgetExt, InactiveGroupIsCheckeredAndTheIndicatorStaysUnder) {
  auto* g = new Zn_Group_Base(0, 0, 320, 240);
  g->box(FL_FLAT_BOX);
  g->color(74);
  g->menu_ind_enable(1, FL_BLACK);
  g->end();
  show();
  // the indicator: its image at (258, 223) in its own size
  // its face: the scheme's blue, darkened under its light text
  EXPECT_EQ(drawn(270, 230, 1, 1)[0], 0x2D78B2u);
  g->deactivate();
  pump();
  // white where x and y are both even or both odd; FLTK's inactive box colour between
  uint32_t between = drawn(1, 0, 1, 1)[0];
  EXPECT_EQ(drawn(0, 0, 1, 1)[0], 0xFFFFFFu);
  EXPECT_EQ(drawn(1, 1, 1, 1)[0], 0xFFFFFFu);
  EXPECT_NE(between, 0xFFFFFFu);
  EXPECT_EQ(drawn(0, 1, 1, 1)[0], between);
  EXPECT_EQ(drawn(270, 230, 2, 1), (std::vector<uint32_t>{0xFFFFFFu, 0x2D78B2u}));
}

TEST_F(WidgetExt, WindowDestroysItselfAfterItsIntervalOnTheClock) {
  static bool gone;
  gone = false;
  win_->end();   // the pop-up is a window of its own
  struct Gone {
    static void cb(void* w) {
      gone = true;
      delete static_cast<Zn_Window_Base*>(w);
    }
  };
  auto* pop = new Zn_Window_Base(40, 40, 100, 60);
  pop->end();
  pop->auto_destroy(1);
  pop->auto_destroy_interval(3.0);
  pop->destroy_callback(Gone::cb);
  pop->show();
  pump();
  EXPECT_EQ(ZnFl::timeout_count(), 1);
  advance_ms(2999);
  pump();
  EXPECT_FALSE(gone);
  advance_ms(1);
  pump();
  EXPECT_TRUE(gone);
  EXPECT_EQ(ZnFl::timeout_count(), 0);
}


TEST_F(WidgetExt, HiddenWindowDoesNotDestroyItself) {
  win_->end();
  auto* pop = new Zn_Window_Base(40, 40, 100, 60);
  pop->end();
  pop->auto_destroy(1);
  pop->show();
  pump();
  EXPECT_EQ(ZnFl::timeout_count(), 1);
  pop->hide();
  EXPECT_EQ(ZnFl::timeout_count(), 0);
  advance_ms(6000);
  pump();
  delete pop;   // still ours
  // a window deleted while its timeout waits takes the timeout with it
  auto* other = new Zn_Window_Base(40, 40, 100, 60);
  other->end();
  other->auto_destroy(1);
  other->show();
  pump();
  delete other;
  EXPECT_EQ(ZnFl::timeout_count(), 0);
}

TEST_F(WidgetExt, GroupGivesTheFocusByTheKeyThatBroughtIt) {
  auto* g = new Zn_Group_Base(0, 0, 200, 100);
  auto* a = new Probe(10, 10, 50, 20);
  auto* b = new Probe(10, 40, 50, 20);
  g->end();
  auto* c = new Probe(250, 10, 50, 20);
  show();
  b->take_focus();
  c->take_focus();   // the group remembers b lost the focus
  int saved = Fl::e_keysym;
  Fl::e_keysym = 0;
  EXPECT_TRUE(g->take_focus());
  EXPECT_EQ(Fl::focus(), b) << "any other key: the child that had it last";
  c->take_focus();
  Fl::e_keysym = ZN_KEY_RIGHT;
  g->take_focus();
  EXPECT_EQ(Fl::focus(), a) << "right: the first child from the first";
  c->take_focus();
  Fl::e_keysym = ZN_KEY_UP;
  g->take_focus();
  EXPECT_EQ(Fl::focus(), b) << "up: the first child from the last";
  Fl::e_keysym = saved;
}

TEST_F(WidgetExt, TimeoutsAreListedForTheShell) {
  auto cb = [](void*) {};
  ZnFl::add_timeout(1.5, cb, nullptr);
  ZnFl::add_timeout(0.25, cb, win_.get());
  EXPECT_EQ(tovrin_get_numtimeouts(), 2);
  EXPECT_NEAR(ZnFl::next_timeout(), 0.25, 1e-6);
  sim::ConsoleCapture cap;
  tovrin_dump_timeouts();
  std::string text = cap.text();
  EXPECT_EQ(text.rfind("dump timeout+++++\n[0](1500, ", 0), 0u) << text;
  EXPECT_NE(text.find("[1](250, "), std::string::npos) << text;
  EXPECT_NE(text.find("dump timeout-----\n"), std::string::npos);
  ZnFl::remove_timeout(cb, nullptr);
  EXPECT_EQ(ZnFl::has_timeout(cb, nullptr), 0);
  EXPECT_EQ(ZnFl::has_timeout(cb, win_.get()), 1);
  advance_ms(250);
  pump();
  EXPECT_EQ(tovrin_get_numtimeouts(), 0);
}

}  // namespace
