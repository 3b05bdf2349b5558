// The spot-news contents window as the idle window opens it: the notice in
// its scrolling box under the spot-news title, which Menu, Escape and Call
// end do not leave.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <string>

#include "app/xol-app-spot/xol_app_spot.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "support/app_screen_world.h"

namespace {

class SpotContents : public AppScreenTest {};

bool labelled(Fl_Widget* w, const char* text) {
  if (w->label() && std::string(w->label()) == text) return true;
  Fl_Group* g = w->as_group();
  for (int i = 0; g && i < g->children(); ++i)
    if (labelled(g->child(i), text)) return true;
  return false;
}

TEST_F(SpotContents, TheNoticeIsShownAndTheLeavingKeysChangeNothing) {
  static char text[] = "Today's lunch is served in the main hall from noon to two.";
  Fl_Window* w = wm_add_app_with_arg(app_spot_contents_window, text);
  ASSERT_NE(w, nullptr);
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
  pump();
  auto* win = dynamic_cast<Zn_App_Window*>(w);
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(win->title()->value(), "Spot news");
  EXPECT_TRUE(labelled(win, text)) << "the notice is in the box";
  EXPECT_TRUE(Fl::focus() && w->contains(Fl::focus())) << "the window has the keys";
  for (int k : {ZN_KEY_MENU, ZN_KEY_ESCAPE, ZN_KEY_CALL_END}) {
    key(k);
    EXPECT_EQ(wm_get_current_window(), w) << "key " << std::hex << k;
  }
}

}  // namespace
