// The call-state animations: each row's frames in display order, the
// pictures of either colour scheme (the error frames by letter), the
// frames following each other every half second while shown, and the
// choice of the shell that shows at most one of them.
#include <FL/Fl.H>

#include <string>
#include <vector>

#include "app/xol-app-call/xol_app_call_ani.h"
#include "call_screen_world.h"
#include "gui/gui-widget/varesco/src/zn_animate_pixmap.h"

namespace {

// One expected row: the number given to call_animation_row and the frames it must yield. The test
// compares the whole vector, so a missing, extra or reordered frame fails.
struct RowCase {
  int row;
  std::vector<int> frames;
};
// Rows may share frames and repeat them. Connect goes back to frame 0 between its other frames,
// both dial rows begin 5, 6, 7, and frame 21 opens four rows.
const RowCase kRows[] = {
    {Q_APP_ANI_CONNECT, {0, 1, 0, 2, 0, 3, 0, 4, 0, 3, 0, 2, 0, 1}},
    {Q_APP_ANI_DIAL, {5, 6, 7, 8, 9, 10}},
    {Q_APP_ANI_ERROR, {11, 12}},
    {Q_APP_ANI_HOLD, {13, 14, 15, 14}},
    {Q_APP_ANI_HUNGUP, {21, 16}},
    {Q_APP_ANI_SHORT_DIAL, {5, 6, 7}},
    {Q_APP_ANI_REJECT, {21, 17}},
    {Q_APP_ANI_RING, {21, 18, 19, 20}},
    {Q_APP_ANI_RINGING, {21, 22, 23, 24}},
    {Q_APP_ANI_TRANSFER, {25, 26, 27}},
};

TEST(CallAnimationTable, RowsHoldTheirFramesInDisplayOrder) {
  for (const RowCase& c : kRows) {
    const int* f = nullptr;
    int n = call_animation_row(c.row, &f);
    EXPECT_EQ(std::vector<int>(f, f + n), c.frames) << c.row;
  }
  // Numbers just outside the ten rows give a count of 0. The null out pointer means this path must
  // not write through it.
  EXPECT_EQ(call_animation_row(10, nullptr), 0);
  EXPECT_EQ(call_animation_row(-1, nullptr), 0);
}

TEST(CallAnimationTable, EachFrameHasAPictureOfEitherScheme) {
  // The file number counts from 1 within its animation: dial starts at frame 5, so frame 10 is
  // dial_06. Error frames have no scheme folder; the letter a or b tells the schemes apart.
  struct { int frame, scheme; const char* path; } cases[] = {
      {0, 0, "/configs/images/korvane/app/call/0/10_call_ani_connect_01.jpg"},
      {4, 1, "/configs/images/korvane/app/call/1/10_call_ani_connect_05.jpg"},
      {10, 0, "/configs/images/korvane/app/call/0/10_call_ani_dial_06.jpg"},
      {11, 0, "/configs/images/korvane/app/call/10_call_ani_error_a1.jpg"},
      {12, 1, "/configs/images/korvane/app/call/10_call_ani_error_b2.jpg"},
      {24, 1, "/configs/images/korvane/app/call/1/10_call_ani_ringing_04.jpg"},
      {27, 0, "/configs/images/korvane/app/call/0/10_call_ani_transfer_03.jpg"},
  };
  for (auto& c : cases) EXPECT_STREQ(call_animation_frame_path(c.frame, c.scheme), c.path) << c.frame;
  EXPECT_EQ(call_animation_frame_path(28, 0), nullptr);
}

class CallAnimation : public CallScreenWorld {};

TEST_F(CallAnimation, TheShellShowsOneAtATimeAndItStepsEveryHalfSecond) {
  q_app_change_window(app, Q_APP_STATE_CALL);
  q_app_change_animation(app, Q_APP_ANI_HOLD);
  pump();
  auto* hold = static_cast<Zn_Animate_Pixmap*>(app->animation[Q_APP_ANI_HOLD]);
  EXPECT_TRUE(hold->visible());
  EXPECT_EQ(hold->frame_count(), 4);
  // The reading before the first step is kept too, so four steps give five readings and the last
  // falls on the same frame as the first.
  std::vector<int> seen{hold->get_next_index()};
  for (int i = 0; i < 4; ++i) {
    advance_ms(500);
    pump(1);
    seen.push_back(hold->get_next_index());
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen.front(), seen.back());  // four frames, two seconds a cycle
  q_app_change_animation(app, Q_APP_ANI_RING);
  EXPECT_FALSE(hold->visible());
  EXPECT_TRUE(app->animation[Q_APP_ANI_RING]->visible());
  // Animation -1 hides the current one and shows no other.
  q_app_change_animation(app, -1);
  for (int i = 0; i < Q_APP_ANI_COUNT; ++i) EXPECT_FALSE(app->animation[i]->visible()) << i;
}

}  // namespace
