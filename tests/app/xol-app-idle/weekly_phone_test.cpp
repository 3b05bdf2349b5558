// The whole telephone with the weekly face: the face chosen in the settings
// is there again after a power cut, and at six in the evening of the PBX's
// clock the sun plays and the night picture takes over.
#include <gtest/gtest.h>

#include "app/xol-app-idle/app_weekly.h"
#include "app/xol-app-idle/xol_app_cal_window.h"
#include "app/xol-app-main/xol_app.h"
#include "common/common-conf/q_confs.h"
#include "support/phone_world.h"

namespace {

class WeeklyPhone : public PhoneWorld {
 protected:
  AppWeekly* face() {
    App_Cal_Window* w = q_app_cal_window();
    return w ? dynamic_cast<AppWeekly*>(w->face()) : nullptr;
  }
};

TEST_F(WeeklyPhone, TheChosenFaceComesBackAfterAPowerCutAndTurnsToNightAtSix) {
  ASSERT_TRUE(start());
  ASSERT_EQ(q_confs_set(Q_CONFS_BACKGROUND, 4), 1);
  xol_app_confs_flush(1);
  ASSERT_TRUE(restart());
  ASSERT_NE(face(), nullptr) << "the weekly face after the power cut";
  // the PBX's clock a few seconds before six in the evening: the face
  // takes the day picture one tick after it has shown that time
  pbx().date("2009-03-05 17:59:54");
  for (int i = 0; i < 20 && !(face()->time().tm_hour == 17 && face()->night() == 0); ++i) run_ms(250);
  ASSERT_EQ(face()->time().tm_hour, 17);
  ASSERT_EQ(face()->night(), 0);
  // past six: the sun's first frame by day, then the night picture
  bool played = false;
  for (int i = 0; i < 30 && face()->night() == 0; ++i) {
    run_ms(500);
    played = played || face()->animation() > 0;
  }
  EXPECT_TRUE(played) << "the animation started at the top of the hour";
  EXPECT_EQ(face()->night(), 1);
  run_ms(6000);
  EXPECT_EQ(face()->animation(), -1) << "the moon rests again";
  EXPECT_EQ(face()->time().tm_hour, 18);
}

}  // namespace
