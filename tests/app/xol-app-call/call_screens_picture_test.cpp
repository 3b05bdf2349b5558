// The call screens as the user sees them, in both colour schemes: an
// incoming call ringing with its soft keys, the call connected with its
// duration, the line keys' panel with lit and blinking lamps, and the
// pre-dial window with the digits typed so far.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <string>

#include "app/xol-app-call/xol_app_call.h"
#include "app/xol-app-call/xol_app_call_ani.h"
#include "app/xol-app-call/xol_app_call_enbloc.h"
#include "call_screen_world.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_time.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

namespace {

// The record starts zeroed and the copy stops one byte short, so a long label is cut but still
// terminated.
QCmMenuEntry entry(uint8_t id, uint8_t code, const char* label) {
  QCmMenuEntry e{};
  e.id = id;
  e.second = code;
  std::strncpy(e.label, label, sizeof e.label - 1);
  return e;
}

class CallPictures : public CallScreenWorld, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CallScreenWorld::SetUp();
    // A fixed clock keeps the pictures the same from run to run. As in struct tm, the year counts
    // from 1900 and the month from 0.
    QTm t{};
    t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 27, t.tm_hour = 10, t.tm_min = 15;
    QTimespec ts{(decltype(ts.tv_sec))q_os_mktime(&t), 0};
    q_os_clock_set_time(&ts);
    ZnFl::SetGuiColorScheme(GetParam() ? FL_GUI_COLOR_SCHEME_ORANGE : FL_GUI_COLOR_SCHEME_BLUE);
  }
  void TearDown() override {
    // The scheme is global to the toolkit, so it goes back to blue for the tests that follow.
    ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_BLUE);
    CallScreenWorld::TearDown();
  }
  // The scheme number ends the name, so each scheme has its own picture: "ringing" under scheme 1
  // is call_ringing_1.
  std::string name(const char* what) const { return std::string("call_") + what + "_" + std::to_string(GetParam()); }
  void ringing() {
    // The blank first entry is a filler: an id found at position 0 of the menu hides its key, so
    // Answer has to start at position 1.
    soft_menu({entry(0, 0, ""), entry(11, 0x41, "Answer"), entry(12, 0x42, "Reject"), entry(13, 0x43, "Forward"),
               entry(14, 0x44, "Park")},
              {11, 12, 13, 14});
    std::strcpy(app->lcd_line[0], "Incoming call");
    std::strcpy(app->lcd_line[1], "2001 Alice");
    q_app_change_window(app, Q_APP_STATE_CALL);
    send("cm-call", "list", nullptr, 0);
    q_app_change_animation(app, Q_APP_ANI_RING);
    // The boxes use the line buffers as their labels, so writing the text does not by itself
    // repaint them.
    app->lcd_box[0]->redraw();
    app->lcd_box[1]->redraw();
    pump();
  }
};

TEST_P(CallPictures, RingingWithItsSoftKeys) {
  ringing();
  expect_snapshot(name("ringing"));
}

TEST_P(CallPictures, ConnectedWithItsDuration) {
  ringing();
  std::strcpy(app->lcd_line[0], "Connected");
  q_app_change_animation(app, Q_APP_ANI_CONNECT);
  auto start = duration(1, 0, 0);
  send("duration", "\0\0\0\0", start.data(), (int)start.size());
  // 1100 ms passes the first one-second tick by 100 ms and stays well short of the second, so the
  // picture shows one second.
  advance_ms(1100);
  pump();
  EXPECT_EQ(q_app_call_view().duration->second(), 1);
  expect_snapshot(name("connected"));
}

TEST_P(CallPictures, TheLineKeysPanel) {
  const char* labels[] = {"2001 Alice", "2002 Bob", "2003 Carol", "Line 1", "Line 2", "Park 1"};
  for (int i = 0; i < 6; ++i) std::strncpy(keys_.data[i].label, labels[i], sizeof keys_.data[i].label - 1);
  // Setting 0 enables ten keys, which covers the six labels and the lamps of keys 0, 3 and 4.
  call_aom_enable(0);
  ringing();
  QCmIndLedData led;
  led.count = 3;
  led.key[0] = 0, led.state[0] = 1;
  led.key[1] = 3, led.state[1] = 1;
  led.key[2] = 4, led.state[2] = 0;
  std::vector<uint8_t> rec(600);
  rec.resize(q_cm_encode_ind_led_data(led, rec.data(), rec.size()));
  // The panel is shown before the lamps are set, because an LED indication alone leaves a hidden
  // panel hidden.
  send("cm-aom", "show", nullptr, 0);
  send("cm-aom", "led\0", rec.data(), (int)rec.size());
  pump();
  expect_snapshot(name("aom_panel"));
}

TEST_P(CallPictures, ThePreDialWindowWithDigits) {
  q_app_change_window(app, Q_APP_STATE_ENBLOC);
  std::strcpy(app->lcd_text, "0312345");
  app->lcd_box[2]->show();
  app->lcd_box[2]->redraw();
  // Both prompts are hidden because the typed digits take their place; the next test shows the
  // prompts with an empty text.
  q_app_call_hide_dial_text();
  q_app_call_hide_press_dial();
  pump();
  expect_snapshot(name("predial"));
}

TEST_P(CallPictures, ThePreDialWindowPrompt) {
  q_app_change_window(app, Q_APP_STATE_ENBLOC);
  app->lcd_text[0] = 0;
  q_app_call_show_dial_text();
  q_app_call_show_press_dial();
  pump();
  expect_snapshot(name("predial_prompt"));
}

// Each of the five tests runs once per scheme, giving ten pictures.
INSTANTIATE_TEST_SUITE_P(Schemes, CallPictures, ::testing::Values(0, 1));

}  // namespace
