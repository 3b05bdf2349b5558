// A registered telephone's call manager for tests of the key machine and the
// call state machine: CmWorld with the applications' stand-ins registered
// (their window state, the add-on-module idle screen and the window
// registration are switches of the test; the aom key-set changes are
// recorded), the application interface read as the applications read it,
// and the effects of one step collected as short words.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/app_double.h"
#include "support/cm_world.h"

namespace call_world {
// The applications' answers, set by the test.
extern int window_registered;
extern uint32_t app_state;
extern int aom_idle;
// call_change_aom_soft's arguments since the last clear.
extern std::vector<int> aom_calls;
}  // namespace call_world

class CallWorld : public CmWorld {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The telephone registered and idle, the PBX idle, everything else at its
  // start value; the pipes, the recorded calls and the console emptied.
  void reset_call();
  // The key events waiting on the key pipe, as (code, press kind).
  std::vector<std::pair<uint32_t, uint32_t>> key_events();
  // The indications waiting (the key events before them are dropped, as the
  // applications' reader does; read key_events() first).
  std::vector<std::vector<uint8_t>> indications();
  // "[PM] LED ON id=N" / OFF lines of the console text as "led+N" / "led-N".
  static std::vector<std::string> leds(const std::string& console_text);
  // Runs the state machine once with the handle lock held.
  uint32_t evaluate();

  // What one step does, as sorted words: "key:F821/0" a key event to the
  // applications; "ev:1/0" EVENT_DATA, "hs:1" HANDSET_MODE, "dial:125"
  // DIGIT_STR, "busy:1" PROGRAM_BUSY, "prog:61" PROG_KEY at the PBX; "vol:0/125" a volume popup,
  // "idle", "enbloc:1", "status:1", "confinit", "lcd:[12]/0" the dial
  // display, "speed:125", "redial", "error:N", "anim:N", "keymode:N" and
  // "ind:N" other indications; "tone" the key tone, "tone3" a digit tone;
  // "dsptone:on"/"dsptone:off" tone 0 of the DSP; "led+N"/"led-N"; and each
  // handle field that changed as "hook=1", "spk=1", "vol=0", "mmc=1",
  // "manner=1", "vmode=1", "aomflag=1", "protect=0", "state=N", "own=1", "digits=N" (characters in the digit buffer).
  void begin();
  std::string effects();
  // begin(), the key through the CM_DRN4870W task's queue, effects().
  std::string press(uint32_t code, uint32_t kind = 0);
  static std::string sorted(const std::string& words);

  AppDouble* app = nullptr;

 private:
  struct Snapshot {
    uint32_t state, hook, speaker, vol, mmc, manner, vmode, aomflag, own, digits;
    int32_t protect;
  };
  Snapshot snap();
  Snapshot before_{};
  uint32_t tones_before_ = 0;
};
