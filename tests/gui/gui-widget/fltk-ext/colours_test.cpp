// The two colour schemes over FLTK's colour map: what an index reads under
// each scheme, the refused GUI index, and the range that moves.
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "sim/sim.h"

namespace {

class ColourSchemes : public ::testing::Test {
 protected:
  void SetUp() override { ZnFl::LoadGuiColorTable(); }
  void TearDown() override { ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_BLUE); }
  static unsigned rgb(Fl_Color c) { return ZnFl::get_color(c) >> 8; }
};

struct Row {
  Fl_Color index;
  unsigned blue, orange;
};
const Row kRows[] = {
    {56, 0x000000, 0x000000}, {57, 0xFFFFFF, 0xFFFFFF}, {60, 0xE6EBED, 0xFBF9F2}, {69, 0xB3B3B3, 0xB8B4AD},
    {73, 0x3182C0, 0xCD783B}, {76, 0x2C6C9D, 0xE57423}, {87, 0x52789A, 0xCD8A1D}, {108, 0x00C2DA, 0x00C2DA},
    // FLTK's own colours below 56 stay in both
    {FL_WHITE, 0xFFFFFF, 0xFFFFFF}, {FL_BLACK, 0x000000, 0x000000},
};

TEST_F(ColourSchemes, EachIndexReadsItsSchemesColour) {
  for (const Row& r : kRows) {
    ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_BLUE);
    EXPECT_EQ(rgb(r.index), r.blue) << r.index;
    ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_ORANGE);
    EXPECT_EQ(rgb(r.index), r.orange) << r.index;
  }
  // switching twice leaves the second scheme and changes no value
  ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_BLUE);
  ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_ORANGE);
  EXPECT_EQ(ZnFl::GuiColorScheme(), FL_GUI_COLOR_SCHEME_ORANGE);
  EXPECT_EQ(Fl::get_color(60) >> 8, 0xE6EBEDu);
  EXPECT_EQ(Fl::get_color(160) >> 8, 0xFBF9F2u);
}

TEST_F(ColourSchemes, OnlyTheSchemesOwnIndexesMove) {
  ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_ORANGE);
  EXPECT_EQ(ZnFl::scheme_index(108), 208u);
  EXPECT_EQ(ZnFl::scheme_index(109), 109u);
  EXPECT_EQ(ZnFl::scheme_index(200), 200u) << "no index is read beyond the map's 256";
  EXPECT_EQ(ZnFl::scheme_index(255), 255u);
  EXPECT_EQ(ZnFl::scheme_index(55), 55u);
  // an RGB colour is itself
  EXPECT_EQ(ZnFl::get_color(fl_rgb_color(1, 2, 3)), (unsigned)fl_rgb_color(1, 2, 3));
}

TEST_F(ColourSchemes, GuiIndexCannotBeSet) {
  sim::ConsoleCapture cap;
  ZnFl::set_color(56, 0x12345600);
  ZnFl::set_color(73, 0x12345600);
  EXPECT_EQ(rgb(56), 0u);
  EXPECT_EQ(rgb(73), 0x3182C0u);
  EXPECT_NE(cap.text().find("q_assert_failed"), std::string::npos);
  unsigned old = Fl::get_color(20);
  ZnFl::set_color(20, 0x12345600);
  EXPECT_EQ(rgb(20), 0x123456u);
  Fl::set_color(20, old);
}

}  // namespace
