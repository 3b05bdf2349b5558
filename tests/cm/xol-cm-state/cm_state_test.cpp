// The call state machine as a table: each row a state, the PBX's call
// status, the applications' window, the loudspeaker and hook, the dial mode
// and the flags, then the state reached, every effect of the step and its
// trace line. The table runs in both protocol families.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-task/xol_cm_digit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/call_world.h"

namespace {

// Zero is free for this because the states below start at 1.
constexpr uint32_t U = 0;  // "unchanged" in the table's to column
// Short names that keep the table's rows on one line. Their values go straight into q_cm_set_state
// and are compared with cm->state, so they must stay equal to the machine's own state numbers.
enum : uint32_t { IDLE = 1, ENBLOC = 2, OVERLAP = 3, CONNECTING = 4, CONNECTED = 5, RINGING = 6, DISC = 7,
                  CONF = 8, CONFING = 9, MMC = 10, PCLINK = 11, PROG = 12 };

// One row of the table. The columns up to winreg are the start values that run() stores in the
// handle and the fixture; the last three are what must come out. Spk, hook, own and mmc serve
// twice, since run() also compares them with the values after the step.
struct Case {
  uint32_t from, S, W;
  int spk, hook;
  // Selects the dial mode in run(), where any letter other than 'o' and 'e' means mixed.
  char dial;  // 'o' overlap, 'e' en-bloc, 'm' mixed (IAP only)
  int headset, mmc, own, winreg;
  // For a row with U the machine must also return 1, whatever the state is.
  uint32_t to;          // U: nothing changes
  // Words separated by blanks, one for each observed effect. An effect missing here fails the row
  // just as a surplus one does, so an empty string claims that the step had none of the effects
  // run() looks for.
  const char* effects;  // what the step did, in a fixed order
  const char* trace;    // the transition's line on the CM channel, or "" for none
};

// the flags' start values: spk/hook as given, group_listen 1, protect 1,
// digit buffer "12", aom_soft 3
const Case kCases[] = {
    // from IDLE
    {IDLE, 1, 7, 1, 0, 'e', 0, 0, 0, 1, ENBLOC, "led+0", ""},
    {IDLE, 1, 7, 0, 0, 'm', 0, 0, 0, 1, ENBLOC, "", ""},
    {IDLE, 1, 7, 0, 0, 'o', 0, 0, 0, 1, U, "", ""},
    {IDLE, 6, 0, 0, 0, 'o', 0, 0, 0, 1, RINGING, "protect led+39 aom", "*****1. IDLE --> RINGING*****"},
    {IDLE, 0, 0, 0, 0, 'o', 0, 0, 0, 1, CONNECTED, "protect aom", "*****5. IDLE --> CONNECTED*****"},
    {IDLE, 10, 0, 0, 0, 'o', 0, 1, 1, 1, MMC, "", "*****3. IDLE --> MMC_MODE*****"},
    {IDLE, 11, 0, 0, 0, 'e', 0, 0, 1, 1, OVERLAP, "aom own=0", "*****2-1. IDLE --> OVERLAP_DIAL*****"},
    {IDLE, 10, 0, 1, 0, 'o', 0, 0, 0, 1, OVERLAP, "aom anim10", "*****2-3. IDLE --> OVERLAP_DIAL*****"},
    {IDLE, 11, 0, 1, 0, 'o', 0, 0, 0, 0, U, "", ""},
    {IDLE, 10, 0, 0, 0, 'e', 0, 0, 0, 1, OVERLAP, "aom", "*****6. IDLE --> OVERLAP_DIAL *****"},
    {IDLE, 1, 3, 0, 0, 'o', 0, 0, 0, 1, CONF, "", "*****5. IDLE --> CONFERENCE*****"},
    {IDLE, 7, 0, 0, 0, 'o', 0, 0, 0, 1, DISC, "", "*****8. IDLE --> ERROR*****"},
    {IDLE, 2, 0, 0, 0, 'o', 0, 0, 0, 1, U, "", ""},
    // from ENBLOC_DIAL
    {ENBLOC, 1, 1, 1, 0, 'e', 1, 0, 1, 1, OVERLAP, "clear aom own=0", "***** 5. ENBLOC_DIAL --> OVERLAP DIALING*****"},
    {ENBLOC, 6, 0, 1, 0, 'e', 1, 0, 0, 1, U, "", ""},
    {ENBLOC, 1, 0, 0, 0, 'e', 0, 0, 0, 1, IDLE, "", "*****1-1. ENBLOC_DIAL --> IDLE*****"},
    {ENBLOC, 1, 7, 0, 0, 'e', 0, 0, 0, 1, RINGING, "protect clear led+39", "***** ENBLOC_DIAL --> RINGING*****"},
    {ENBLOC, 6, 1, 0, 0, 'e', 0, 0, 0, 1, U, "", ""},
    {ENBLOC, 6, 7, 0, 1, 'e', 0, 0, 0, 1, RINGING, "protect clear led+39", "*****1. IDLE --> RINGING*****"},
    {ENBLOC, 1, 0, 1, 1, 'e', 0, 0, 0, 1, IDLE, "led-0 spk=0 hook=0", "*****1-2. ENBLOC_DIAL --> IDLE*****"},
    {ENBLOC, 5, 1, 0, 1, 'e', 0, 0, 1, 1, CONNECTING, "clear aom own=0", "***** 2. ENBLOC_DIAL --> CONNECTING*****"},
    {ENBLOC, 1, 1, 1, 0, 'e', 0, 0, 1, 1, OVERLAP, "clear aom own=0", "***** 5. ENBLOC_DIAL --> OVERLAP DIALING*****"},
    {ENBLOC, 4, 1, 1, 0, 'e', 0, 0, 0, 1, DISC, "", "*****3. ENBLOC_DIAL --> DISCONNECTED*****"},
    {ENBLOC, 1, 1, 1, 0, 'e', 0, 0, 0, 1, U, "", ""},
    {ENBLOC, 1, 3, 0, 1, 'e', 0, 0, 0, 1, CONF, "clear", "*****3. ENBLOC_DIAL --> CONFERENCE*****"},
    // from OVERLAP_DIAL
    {OVERLAP, 1, 1, 0, 1, 'o', 0, 0, 0, 1, IDLE, "", "*****1. OVERLAP_DIAL --> IDLE *****"},
    {OVERLAP, 5, 1, 0, 1, 'o', 0, 0, 0, 1, CONNECTING, "aom", "*****2. OVERLAP_DIAL --> CONNECTING*****"},
    {OVERLAP, 9, 1, 0, 1, 'o', 0, 0, 0, 1, DISC, "", "*****3. OVERLAP_DIAL --> DISCONNECTED*****"},
    {OVERLAP, 0, 1, 0, 1, 'o', 0, 0, 0, 1, CONNECTED, "", "*****4. OVERLAP_DIAL --> CONNECTED*****"},
    {OVERLAP, 6, 1, 0, 1, 'o', 0, 0, 0, 1, U, "", ""},
    // from CONNECTING
    {CONNECTING, 1, 1, 0, 1, 'o', 0, 0, 0, 1, IDLE, "", "*****1. CONNECTING --> IDLE*****"},
    {CONNECTING, 0, 1, 0, 1, 'o', 0, 0, 0, 1, CONNECTED, "", "*****2. CONNECTING --> CONNECTED*****"},
    {CONNECTING, 3, 1, 0, 1, 'o', 0, 0, 0, 1, DISC, "", "*****3. CONNECTING --> DISCONNECTED*****"},
    {CONNECTING, 10, 1, 0, 1, 'o', 0, 0, 0, 1, OVERLAP, "", "*****4. CONNECTING --> OVERLAP_DIAL*****"},
    {CONNECTING, 11, 1, 0, 1, 'o', 0, 0, 0, 1, U, "", ""},
    // from CONNECTED
    {CONNECTED, 2, 1, 0, 1, 'o', 0, 0, 0, 1, DISC, "", "*****2. CONNECTED --> DISCONNECTED*****"},
    {CONNECTED, 10, 1, 0, 1, 'o', 0, 0, 0, 1, PROG, "", "*****3. CONNECTED --> PROGRESS CONFERENCING*****"},
    {CONNECTED, 1, 1, 0, 1, 'o', 0, 0, 0, 1, IDLE, "", "*****1-2. CONNECTED --> IDLE*****"},
    {CONNECTED, 12, 1, 0, 1, 'o', 0, 0, 0, 1, CONFING, "", "*****4. CONNECTED --> CONFERENCING*****"},
    {CONNECTED, 11, 1, 0, 1, 'o', 0, 0, 0, 1, U, "", ""},
    // from RINGING: an end of call gives IDLE, not DISCONNECTED
    {RINGING, 1, 0, 0, 0, 'o', 0, 0, 0, 1, IDLE, "", "*****1. RINGING --> IDLE*****"},
    {RINGING, 7, 0, 0, 0, 'o', 0, 0, 0, 1, IDLE, "", "*****1. RINGING --> IDLE*****"},
    {RINGING, 0, 0, 0, 1, 'o', 0, 0, 0, 1, CONNECTED, "", "*****2. RINGING --> CONNECTED*****"},
    {RINGING, 10, 0, 0, 0, 'o', 0, 0, 0, 1, U, "", ""},
    // from DISCONNECTED
    {DISC, 1, 1, 0, 0, 'o', 0, 0, 0, 1, IDLE, "", "*****1-1. DISCONNECTED --> IDLE*****"},
    {DISC, 10, 1, 0, 0, 'o', 0, 0, 0, 1, U, "", ""},
    {DISC, 1, 1, 0, 1, 'o', 0, 0, 0, 1, IDLE, "group=0", "*****1-2. DISCONNECTED --> IDLE*****"},
    {DISC, 10, 1, 0, 1, 'o', 0, 0, 0, 1, OVERLAP, "group=0", "*****2. DISCONNECTED --> OVERLAP_DIAL*****"},
    // from CONFERENCE
    {CONF, 1, 7, 1, 0, 'e', 0, 0, 0, 1, ENBLOC, "led+0", ""},
    {CONF, 6, 3, 0, 0, 'o', 0, 0, 0, 1, RINGING, "protect led+39", "*****1. CONFERENCE --> RINGING*****"},
    {CONF, 0, 3, 0, 0, 'o', 0, 0, 0, 1, CONNECTED, "protect", "*****5. CONFERENCE --> CONNECTED*****"},
    {CONF, 1, 0, 1, 1, 'o', 0, 0, 0, 1, IDLE, "spk=0 hook=0", "*****1-1. CONFERENCE --> IDLE*****"},
    {CONF, 10, 3, 0, 0, 'o', 0, 1, 1, 1, MMC, "", "*****3. CONFERENCE --> MMC_MODE*****"},
    {CONF, 11, 3, 0, 0, 'o', 0, 0, 1, 1, OVERLAP, "own=0", "*****2-1. CONFERENCE --> OVERLAP_DIAL*****"},
    {CONF, 10, 3, 0, 0, 'o', 0, 0, 0, 1, OVERLAP, "", "*****2-3. CONFERENCE --> OVERLAP_DIAL*****"},
    {CONF, 11, 3, 0, 0, 'e', 0, 0, 0, 1, OVERLAP, "", "*****6. CONFERENCE --> OVERLAP_DIAL *****"},
    {CONF, 12, 3, 0, 0, 'o', 0, 0, 0, 1, CONFING, "", "*****3. CONFERENCE --> CONFERENCING*****"},
    {CONF, 3, 3, 0, 0, 'o', 0, 0, 0, 1, DISC, "", "*****4. CONFERENCE --> DISCONNECTED*****"},
    // from CONFERENCING: status 13 ends it only with the handset or loudspeaker up
    {CONFING, 1, 3, 0, 0, 'o', 0, 0, 0, 1, IDLE, "", "*****1. CONFERENCING --> IDLE*****"},
    {CONFING, 13, 3, 0, 0, 'o', 0, 0, 0, 1, U, "", ""},
    {CONFING, 13, 3, 0, 1, 'o', 0, 0, 0, 1, DISC, "", "*****2. CONFERENCING --> DISCONNECTED*****"},
    {CONFING, 1, 3, 1, 0, 'o', 0, 0, 0, 1, IDLE, "group=0", "*****1-2. CONFERENCING --> IDLE*****"},
    {CONFING, 10, 3, 1, 0, 'o', 0, 0, 0, 1, OVERLAP, "", "*****3. CONFERENCING --> OVERLAP_DIAL*****"},
    // from MMC_MODE
    {MMC, 1, 0, 0, 0, 'o', 0, 1, 0, 1, IDLE, "mmc=0", "*****1. MMC_MODE --> IDLE *****"},
    {MMC, 6, 0, 0, 0, 'o', 0, 1, 0, 1, RINGING, "protect clear led+39 keymode0 mmc=0",
     "*****2. MMC_MODE --> RINGING*****"},
    {MMC, 10, 0, 0, 0, 'o', 0, 1, 0, 1, OVERLAP, "mmc=0", "*****2. MMC_MODE --> OVERLAP_DIAL*****"},
    // from PROG_CONF
    {PROG, 1, 1, 0, 0, 'o', 0, 0, 0, 1, IDLE, "", "*****1. PROGRESS CONFERENCING --> IDLE*****"},
    {PROG, 4, 1, 0, 1, 'o', 0, 0, 0, 1, DISC, "hook=0", "*****2. PROGRESS CONFERENCING --> DISCONNECTED*****"},
    {PROG, 1, 1, 0, 1, 'o', 0, 0, 0, 1, IDLE, "", "*****1-2. PROGRESS CONFERENCING --> IDLE*****"},
    {PROG, 4, 1, 0, 0, 'o', 0, 0, 0, 1, U, "", ""},
    // no rows
    {PCLINK, 6, 0, 0, 0, 'o', 0, 0, 0, 1, U, "", ""},
};

// Names a row by its start values for the failure message, since the rows have no names of their
// own. A family other than 0 is printed as KP.
std::string describe(const Case& c, int family) {
  std::ostringstream o;
  o << (family ? "KP" : "IAP") << " state " << c.from << " S=" << c.S << " W=" << c.W << " spk=" << c.spk
    << " hook=" << c.hook << " dial=" << c.dial << " headset=" << c.headset << " mmc=" << c.mmc << " own=" << c.own
    << " winreg=" << c.winreg;
  return o.str();
}

// run() prepares one row, lets the machine take a single step and turns everything observable into
// a line of words. The test compares these words with the table and looks for the trace line in
// last_console_, which run() leaves behind.
class StateMachine : public CallWorld {
 protected:
  // the effects of one evaluation, as the table writes them
  std::string run(const Case& c, uint32_t* result) {
    // Comes first, so that a row does not inherit what an earlier one changed; the fields the row
    // gives are written after it.
    reset_call();
    // The overlap and en-bloc values are fetched for each row, after the test has chosen the
    // family.
    cm->phone_setup.dial_mode = c.dial == 'o' ? q_cm_dial_mode_overlap()
                                : c.dial == 'e' ? q_cm_dial_mode_enbloc()
                                                : Q_KV_DIAL_MODE_MIXED;
    q_cm_set_state(cm, c.from);
    // Status, window and hook are written straight into the handle, so a row can combine values
    // without the messages and keys that would lead to them.
    cm->sys_status = c.S;
    cm->WinState = c.W;
    cm->speaker = (uint32_t)c.spk;
    cm->hook = (uint32_t)c.hook;
    cm->phone_setup.headset_use = (uint32_t)c.headset;
    cm->is_mmc_state = (uint32_t)c.mmc;
    cm->own_call_flag = (uint32_t)c.own;
    // The step can only be seen to clear this flag if it starts at 1; the "group" comparison
    // further down relies on the same 1.
    cm->group_listen = 1;
    // The 3 must match the one looked for in aom_calls below, which proves that the setting is
    // what was passed on.
    cm->phone_setup.aom_soft = 3;
    call_world::window_registered = c.winreg;
    // Started at 1 so that a 0 after the step can only come from the step; it is reported as
    // "protect".
    JwCmProtectDialogSet(1);
    // Any digits would do. What matters is that the buffer is not empty before the step, so that
    // an empty one afterwards can be reported as "clear".
    std::strcpy(gJwCmDigitBuf, "12");
    // Throws away what the preparation printed. Otherwise its output would be searched for trace
    // lines and LED changes as if the step had made it.
    console();
    *result = evaluate();
    std::vector<std::string> e;
    if (q_cm_protect_window() == 0) e.push_back("protect");
    if (gJwCmDigitBuf[0] == 0) e.push_back("clear");
    // Read once and kept, because the LED words, the trace line and the transition count must all
    // come from the same output.
    std::string text = console();
    for (const std::string& l : leds(text)) e.push_back(l);
    // Exactly one call with the value 3 counts as "aom". A second call or another value gives
    // "aom?", a word no row contains, so the row fails.
    if (call_world::aom_calls == std::vector<int>{3}) e.push_back("aom");
    else if (!call_world::aom_calls.empty()) e.push_back("aom?");
    // Animation and key mode carry their value in the word, as in "anim10". Any other indication
    // becomes "ind" and its id, which no row lists, so an unexpected message to the applications
    // fails the row.
    for (const auto& ind : indications()) {
      uint32_t id = AppDouble::id_of(ind);
      if (id == Q_KV_CM_IND_ANIMATION) e.push_back("anim" + std::to_string(AppDouble::value(ind)));
      else if (id == Q_KV_CM_IND_KEY_MODE) e.push_back("keymode" + std::to_string(AppDouble::value(ind)));
      else e.push_back("ind" + std::to_string(id));
    }
    // Adds a word only when the value changed, and names the new value. For the row from CONF with
    // S=1 and both spk and hook at 1, the step clears both and the words are "spk=0 hook=0".
    auto field = [&](const char* name, uint32_t was, uint32_t now) {
      if (was != now) e.push_back(std::string(name) + "=" + std::to_string(now));
    };
    field("spk", (uint32_t)c.spk, cm->speaker);
    field("hook", (uint32_t)c.hook, cm->hook);
    field("own", (uint32_t)c.own, cm->own_call_flag);
    field("mmc", (uint32_t)c.mmc, cm->is_mmc_state);
    // Compared with the fixed start value 1 because the table has no column for it.
    field("group", 1, cm->group_listen);
    std::string joined;
    // The MMC row with S=6 comes out as "protect clear led+39 keymode0 mmc=0": window, digits,
    // LED, indication, and then the changed field.
    for (const auto& w : e) joined += (joined.empty() ? "" : " ") + w;
    last_console_ = text;
    return joined;
  }
  // Splits at blanks, sorts and joins again, so two effect strings are equal when they hold the
  // same words the same number of times. Order is ignored, but an effect that happens twice still
  // differs from one that happens once.
  static std::string sorted(const std::string& words) {
    std::istringstream in(words);
    std::vector<std::string> v;
    for (std::string w; in >> w;) v.push_back(w);
    std::sort(v.begin(), v.end());
    std::string out;
    for (const auto& w : v) out += (out.empty() ? "" : " ") + w;
    return out;
  }
  // Counts the arrows in the output, each with a blank on both sides. This catches a second
  // transition in the same evaluation, which a search for the expected line alone would not
  // notice.
  static int transitions(const std::string& text) {
    int n = 0;
    for (size_t p = text.find(" --> "); p != std::string::npos; p = text.find(" --> ", p + 1)) ++n;
    return n;
  }
  // The whole output of the last run(), valid until the next one.
  std::string last_console_;
};

// Every row runs from a fresh preparation, so rows can be added, removed or reordered freely. The
// checks are EXPECT, which lets the remaining rows run after a failure.
TEST_F(StateMachine, TransitionsAsATable) {
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    set_protocol_type(family);
    for (const Case& c : kCases) {
      if (c.dial == 'm' && family == Q_CM_PROTOCOL_KP) continue;  // no mixed mode in KP
      // Puts the row's start values and the family into every failure reported until the end of
      // this pass.
      SCOPED_TRACE(describe(c, family));
      uint32_t r = 0;
      std::string effects = run(c, &r);
      // A U row expects the state it started from. State 11 with S=6, for example, must still be
      // 11 afterwards.
      uint32_t want = c.to == U ? c.from : c.to;
      EXPECT_EQ(cm->state, want);
      // The return value is the new state after a transition and 1 when nothing changed. As 1 is
      // also the number of IDLE, it cannot tell a move to IDLE from no move, and so cm->state is
      // checked separately.
      EXPECT_EQ(r, c.to == U ? 1u : c.to);
      // Sorted on both sides, so a row may list its words in any order.
      EXPECT_EQ(sorted(effects), sorted(c.effects));
      // This line is expected for every row, including those where nothing changes. It must show
      // the values from before the step: a row that clears spk and hook still expects them as 1
      // here.
      EXPECT_NE(last_console_.find("CUR STATE:[" + std::to_string(c.from) + "] SPK:[" + std::to_string(c.spk) +
                                   "] H_SET:[" + std::to_string(c.hook) + "] SYSSTATE:[" + std::to_string(c.S) + "]"),
                std::string::npos);
      // Rows without a trace line skip the search; the arrow count below then has to be 0.
      if (*c.trace) {
        EXPECT_NE(last_console_.find(c.trace), std::string::npos) << last_console_;
      }
      // one evaluation, at most one transition line (the en-bloc entries print none)
      EXPECT_EQ(transitions(last_console_), *c.trace ? 1 : 0) << last_console_;
    }
  }
  // The loop ends in IAP, so KP is put back for the tests that follow.
  set_protocol_type(Q_CM_PROTOCOL_KP);
}

// Where the machine declines to run, it must return its special result and leave the state alone,
// so neither a telephone without registration nor a state number beyond the table is moved by a
// pending status.
TEST_F(StateMachine, DoesNotRunUnregisteredOrOutOfRangeOrWithoutAHandle) {
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  // A ringing status is pending, so the machine has something to react to and the refusal comes
  // from the state alone.
  cm->sys_status = Q_CM_SYS_RINGING;
  EXPECT_EQ(evaluate(), Q_CM_STATE_NOT_RUN);
  EXPECT_EQ(cm->state, Q_CM_STATE_UNREGISTER);
  // One more than PROG, the highest state in the table, which makes it the first number out of
  // range.
  q_cm_set_state(cm, 13);
  EXPECT_EQ(evaluate(), Q_CM_STATE_NOT_RUN);
  EXPECT_EQ(cm->state, 13u) << "left as it is";
  // The machine is called directly here because evaluate() takes no handle; a null one must be
  // answered without being read.
  EXPECT_EQ(JwCmStateMachine(nullptr), 500u);
}

// A status that arrives too early must not be lost. It stays in the handle, and a later evaluation
// acts on it once the windows are registered.
TEST_F(StateMachine, OverlapDialWaitsForTheApplicationsScreens) {
  // the PBX's dial status before the applications registered their windows:
  // the next evaluation after they did moves on, with the animation
  cm->sys_status = 11;
  call_world::window_registered = 0;
  // The return value 1 means no change, and the state is checked as well because IDLE has the same
  // number.
  EXPECT_EQ(evaluate(), 1u);
  EXPECT_EQ(cm->state, Q_CM_STATE_IDLE);
  EXPECT_TRUE(indications().empty());
  // Only this flag changes between the two evaluations; the status is not sent again, which shows
  // that the stored one is enough.
  call_world::window_registered = 1;
  EXPECT_EQ(evaluate(), Q_CM_STATE_OVERLAP_DIAL);
  auto inds = indications();
  // Exactly one, so the refused first evaluation left no animation behind to be delivered now.
  ASSERT_EQ(inds.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(inds[0]), Q_KV_CM_IND_ANIMATION);
  // The same animation that the table writes as "anim10".
  EXPECT_EQ(AppDouble::value(inds[0]), 10u);
}

}  // namespace
