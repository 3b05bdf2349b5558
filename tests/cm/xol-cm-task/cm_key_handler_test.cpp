// The key machine per key and state, as one table: each row a call state,
// a key with its press kind and the conditions around it (dial mode, volume
// popup, the applications' window, a dialog, the headset, hook and
// loudspeaker, the PBX's status, the digit buffer), then everything the key
// did: its tone, what reached the applications, what reached the PBX (the
// test's PBX socket reads the datagrams) and the handle fields it changed.
// The keys go through the CM_DRN4870W task's queue as the board sends them.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "cm/xol-cm-task/xol_cm_digit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-task/xol_cm_key_handler.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/call_world.h"

namespace {

// Short names so that a table row fits on one line; the number goes unchanged into
// q_cm_set_state(), so these must stay equal to the call manager's own state numbers. 0, the
// unregistered state, has no name here: the handlers refuse to act there, which the dispatcher's
// tests cover.
enum : uint32_t { IDLE = 1, ENBLOC = 2, OVERLAP = 3, CONNECTING = 4, CONNECTED = 5, RINGING = 6, DISC = 7,
                  CONF = 8, CONFING = 9, MMC = 10, PROG = 12 };
// A kind also shows after the slash when the key is passed on with it: DOWN held long gives
// key:F803/3 and a continuous 5 while idle gives key:0035/4. The wheel is the exception, since a
// long step is still reported as key:F802/0.
enum : uint32_t { N = 0, L = 3, C = 4 };  // press kinds

// One row of the table. The strings are held as plain pointers, so they have to outlive the table,
// as literals do.
struct Case {
  char family;  // 'B' both, 'K' KP only, 'I' IAP only
  uint32_t state;
  // A dial key is given as its character, so '5' is 0x35 and is reported as key:0035; the other
  // keys use their Q_KEY_ codes.
  uint32_t key, kind;
  // Words are separated by blanks and applied from left to right; an empty string keeps the reset
  // conditions. Digits after buf= are copied without a length check, so they must fit
  // gJwCmDigitBuf together with the closing zero.
  const char* setup;    // words: dial=o|e|m vol win=N prot head hook spk sys=N buf=DIGITS bgm vmode=N aomidle mmc aomflag
  // An empty string is a real expectation: the key must do nothing at all. Handle fields appear
  // only when their value changes, so hook-on while idle gives hook=0 only in the row that set
  // hook first. A repeated effect is written as often as it occurs, like led-0 in the row where
  // SPEAKER leaves the pre-dial screen.
  const char* expect;   // CallWorld::effects() words, in any order
};

// Some patterns to keep in mind when adding rows. For * the tone is 11 but the PBX gets 10, and
// for # it is the reverse. A long press finds its digit already in the buffer: buf=12 with a long
// 2 gives speed:12, while buf=2468 with a long 8 dials 2468 and empties the buffer. The first
// number of vol: follows what is sounding: 0 when idle, 4 with bgm, 1 while ringing, 2 on the
// handset or headset and 3 on the loudspeaker.
const Case kCases[] = {
    // dial keys, normal press
    {'B', IDLE, '5', N, "", "key:0035/0 tone5 ev:4/5"},
    {'B', IDLE, '5', N, "dial=e", "key:0035/0 tone5 spk=1 led+0 enbloc:1 lcd:[5]/0 busy:1 digits=1"},
    {'I', IDLE, '5', N, "dial=m", "key:0035/0 tone5 spk=1 led+0 enbloc:1 lcd:[5]/0 busy:1 digits=1"},
    {'B', ENBLOC, '5', N, "dial=e spk buf=12", "key:0035/0 tone5 lcd:[125]/0 digits=3"},
    {'B', OVERLAP, '*', N, "", "key:002A/0 tone11 ev:4/10"},
    {'B', RINGING, '#', N, "sys=6", "key:0023/0 tone10 ev:4/11"},
    {'B', CONNECTED, '0', N, "hook sys=0", "key:0030/0 tone0 ev:4/0"},
    {'B', CONNECTED, '5', N, "hook sys=0 prot", "key:0035/0 tone5"},
    {'B', CONNECTED, '5', N, "hook sys=0 vol", "key:0035/0 tone5"},
    {'B', CONNECTED, '5', N, "hook sys=0 win=2", "key:0035/0 tone5"},
    {'B', CONF, '5', N, "win=3", "key:0035/0 tone5"},
    {'B', CONFING, '5', N, "hook sys=12", "key:0035/0 tone5"},
    // dial keys, long press
    {'B', IDLE, '*', L, "buf=*", "tone11 ev:41/10"},
    {'B', IDLE, '5', L, "", "tone5"},
    {'B', ENBLOC, '*', L, "dial=e spk win=7 buf=*", "tone11 ev:41/10 digits=0"},
    {'B', ENBLOC, '2', L, "dial=e spk win=7 buf=12", "tone2 speed:12"},
    {'B', ENBLOC, '8', L, "dial=e spk win=7 buf=2468", "tone8 lcd:[]/1 dial:2468 own=1 digits=0"},
    {'B', OVERLAP, '#', L, "hook", "tone10 ev:41/43"},
    {'B', OVERLAP, '*', L, "hook", "tone11 ev:41/42"},
    {'B', OVERLAP, '7', L, "hook", "tone7 ev:41/55"},
    {'B', CONNECTED, '7', L, "hook sys=0", "tone7 ev:41/7"},
    {'B', CONFING, '7', L, "hook sys=12", "tone7"},
    {'B', CONNECTED, '7', L, "hook sys=0 win=6", "tone7"},
    // dial keys, continuous press
    {'B', IDLE, '5', C, "", "tone5 key:0035/4"},
    {'B', CONNECTED, '5', C, "hook sys=0", "tone5 ev:42/53"},
    {'B', CONNECTED, '5', C, "hook sys=0 win=2", "tone5 ev:42/53"},
    {'B', CONNECTED, '5', C, "hook sys=0 prot", "tone5"},
    // hook on
    {'B', IDLE, Q_KEY_ON_HOOK, N, "", "key:F820/0"},
    {'B', CONNECTED, Q_KEY_ON_HOOK, N, "hook sys=0", "ev:2/0 hook=0"},
    {'B', CONNECTED, Q_KEY_ON_HOOK, N, "hook sys=0 vol", "ev:2/0 hook=0 vol=0 vol:255/0"},
    {'B', CONNECTED, Q_KEY_ON_HOOK, N, "hook sys=0 head", ""},
    {'B', ENBLOC, Q_KEY_ON_HOOK, N, "dial=e hook vmode=1 bgm win=7",
     "key:F820/0 ev:0/121 hook=0 led-0 state=1 lcd:[]/1 idle enbloc:0 hs:2 busy:0"},
    {'B', ENBLOC, Q_KEY_ON_HOOK, N, "dial=e spk hook vmode=0 win=7", "key:F820/0 hook=0"},
    {'B', CONF, Q_KEY_ON_HOOK, N, "hook win=3", "status:1 busy:0 hook=0"},
    {'B', CONF, Q_KEY_ON_HOOK, N, "hook spk win=3", "hook=0"},
    {'B', IDLE, Q_KEY_ON_HOOK, N, "hook aomflag", "key:F820/0 hook=0 aomflag=0 dsptone:off"},
    // hook off
    {'B', IDLE, Q_KEY_OFF_HOOK, N, "", "key:F821/0 ev:1/0 hook=1"},
    {'B', IDLE, Q_KEY_OFF_HOOK, N, "prot", "key:F821/0 ev:1/0 hook=1 protect=0"},
    {'I', IDLE, Q_KEY_OFF_HOOK, N, "dial=m", "key:F821/0 ev:1/0 hook=1"},
    {'B', IDLE, Q_KEY_OFF_HOOK, N, "dial=e", "key:F821/0 hook=1 vmode=1 enbloc:1 hs:1 lcd:[]/0 busy:1"},
    {'B', IDLE, Q_KEY_OFF_HOOK, N, "dial=e aomidle", "key:F821/0 hook=1 hs:1"},
    {'B', IDLE, Q_KEY_OFF_HOOK, N, "aomidle", "key:F821/0 hook=1 aomflag=1 dsptone:on"},
    {'B', ENBLOC, Q_KEY_OFF_HOOK, N, "dial=e spk win=7 buf=12",
     "key:F821/0 hook=1 spk=0 led-0 vmode=1 hs:1 dial:12 own=1 digits=0"},
    {'B', ENBLOC, Q_KEY_OFF_HOOK, N, "dial=e spk win=7", "key:F821/0 hook=1 spk=0 led-0 vmode=1 hs:1"},
    {'B', RINGING, Q_KEY_OFF_HOOK, N, "sys=6", "ev:1/0 hook=1"},
    {'B', RINGING, Q_KEY_OFF_HOOK, N, "sys=6 vol", "ev:1/0 hook=1 vol=0 vol:255/0"},
    {'B', RINGING, Q_KEY_OFF_HOOK, N, "sys=6 head", ""},
    // loudspeaker
    {'B', IDLE, Q_KEY_SPEAKER, N, "", "key:F818/0 ev:0/120"},
    {'B', IDLE, Q_KEY_SPEAKER, N, "dial=e prot", "spk=1 led+0 enbloc:1 lcd:[]/0 busy:1 protect=0"},
    {'B', ENBLOC, Q_KEY_SPEAKER, N, "dial=e spk win=7 vmode=0 buf=12",
     "key:F818/0 spk=0 led-0 led-0 state=1 lcd:[]/1 idle enbloc:0 busy:0 digits=0"},
    {'B', ENBLOC, Q_KEY_SPEAKER, N, "dial=e hook win=7 vmode=1", "key:F818/0 led+0 spk=1 vmode=0"},
    {'B', CONNECTED, Q_KEY_SPEAKER, N, "hook sys=0", "ev:0/120"},
    {'B', CONNECTED, Q_KEY_SPEAKER, N, "hook sys=0 vol", "ev:0/120 vol=0 vol:255/0"},
    // volume keys
    {'B', IDLE, Q_KEY_VOL_UP, N, "", "tone vol=1 vol:0/125"},
    {'B', IDLE, Q_KEY_VOL_DOWN, L, "bgm", "tone vol=1 vol:4/124"},
    {'B', IDLE, Q_KEY_VOL_UP, C, "vol", "tone key:F804/0"},
    {'B', ENBLOC, Q_KEY_VOL_UP, N, "dial=e spk win=7", "tone vol=1 vol:0/125 key:F804/0"},
    {'B', CONF, Q_KEY_VOL_UP, N, "win=3 vol", "tone key:F804/0"},
    {'K', RINGING, Q_KEY_VOL_UP, N, "sys=6", "tone ev:0/125"},
    {'K', RINGING, Q_KEY_VOL_UP, N, "sys=6 vol", "tone key:F804/0"},
    {'I', RINGING, Q_KEY_VOL_UP, N, "sys=6", "tone vol=1 vol:1/125 ev:0/125"},
    {'I', RINGING, Q_KEY_VOL_UP, N, "sys=6 vol", "tone key:F804/0"},
    {'I', CONNECTED, Q_KEY_VOL_DOWN, N, "hook sys=0", "vol=1 vol:2/124"},
    {'I', CONNECTED, Q_KEY_VOL_DOWN, N, "spk sys=0", "vol=1 vol:3/124"},
    {'I', CONNECTED, Q_KEY_VOL_DOWN, N, "spk head sys=0", "vol=1 vol:2/124"},
    {'K', CONNECTED, Q_KEY_VOL_DOWN, N, "hook sys=0", "ev:0/124"},
    {'K', CONNECTED, Q_KEY_VOL_DOWN, N, "hook", "vol=1 vol:2/124"},
    {'B', MMC, Q_KEY_VOL_UP, N, "mmc vol", "tone ev:0/125"},
    // conference
    {'B', IDLE, Q_KEY_CONFERENCE, N, "", "tone confinit busy:0"},
    {'B', IDLE, Q_KEY_CONFERENCE, N, "win=6", "tone"},
    {'B', CONNECTED, Q_KEY_CONFERENCE, N, "hook sys=0", "tone ev:0/123"},
    {'B', DISC, Q_KEY_CONFERENCE, N, "hook sys=7", "tone"},
    {'B', CONNECTED, Q_KEY_CONFERENCE, L, "hook sys=0", ""},
    // call end
    {'B', IDLE, Q_KEY_CALL_END, N, "", "tone0 key:F80A/0"},
    {'B', ENBLOC, Q_KEY_CALL_END, N, "dial=e spk win=7 buf=12",
     "tone0 key:F80A/0 spk=0 led-0 state=1 lcd:[]/1 idle enbloc:0 busy:0 digits=0"},
    {'B', CONF, Q_KEY_CALL_END, N, "win=3", "tone0 key:F80A/0 busy:0"},
    {'B', DISC, Q_KEY_CALL_END, N, "hook", "tone0 ev:0/129"},
    {'B', DISC, Q_KEY_CALL_END, N, "hook prot", "tone0 key:F80A/0"},
    {'B', CONNECTED, Q_KEY_CALL_END, N, "hook sys=0", "tone0 ev:0/129"},
    {'B', CONNECTED, Q_KEY_CALL_END, N, "hook sys=0 vol", "tone0 key:F80A/0 vol=0"},
    {'B', CONNECTED, Q_KEY_CALL_END, N, "hook sys=0 prot", "tone0 ev:0/129"},
    // escape
    {'B', IDLE, Q_KEY_ESCAPE, N, "", "tone0 key:F809/0 ev:0/130"},
    {'B', ENBLOC, Q_KEY_ESCAPE, N, "dial=e spk win=7 buf=12", "tone0 key:F809/0 lcd:[1]/0 digits=1"},
    {'B', ENBLOC, Q_KEY_ESCAPE, N, "dial=e spk win=7",
     "tone0 key:F809/0 spk=0 led-0 state=1 lcd:[]/1 idle enbloc:0 busy:0"},
    {'B', CONFING, Q_KEY_ESCAPE, N, "hook sys=12", "tone0 key:F809/0"},
    {'B', CONNECTED, Q_KEY_ESCAPE, N, "hook sys=0 vol", "tone0 key:F809/0 vol=0"},
    {'B', CONNECTED, Q_KEY_ESCAPE, N, "hook sys=0 win=2", "tone0 key:F809/0"},
    {'B', ENBLOC, Q_KEY_ESCAPE, L, "dial=e spk win=7 buf=12", "key:F809/3 lcd:[]/0 digits=0"},
    {'B', IDLE, Q_KEY_ESCAPE, L, "", "key:F809/3"},
    {'B', IDLE, Q_KEY_ESCAPE, C, "", "tone0"},
    // hold
    {'B', CONNECTED, Q_KEY_HOLD, N, "hook sys=0", "tone ev:0/121"},
    {'B', IDLE, Q_KEY_HOLD, N, "", "tone ev:0/121"},
    {'B', CONNECTED, Q_KEY_HOLD, N, "hook sys=0 win=3", "tone"},
    {'B', CONNECTED, Q_KEY_HOLD, N, "hook sys=0 vol", "tone"},
    // send
    {'B', ENBLOC, Q_KEY_SEND, N, "dial=e spk win=7 buf=12", "tone key:F808/0 dial:12 own=1 digits=0"},
    {'B', ENBLOC, Q_KEY_SEND, N, "dial=e spk win=7", "tone key:F808/0"},
    {'B', CONNECTING, Q_KEY_SEND, N, "hook sys=5", "tone key:F808/0 ev:0/128"},
    {'B', IDLE, Q_KEY_SEND, N, "", "tone key:F808/0"},
    {'B', IDLE, Q_KEY_SEND, L, "", "key:F808/0 redial"},
    {'B', ENBLOC, Q_KEY_SEND, L, "dial=e spk win=7 buf=12", "key:F808/0"},
    {'B', ENBLOC, Q_KEY_SEND, L, "dial=e spk win=7", "key:F808/0 redial"},
    {'B', IDLE, Q_KEY_SEND, L, "prot", "key:F808/0"},
    {'B', IDLE, Q_KEY_SEND, C, "", "tone"},
    // enter, manner, transfer
    {'B', IDLE, Q_KEY_ENTER, N, "vol", "tone key:F806/0 vol=0"},
    {'B', IDLE, Q_KEY_MANNER, N, "", "tone manner=1 led+36"},
    {'B', IDLE, Q_KEY_TRANSFER, N, "", "tone key:F816/0 mmc=1 ev:0/122"},
    {'B', MMC, Q_KEY_TRANSFER, N, "mmc", "tone key:F816/0 mmc=0 idle ev:0/122"},
    {'B', MMC, Q_KEY_TRANSFER, N, "mmc hook", "tone key:F816/0 mmc=0 ev:0/122"},
    {'B', CONNECTED, Q_KEY_TRANSFER, N, "hook sys=0", "tone key:F816/0 ev:0/122"},
    {'B', CONNECTED, Q_KEY_TRANSFER, N, "hook sys=0 prot", "tone key:F816/0"},
    {'B', CONNECTED, Q_KEY_TRANSFER, L, "hook sys=0", ""},
    // record, play and secretary: program keys 61-63
    {'B', IDLE, Q_KEY_RECORD, N, "", "tone busy:0 prog:61"},
    {'B', CONNECTED, Q_KEY_PLAY, N, "hook sys=0", "tone busy:0 prog:62"},
    {'B', IDLE, Q_KEY_SECRETARY, N, "", "tone busy:0 prog:63"},
    {'B', IDLE, Q_KEY_SECRETARY, N, "prot", "tone"},
    {'B', IDLE, Q_KEY_PLAY, N, "win=2", "tone"},
    {'B', IDLE, Q_KEY_RECORD, L, "", ""},
    // keys the applications give their meaning
    {'B', IDLE, Q_KEY_LEFT, N, "", "tone key:F800/0"},
    {'B', CONNECTED, Q_KEY_DOWN, L, "hook sys=0", "tone key:F803/3"},
    {'B', IDLE, Q_KEY_WHEEL_UP, L, "", "key:F802/0"},
    {'B', IDLE, Q_KEY_WHEEL_DOWN, N, "", "key:F803/0"},
    {'B', IDLE, Q_KEY_MENU, N, "", "tone key:F807/0"},
    {'B', IDLE, Q_KEY_MENU, L, "", ""},
    {'B', IDLE, Q_KEY_L1, N, "", "tone key:F911/0"},
    {'B', CONNECTED, Q_KEY_R6, N, "hook sys=0", "tone key:FF36/0"},
    {'B', IDLE, Q_KEY_AOM, N, "", "tone key:F813/0"},
    {'B', IDLE, Q_KEY_AOM1, L, "", "protect=1"},
    {'B', IDLE, Q_KEY_AOM2, N, "", ""},
};

// The whole table runs inside one test and so on one fixture object; apply() is what keeps the
// rows independent of each other.
class KeyHandlers : public CallWorld {
 protected:
  // Applies the row's conditions to a fresh call state.
  void apply(const Case& c) {
    // Has to come before the words are applied. Words such as hook and vol can only switch a
    // condition on, and prot adds to a counter, so anything left by the previous row would leak
    // into this one.
    reset_call();
    // One second is longer than the 320 ms of SPEAKER and the 400 ms of TRANSFER and AOM. Without
    // the step, neighbouring rows for the same key could be dropped as bounces and show no
    // effects.
    advance_ms(1000);  // the debounced keys' last times (0) lie far back
    // The handle and the digit buffer are shared with the call manager's tasks, so the row is set
    // up under the lock and no task that takes it sees half of the conditions.
    q_cm_lock(cm);
    // Only the call state is set here; the window and the PBX's status keep their reset values
    // unless the row names them. This matters: for KP, volume down when connected with sys=0 sends
    // ev:0/124, but without that word it opens the popup instead.
    q_cm_set_state(cm, c.state);
    std::istringstream in(c.setup);
    // A test of rfind(prefix, 0) against 0 matches only at the start of the word, and substr()
    // then skips the prefix with its equals sign: vmode=1 is cut at 6 and leaves 1. A number must
    // follow, because stoi throws without one. An unknown word fails the test but does not stop
    // the row.
    for (std::string w; in >> w;) {
      if (w == "dial=e") cm->phone_setup.dial_mode = q_cm_dial_mode_enbloc();
      else if (w == "dial=m") cm->phone_setup.dial_mode = Q_KV_DIAL_MODE_MIXED;
      else if (w == "vol") cm->is_vol_state = 1;
      else if (w.rfind("win=", 0) == 0) cm->WinState = (uint32_t)std::stoi(w.substr(4));
      else if (w == "prot") JwCmProtectDialogSet(1);
      else if (w == "head") cm->phone_setup.headset_use = 1;
      else if (w == "hook") cm->hook = 1;
      else if (w == "spk") cm->speaker = 1;
      else if (w.rfind("sys=", 0) == 0) cm->sys_status = (uint32_t)std::stoi(w.substr(4));
      else if (w.rfind("buf=", 0) == 0) std::strcpy(gJwCmDigitBuf, w.substr(4).c_str());
      else if (w == "bgm") cm->bgm_state = 1;
      else if (w.rfind("vmode=", 0) == 0) cm->enbloc_vmode = (uint32_t)std::stoi(w.substr(6));
      else if (w == "aomidle") call_world::aom_idle = 1;
      else if (w == "mmc") cm->is_mmc_state = 1;
      else if (w == "aomflag") q_cm_set_overlap_aom_flag(1);
      else ADD_FAILURE() << "unknown set-up word " << w;
    }
    // Released before the key is sent: the key is handled in the CM_DRN4870W task, which needs
    // this same lock.
    q_cm_unlock(cm);
  }
};

// Runs the table once per protocol family. A 'B' row is therefore pressed twice and must have the
// same effects both times; behaviour that differs needs separate 'K' and 'I' rows, as for the
// volume keys while ringing.
TEST_F(KeyHandlers, PerKeyAndStateAsATable) {
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    // Chosen before apply(), because the dial mode codes depend on the family: 0 is en-bloc for KP
    // but not for IAP, where 1 is. This way dial=e is set up under the family being tested.
    set_protocol_type(family);
    for (const Case& c : kCases) {
      // Only 'K' and 'I' are filtered, so a row with any other letter runs for both families.
      if ((c.family == 'K' && family != Q_CM_PROTOCOL_KP) || (c.family == 'I' && family != Q_CM_PROTOCOL_IAP))
        continue;
      // Set before apply(), so an unknown set-up word is also reported with its row. The key is
      // printed in decimal, so '5' appears as 53 and not as the 0035 of the effects.
      SCOPED_TRACE(std::string(family ? "KP" : "IAP") + " state " + std::to_string(c.state) + " key " +
                   std::to_string(c.key) + "/" + std::to_string(c.kind) + " [" + c.setup + "]");
      apply(c);
      // The expected words are sorted for the comparison, so a row can list them in any order, but
      // it proves nothing about which effect came first; a test that depends on order has to read
      // the messages itself. Conditions set by apply() are not counted as effects. A mismatch does
      // not end the loop, so one run shows every failing row.
      EXPECT_EQ(press(c.key, c.kind), sorted(c.expect));
    }
  }
  // Puts back KP, the family set from boot, for whatever runs next. Failed rows do not return
  // early, so this line is still reached after them.
  set_protocol_type(Q_CM_PROTOCOL_KP);
}

}  // namespace
