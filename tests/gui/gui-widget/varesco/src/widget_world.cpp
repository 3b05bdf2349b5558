// The widget tests' world (see widget_world.h).
#include "widget_world.h"

#include "common/common-debug/q_assert.h"

namespace {
int g_asserts = 0;
void count_assert(const char*, int, int, const char*, ...) { ++g_asserts; }
}  // namespace

void WidgetWorld::SetUp() {
  GuiToolkitTest::SetUp();
  // The count is shared by the whole program, so each test restarts it.
  g_asserts = 0;
  q_assert_set_printer(count_assert);
  win_ = std::make_unique<Zn_Window_Base>(0, 0, 320, 240);
  win_->box(FL_FLAT_BOX);
  win_->color(60);
}

void WidgetWorld::TearDown() {
  // Without show(), win_ is still FLTK's current group; unless cleared, the next widget built
  // would join a destroyed window.
  Fl_Group::current(nullptr);
  win_.reset();
  q_assert_set_printer(nullptr);
  GuiToolkitTest::TearDown();
}

int WidgetWorld::asserts() { return g_asserts; }
