// The telephone's sounds as its user meets them: a ring type chosen with its
// preview, heard again when the next call rings; an alarm set for a time,
// rung with its pop-up when the clock reaches it. What the synthesizer
// played is read from its play log on the console ("synthsim").
#include <string>
#include <vector>

#include "journey.h"

namespace {

// The titles of the synthesizer's play log as the console printed it,
// oldest first.
std::vector<std::string> played(const std::string& log) {
  std::vector<std::string> titles;
  for (size_t at = log.find("ms \""); at != std::string::npos; at = log.find("ms \"", at + 1)) {
    size_t end = log.find('"', at + 4);
    if (end == std::string::npos) break;
    titles.push_back(log.substr(at + 4, end - at - 4));
  }
  return titles;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& t : v) s += (s.empty() ? "\"" : ", \"") + t + "\"";
  return s.empty() ? "nothing" : s;
}

}  // namespace

class SoundJourney : public Journey {
 protected:
  std::vector<std::string> titles() { return played(console("synthsim log")); }
  void clear_played() { console("synthsim clear"); }
};

TEST_F(SoundJourney, TheRingTypeChosenWithItsPreviewRingsTheNextCall) {
  JourneyOptions o;
  o.limit_s = 150;
  ASSERT_TRUE(begin(o));
  pbx().date("2026-03-02 09:00:00");
  advance(1000);

  step("the ring types of Sound & Screen");
  click("Menu", 500);
  click("4", 500);   // Sound & Screen
  click("1", 500);   // ring type
  click("2", 500);   // the melodies
  check(!titles().empty(), "no preview of the melody in focus");

  step("the third melody, previewed");
  clear_played();
  click("Right");
  click("Right", 500);
  std::vector<std::string> t = titles();
  check(!t.empty() && t.back() == "ring 53", "the synthesizer played " + joined(t));
  expect_window("ring_type_melody3");

  step("the melody chosen");
  pbx().clear();
  click("OK", 300);
  check(until_pbx(named("WIDE_PHONE_DB0"), 3000), "the PBX did not get the station record with the ring type");
  advance(2500);   // the saved notice goes
  expect_window("ring_type_chosen");

  step("back to the idle screen");
  click("Cancel");
  click("Cancel");
  click("Cancel", 1000);
  std::string now = console("synthsim now");
  check(now.find("silent") != std::string::npos, "the preview sounds on: " + now);

  step("the next incoming call");
  clear_played();
  pbx().incoming("2001", "Bob");
  check(advance_until([&] { return !titles().empty(); }, 5000, 250), "the call did not ring");
  t = titles();
  check(!t.empty() && t.front() == "ring 53", "the call rang with " + joined(t));
  pbx().clear_call();
  advance(1000);
}

TEST_F(SoundJourney, AnAlarmSetForATimeRingsWithItsPopUpWhenTheClockGetsThere) {
  JourneyOptions o;
  o.limit_s = 150;
  ASSERT_TRUE(begin(o));
  step("the PBX's date");
  pbx().date("2026-03-05 07:20:00");   // a Thursday morning
  advance(1000);

  step("alarm 1 of the e-diary");
  click("Menu", 500);
  click("2", 500);   // the e-diary
  click("2", 500);   // the alarms
  click("1", 500);   // alarm 1, a free one: it opens on Off

  step("set for 07:30 and switched on");
  click("Down");     // to the time
  dial("0730");
  click("Up");       // back to Off
  click("Up", 500);  // to On
  expect_window("alarm_setup");
  click("OK", 300);
  advance(2500);     // the saved notice goes: the list of alarms
  expect_window("alarm_set");

  step("back to the idle screen");
  click("Cancel");
  click("Cancel");
  click("Cancel", 1000);
  clear_played();

  step("the clock moved to the minute before");
  pbx().date("2026-03-05 07:29:00");
  advance(50000);
  std::vector<std::string> t = titles();
  check(t.empty(), "something rang before 07:30: " + joined(t));

  step("07:30: the alarm rings");
  check(advance_until([&] { return !titles().empty(); }, 20000, 1000), "nothing rang by 07:30:10");
  advance(500);
  t = titles();
  check(!t.empty() && t.front() == "ring 1", "the alarm rang with " + joined(t) + ", not its Bell 1");
  std::string now = console("synthsim now");
  check(now.find("sounding") != std::string::npos, "the alarm's melody does not sound: " + now);
  expect_window("alarm_ringing");

  step("a key stops it");
  click("OK", 500);
  now = console("synthsim now");
  check(now.find("silent") != std::string::npos, "the alarm rings on: " + now);
}

TEST_F(SoundJourney, TheLanguageChangedToKoreanHoldsAfterTheRestart) {
  JourneyOptions o;
  o.limit_s = 150;
  ASSERT_TRUE(begin(o));
  pbx().date("2026-03-02 09:00:00");
  advance(1000);

  step("the language chooser of My phone");
  click("Menu", 500);
  click("7", 500);   // My phone
  click("2", 500);   // the language
  expect_window("language_chooser");

  step("Korean chosen");
  pbx().clear();
  click("Down");
  click("OK", 300);
  PbxPeer::Got db0;
  if (check(until_pbx(named("WIDE_PHONE_DB0"), 6000, &db0), "the PBX did not get the station record"))
    check(db0.bytes.size() > 16 && db0.bytes[16] == 1, "the station record does not say Korean");

  step("the telephone restarts");
  check(until_restart(), "the telephone did not restart");
  check(until_registered(), "the telephone did not register again");

  step("the idle screen in Korean");
  pbx().date("2026-03-02 09:05:00");
  advance(2000);
  expect_window("idle_korean");

  step("the main menu in Korean");
  click("Menu", 500);
  expect_window("menu_korean");
}
