// The window manager: registration modes and predecessors, leaving the front
// by hiding or destroying, the return with the focus restored into a paged
// list, a focus path deeper than a record holds, the dialog and top-dialog
// lists by priority, and keys no window used reaching the root's callback.
#include "widget_world.h"

#include <FL/Fl.H>

#include <string>
#include <vector>

#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "common/common-debug/q_mesgs.h"
#include "sim/sim.h"

namespace {

// True when the texts appear in `text` in that order; the first missing one in *missing.
bool in_text_order(const std::string& text, const std::vector<std::string>& steps, std::string* missing) {
  size_t at = 0;
  for (const std::string& s : steps) {
    size_t f = text.find(s, at);
    if (f == std::string::npos) {
      *missing = s;
      return false;
    }
    at = f + s.size();
  }
  return true;
}

#include <set>
int g_built[3];

// An application's window; the test deletes those still alive at its end.
std::set<Fl_Window*> g_live;
class AppWin : public Zn_Window_Base {
 public:
  AppWin() : Zn_Window_Base(0, 0, 320, 240) { g_live.insert(this); }
  ~AppWin() override { g_live.erase(this); }
};
int g_freed;
std::vector<int> g_protect;

// An application: a full-screen window with a paged list of 8 rows.
Fl_Window* build(int which) {
  ++g_built[which];
  Fl_Group::current(nullptr);
  auto* w = new AppWin;
  auto* list = new Zn_Scroll(0, 40, 320, 200);
  for (int i = 0; i < 8; ++i) new Zn_Button(0, 47 + 39 * i, 300, 36);
  list->end();
  w->end();
  return w;
}
Fl_Window* app_a(void*) { return build(0); }
Fl_Window* app_b(void*) { return build(1); }
Fl_Window* app_none(void*) { return nullptr; }

class Dialog : public Zn_Window_Base, public Zn_Wm_Dialog {
 public:
  Dialog(int top, int prio, int type = 0, int reg = 1)
      : Zn_Window_Base(40, 60, 240, 120), top_(top), prio_(prio), type_(type), reg_(reg) {
    end();
  }
  ~Dialog() override { ++closed; }
  int top_enable() const override { return top_; }
  int top_priority() const override { return prio_; }
  int get_dialog_type() const override { return type_; }
  int wm_reg_init() const override { return reg_; }
  void show() override {
    Zn_Window_Base::show();
    shown_order.push_back(prio_);
  }
  static int closed;
  static std::vector<int> shown_order;

 private:
  int top_, prio_, type_, reg_;
};
int Dialog::closed = 0;
std::vector<int> Dialog::shown_order;

class Wmanager : public WidgetWorld {
 protected:
  void SetUp() override {
    WidgetWorld::SetUp();
    win_->end();
    g_built[0] = g_built[1] = g_built[2] = 0;
    g_freed = 0;
    g_protect.clear();
    Dialog::closed = 0;
    Dialog::shown_order.clear();
    zn_wm_set_dialog_protect_hook([](int s) { g_protect.push_back(s); });
    wm = std::make_unique<Zn_Wmanager>(0, 0, 320, 240);
    wm->end();
  }
  void TearDown() override {
    zn_wm_set_dialog_protect_hook(nullptr);
    for (Fl_Window* d : std::vector<Fl_Window*>(Zn_Wmanager::get_dialog_list())) {
      Zn_Wmanager::remove_dialog(d);
      delete d;
    }
    wm.reset();
    while (!g_live.empty()) delete *g_live.begin();
    WidgetWorld::TearDown();
  }
  Zn_Scroll* list_of(Fl_Window* w) { return static_cast<Zn_Scroll*>(w->child(0)); }
  std::unique_ptr<Zn_Wmanager> wm;
};

// Without a watching hook the reset reaches the call manager's counter.
TEST_F(Wmanager, RemovingAllDialogsResetsTheCallManagersProtectCounter) {
  zn_wm_set_dialog_protect_hook(nullptr);
  JwCmProtectDialogSet(1);
  JwCmProtectDialogSet(1);
  ASSERT_EQ(q_cm_protect_window(), 2);
  Zn_Wmanager::remove_dialog_all(0);
  EXPECT_EQ(q_cm_protect_window(), 0);
}

TEST_F(Wmanager, RegistrationModesAndPredecessors) {
  Fl_Window* a = wm->add_app(app_a, 0, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(wm->add_app(app_a, 0, (void*)1), a);   // reused, built once
  EXPECT_EQ(g_built[0], 1);
  wm->set_focus(a, 0);
  EXPECT_EQ(Zn_Wmanager::get_current_window(), a);
  Fl_Window* b = wm->add_app(app_b, 0, nullptr);
  EXPECT_EQ(wm->find_window_info(b)->predecessor, wm->find_window_info(a));
  wm->add_app_attr(b, 0, 1);   // destroyed when it leaves
  wm->add_app_free_handle(b, [](void*) { ++g_freed; }, nullptr);
  wm->set_focus(b, 0);
  EXPECT_EQ(wm->find_window_info(a)->state, Zn_Wmanager::APP_HIDDEN);
  EXPECT_FALSE(a->visible());
  wm->set_focus(a, 0);
  Zn_Wmanager::AppInfo* rb = wm->check_registered_window(app_b);
  EXPECT_EQ(rb->state, Zn_Wmanager::APP_DESTROYED);
  EXPECT_EQ(rb->window, nullptr);
  EXPECT_EQ(g_freed, 1);
  rb->predecessor = nullptr;
  // mode 2 rebuilds without touching the predecessor, mode 0 records the front one
  Fl_Window* b2 = wm->add_app(app_b, 2, nullptr);
  EXPECT_EQ(g_built[1], 2);
  EXPECT_EQ(rb->predecessor, nullptr);
  wm->set_focus(b2, 0);
  wm->set_focus(a, 0);   // b destroyed again
  wm->add_app(app_b, 0, nullptr);
  EXPECT_EQ(g_built[1], 3);
  EXPECT_EQ(rb->predecessor, wm->find_window_info(a));
  // mode 1 builds anew and drops the old record
  Fl_Window* b3 = wm->add_app(app_b, 1, nullptr);
  EXPECT_EQ(g_built[1], 4);
  EXPECT_EQ(wm->app_count(), 2);
  EXPECT_EQ(wm->check_registered_window(app_b)->window, b3);
  // a factory without a window leaves no record
  EXPECT_EQ(wm->add_app(app_none, 0, nullptr), nullptr);
  EXPECT_EQ(wm->check_registered_window(app_none), nullptr);
  EXPECT_EQ(wm->set_prev_app(b3, app_a), 1);
  EXPECT_EQ(wm->set_prev_app(b3, nullptr), 1);
  EXPECT_EQ(wm->set_prev_app(nullptr, app_a), 0);
  EXPECT_EQ(wm->set_prev_app(b3, app_none), 0);
}

TEST_F(Wmanager, SetFocusOnTheFrontWindowChangesNothing) {
  Fl_Window* a = wm->add_app(app_a, 0, nullptr);
  wm->set_focus(a, 0);
  auto* d = new Dialog(1, 0);
  Zn_Wmanager::add_dialog(d);
  Dialog::shown_order.clear();
  wm->set_focus(a, 0);
  EXPECT_TRUE(Dialog::shown_order.empty());
}

TEST_F(Wmanager, ReturningRestoresTheFocusIntoThePagedList) {
  Fl_Window* a = wm->add_app(app_a, 0, nullptr);
  wm->set_focus(a, 1);
  pump();
  list_of(a)->scroll_to_index(6);   // the second page
  pump();
  Fl_Window* b = wm->add_app(app_b, 0, nullptr);
  wm->set_focus(b, 1);
  pump();
  list_of(a)->scroll_to_page(0);    // the list moved while away
  wm->restore_old_window();
  pump();
  EXPECT_EQ(Zn_Wmanager::get_current_window(), a);
  EXPECT_EQ(Fl::focus(), list_of(a)->child(6));
  EXPECT_EQ(list_of(a)->current_page(), 1);
  // a focus outside the window when it leaves keeps the earlier path
  Fl::focus(b);
  wm->save_focus(a);
  EXPECT_EQ(wm->find_window_info(a)->depth, 2);
}

TEST_F(Wmanager, AFocusPathDeeperThanARecordHoldsKeepsTheEarlierOne) {
  static Zn_Button* deep_button;
  static Zn_Button* shallow_button;
  Fl_Window* (*deep)(void*) = [](void*) -> Fl_Window* {
    Fl_Group::current(nullptr);
    auto* w = new AppWin;
    shallow_button = new Zn_Button(0, 0, 50, 20);
    for (int i = 0; i < Zn_Wmanager::kFocusPathMax + 5; ++i) new Zn_Group_Base(0, 30, 320, 200);
    deep_button = new Zn_Button(0, 40, 50, 20);
    for (int i = 0; i < Zn_Wmanager::kFocusPathMax + 5; ++i) Fl_Group::current()->end();
    w->end();
    return w;
  };
  Fl_Window* w = wm->add_app(deep, 0, nullptr);
  wm->set_focus(w, 0);
  pump();
  shallow_button->take_focus();
  wm->save_focus(w);
  EXPECT_EQ(wm->find_window_info(w)->depth, 1);
  deep_button->take_focus();
  ASSERT_EQ(Fl::focus(), deep_button);
  wm->save_focus(w);   // 207 levels: the earlier path stays, nothing written past the end
  EXPECT_EQ(wm->find_window_info(w)->depth, 1);
  EXPECT_EQ(wm->find_window_info(w)->path[0], 0);
}

TEST_F(Wmanager, DialogListsByPriority) {
  Fl_Window* a = wm->add_app(app_a, 0, nullptr);
  wm->set_focus(a, 0);
  struct Case {
    int top, prio, type, reg;
  };
  const Case dialogs[] = {{1, 1, 0, 1}, {1, 0, 0, 1}, {0, 4, 0, 1}, {1, 3, 0, 1}, {0, 2, 0, 0}, {1, 1, 0, 1}};
  std::vector<Dialog*> d;
  for (const Case& c : dialogs) {
    d.push_back(new Dialog(c.top, c.prio, c.type, c.reg));
    Zn_Wmanager::add_dialog(d.back());
  }
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 6);
  // largest priority number first; a newer one before older ones of the same priority
  EXPECT_EQ(Zn_Wmanager::get_top_dialog_list(), (std::vector<Fl_Window*>{d[3], d[5], d[0], d[1]}));
  Dialog::shown_order.clear();
  EXPECT_EQ(Zn_Wmanager::top_dialog_show(), 1);
  EXPECT_EQ(Dialog::shown_order, (std::vector<int>{1, 1, 0}));   // the priority-0 one ends in front
  // mode 1 closes the registered dialogs of priority 2 or more
  Zn_Wmanager::remove_dialog_all(1);
  EXPECT_EQ(Dialog::closed, 2);   // d[2] and d[3]
  EXPECT_EQ(Zn_Wmanager::get_dialog_list(), (std::vector<Fl_Window*>{d[0], d[1], d[4], d[5]}));
  EXPECT_EQ(Zn_Wmanager::get_top_dialog_num(), 3);
  // mode 0 keeps every top-enabled one
  Zn_Wmanager::remove_dialog_all(0);
  EXPECT_EQ(Zn_Wmanager::get_dialog_list(), (std::vector<Fl_Window*>{d[0], d[1], d[5]}));
  EXPECT_EQ(g_protect, (std::vector<int>{2, 2}));
  // a second menu closes the first
  auto* m1 = new Dialog(0, 4, 1);
  Zn_Wmanager::add_dialog(m1);
  int before = Dialog::closed;
  auto* m2 = new Dialog(0, 4, 1);
  Zn_Wmanager::add_dialog(m2);
  EXPECT_EQ(Dialog::closed, before + 1);
  EXPECT_EQ(Zn_Wmanager::get_dialog_list().back(), m2);
  Zn_Wmanager::remove_dialog(d[1]);
  delete d[1];
  EXPECT_EQ(Zn_Wmanager::get_top_dialog_list(), (std::vector<Fl_Window*>{d[5], d[0]}));
}

TEST_F(Wmanager, TheDialogListsChangesAreTracedByTheWindowManagersModule) {
  q_mesgs_init();  // started once in the program
  ASSERT_EQ(q_mesgs_set_level("0-49", 0), 0);
  ASSERT_EQ(q_mesgs_set_level("12", 2), 0);
  Fl_Window* a = wm->add_app(app_a, 0, nullptr);
  wm->set_focus(a, 0);
  sim::ConsoleCapture cap;
  auto* plain = new Dialog(0, 1, 0, 1);
  auto* top = new Dialog(1, 2, 0, 1);
  Zn_Wmanager::add_dialog(plain);
  Zn_Wmanager::add_dialog(top);
  Zn_Wmanager::remove_dialog(top);
  Zn_Wmanager::remove_dialog(plain);
  wm->find_window_info(nullptr);
  advance_ms(50);
  pump();
  std::string missing;
  EXPECT_TRUE(in_text_order(cap.text(),
                            {"after dialog add num[1]", "after dialog add num[2]", "after TOP dialog add num [1]",
                             "after dialog remove num[1]", "after TOP dialog remove num[0]",
                             "after TOP dialog list all destroyed.", "after dialog remove num[0]",
                             "can't find Window Info."},
                            &missing))
      << missing << "\n" << cap.text();
  // the default module's level does not open them
  ASSERT_EQ(q_mesgs_set_level("12", 0), 0);
  ASSERT_EQ(q_mesgs_set_level("0", 4), 0);
  sim::ConsoleCapture quiet;
  Zn_Wmanager::add_dialog(plain);
  Zn_Wmanager::remove_dialog(plain);
  advance_ms(50);
  pump();
  EXPECT_EQ(quiet.text().find("after dialog"), std::string::npos) << quiet.text();
  q_mesgs_set_level("0-49", 0);
  delete plain;
  delete top;
}

TEST_F(Wmanager, KeysNoWindowTookReachTheRootCallback) {
  static std::vector<int> keys;
  keys.clear();
  wm->callback([](Fl_Widget*, void* k) { keys.push_back((int)(intptr_t)k); });
  Fl_Window* a = wm->add_app(app_a, 0, nullptr);
  wm->set_focus(a, 1);
  pump();
  list_of(a)->scroll_to_index(0);
  const struct {
    int key;
    bool to_root;
  } cases[] = {{ZN_KEY_DOWN, false}, {0xF807, true}, {'5', true}, {0xF80A, true}};
  for (auto c : cases) {
    size_t n = keys.size();
    key(c.key);
    EXPECT_EQ(keys.size(), n + (c.to_root ? 1 : 0)) << std::hex << c.key;
    if (c.to_root && keys.size() > n) EXPECT_EQ(keys.back(), c.key);
  }
  EXPECT_EQ(Zn_Wmanager_handler(0), 1);
}

}  // namespace
