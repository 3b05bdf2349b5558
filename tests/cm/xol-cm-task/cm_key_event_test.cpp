// The key dispatcher beyond the per-key table: refused codes and press
// kinds, the debounce of three keys on the simulated clock, the hot-desk
// filter, the hook-off held back on the add-on module's idle screen, the dial
// modes of both families, the handlers' refusals while unregistered, and the
// error dialog.
#include <gtest/gtest.h>

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-task/xol_cm_digit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-task/xol_cm_key_handler.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/call_world.h"

namespace {

class KeyDispatcher : public CallWorld {
 protected:
  void SetUp() override {
    CallWorld::SetUp();
    advance_ms(1000);
  }
  int dispatch(uint32_t code, uint32_t state) {
    q_cm_lock(cm);
    int r = JwCmKeyEventProcess(cm, code, state);
    q_cm_unlock(cm);
    return r;
  }
};

TEST_F(KeyDispatcher, UnknownCodesAndPressKindsAreRefused) {
  begin();
  EXPECT_EQ(dispatch(0x41, 0), 10);
  EXPECT_EQ(dispatch('5', 2), 10);
  EXPECT_EQ(dispatch(Q_KEY_L6 + 1, 0), 10);
  std::string out = console();
  EXPECT_EQ(effects(), "");
  EXPECT_NE(out.find("Error, ?????? key pressed, keycode = 00041, return"), std::string::npos) << out;
  EXPECT_NE(out.find("Error, ?????? key status = 0x02 "), std::string::npos);
  // a wheel step of any reported kind is a normal press
  EXPECT_EQ(dispatch(Q_KEY_WHEEL_DOWN, 7), 1);
  EXPECT_EQ(effects(), "key:F803/0");
  begin();
  EXPECT_EQ(dispatch('5', 0), 1);
  EXPECT_NE(console().find("......key = Q_KEY_5(code=0x0035), status = NormKeyState"), std::string::npos);
}

TEST_F(KeyDispatcher, DebounceKeepsTheLastAcceptedTime) {
  // SPEAKER 320 ms: 300 ms after an accepted press the next is dropped, 320
  // ms after the accepted one a press acts again
  EXPECT_EQ(press(Q_KEY_SPEAKER), "ev:0/120 key:F818/0");
  advance_ms(300);
  EXPECT_EQ(press(Q_KEY_SPEAKER), "");
  advance_ms(20);
  EXPECT_EQ(press(Q_KEY_SPEAKER), "ev:0/120 key:F818/0");
  // TRANSFER 400 ms: a long press 500 ms after an accepted one does nothing
  // but becomes the last time, so a press 300 ms after it is dropped
  reset_call();
  EXPECT_EQ(press(Q_KEY_TRANSFER), "ev:0/122 key:F816/0 mmc=1 tone");
  advance_ms(500);
  EXPECT_EQ(press(Q_KEY_TRANSFER, Q_KEY_STATE_LONG), "");
  advance_ms(300);
  EXPECT_EQ(press(Q_KEY_TRANSFER), "");
  advance_ms(100);
  EXPECT_EQ(press(Q_KEY_TRANSFER), "ev:0/122 key:F816/0 tone");
  // AOM has its own pair: a TRANSFER just now does not hold it back
  EXPECT_EQ(press(Q_KEY_AOM), "key:F813/0 tone");
  advance_ms(399);
  EXPECT_EQ(press(Q_KEY_AOM), "");
}

TEST_F(KeyDispatcher, HotDeskLoginWindowTakesDigitsAndSwallowsTheHandset) {
  q_cm_set_state(cm, Q_CM_STATE_CONNECTED);
  cm->hook = 1;
  cm->sys_status = 0;
  call_world::app_state = Q_APP_STATE_PCLINK;
  struct Row {
    uint32_t key, kind;
    const char* expect;
  };
  const Row rows[] = {
      {'5', 0, "key:0035/0 tone5"},          // to the login window only
      {'*', 0, ""},                          // skipped
      {Q_KEY_OFF_HOOK, 0, ""},
      {Q_KEY_SPEAKER, 0, ""},
      {Q_KEY_HOLD, 0, ""},
      {Q_KEY_VOL_UP, 0, ""},
      {Q_KEY_LEFT, 0, "key:F800/0 tone"},    // processed as usual
      {'5', Q_KEY_STATE_LONG, "ev:41/5 tone5"},
      {Q_KEY_ON_HOOK, 0, "ev:2/0 hook=0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    EXPECT_EQ(press(r.key, r.kind), r.expect);
  }
}

TEST_F(KeyDispatcher, HotDeskTracesNameTheKeyKind) {
  call_world::app_state = Q_APP_STATE_PCLINK;
  console();
  key('5');
  key('#');
  key(Q_KEY_MENU);
  std::string out = console();
  EXPECT_NE(out.find("cm->state=1, cm->WinState=0, cm->SysState=1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("JwHotDeskEventProcess["), std::string::npos);
  EXPECT_NE(out.find("] Number Key !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n"), std::string::npos);
  EXPECT_NE(out.find("] Other key Skipped!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n"), std::string::npos);
  EXPECT_NE(out.find("] Another key event should be processed !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n"),
            std::string::npos);
}

TEST_F(KeyDispatcher, HookOffHeldBackOnTheAddOnModuleScreenGoesOutWithTheFirstDigit) {
  call_world::aom_idle = 1;
  EXPECT_EQ(press(Q_KEY_OFF_HOOK), "aomflag=1 dsptone:on hook=1 key:F821/0");
  begin();
  key('5');
  // the PBX hears the hook-off first, then the digit
  std::vector<std::vector<uint8_t>> got;
  for (auto& g : pbx_->drain()) got.push_back(g.bytes);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(hex(got[0]).substr(30), "27 00 01 00");
  EXPECT_EQ(hex(got[1]).substr(30), "27 00 04 05");
  EXPECT_EQ(effects(), "aomflag=0 dsptone:off key:0035/0 tone5");
  EXPECT_EQ(press('6'), "ev:4/6 key:0036/0 tone6");
  // a hook-on in between lets the flag go with the tone and tells nobody
  reset_call();
  call_world::aom_idle = 1;
  press(Q_KEY_OFF_HOOK);
  EXPECT_EQ(press(Q_KEY_ON_HOOK), "aomflag=0 dsptone:off hook=0 key:F820/0");
  EXPECT_EQ(press('6'), "ev:4/6 key:0036/0 tone6");
}

TEST_F(KeyDispatcher, DialModeCodesOfBothFamilies) {
  struct Row {
    int family;
    uint32_t mode;
    bool enbloc;
  };
  const Row rows[] = {{Q_CM_PROTOCOL_KP, 0, true},  {Q_CM_PROTOCOL_KP, 1, false}, {Q_CM_PROTOCOL_IAP, 0, false},
                      {Q_CM_PROTOCOL_IAP, 1, true}, {Q_CM_PROTOCOL_IAP, 2, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.family) + "/" + std::to_string(r.mode));
    set_protocol_type(r.family);
    reset_call();
    cm->phone_setup.dial_mode = r.mode;
    std::string e = press('3');
    EXPECT_EQ(e.find("enbloc:1") != std::string::npos, r.enbloc) << e;
    EXPECT_EQ(e.find("ev:4/3") != std::string::npos, !r.enbloc) << e;
  }
  // mixed: a digit starts en-bloc dialling, the handset reports to the PBX
  reset_call();
  cm->phone_setup.dial_mode = Q_KV_DIAL_MODE_MIXED;
  EXPECT_EQ(press(Q_KEY_OFF_HOOK), "ev:1/0 hook=1 key:F821/0");
  set_protocol_type(Q_CM_PROTOCOL_KP);
}

TEST_F(KeyDispatcher, HandlersDoNothingWhileUnregistered) {
  using H = uint32_t (*)(QCm*, uint32_t);
  struct Row {
    H handler;
    uint32_t code;
    uint32_t result;
  };
  const Row rows[] = {
      {JwNumericNormKeyEventProcess, '5', 1001}, {JwNumericLongKeyEventProcess, '5', 1001},
      {JwNumericContKeyEventProcess, '5', 1001}, {JwHookOnEventProcess, Q_KEY_ON_HOOK, 1001},
      {JwHookOffEventProcess, Q_KEY_OFF_HOOK, 1001}, {JwSpeakerEventProcess, Q_KEY_SPEAKER, 1001},
      {JwVolumeKeyEventProcess, Q_KEY_VOL_UP, 1001}, {JwConferenceKeyEventProcess, Q_KEY_CONFERENCE, 1001},
      {JwEndKeyEventProcess, Q_KEY_CALL_END, 1001}, {JwCancelNormKeyEventProcess, Q_KEY_ESCAPE, 1001},
      {JwCancelLongKeyEventProcess, Q_KEY_ESCAPE, 1001}, {JwHoldKeyEventProcess, Q_KEY_HOLD, 1001},
      {JwSendNormKeyEventProcess, Q_KEY_SEND, 1001}, {JwSendLongKeyEventProcess, Q_KEY_SEND, 1001},
      {JwTransferKeyEventProcess, Q_KEY_TRANSFER, 1001}, {JwMannerKeyEventProcess, Q_KEY_MANNER, 1},
      {JwEnterKeyEventProcess, Q_KEY_ENTER, 1}, {JwRecordKeyEventProcess, Q_KEY_RECORD, 1},
      {JwPlayKeyEventProcess, Q_KEY_PLAY, 1}, {JwSecretaryKeyEventProcess, Q_KEY_SECRETARY, 1},
  };
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    set_protocol_type(family);
    for (const Row& r : rows) {
      SCOPED_TRACE(std::to_string(family) + ": " + std::to_string(r.code));
      reset_call();
      q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
      begin();
      q_cm_lock(cm);
      EXPECT_EQ(r.handler(cm, r.code), r.result);
      EXPECT_EQ(r.handler(nullptr, r.code), 500u);
      q_cm_unlock(cm);
      std::string e = effects();
      EXPECT_EQ(e.find("ev:"), std::string::npos) << e;  // nothing reaches the PBX
    }
  }
  set_protocol_type(Q_CM_PROTOCOL_KP);
  // the steps before the state test still happen
  reset_call();
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  begin();
  q_cm_lock(cm);
  JwNumericNormKeyEventProcess(cm, '5');
  JwHookOffEventProcess(cm, Q_KEY_OFF_HOOK);
  EXPECT_EQ(JwNumericNormKeyEventProcess(cm, 0x20), Q_CM_KEY_NOT_DIAL_KEY);
  q_cm_unlock(cm);
  EXPECT_EQ(effects(), "hook=1 key:0035/0");
}

TEST_F(KeyDispatcher, ErrorDialog) {
  begin();
  EXPECT_EQ(JwCmErrorDialog(cm, 7), 1);
  auto inds = indications();
  ASSERT_EQ(inds.size(), 1u);
  EXPECT_EQ(inds[0].size(), 8u);
  EXPECT_EQ(AppDouble::id_of(inds[0]), 54u);
  EXPECT_EQ(AppDouble::value(inds[0]), 7u);
  EXPECT_EQ(JwCmErrorDialog(nullptr, 7), 500);
}

TEST_F(KeyDispatcher, ProtectDialogCounter) {
  JwCmProtectDialogSet(1);
  JwCmProtectDialogSet(1);
  EXPECT_EQ(q_cm_protect_window(), 2);
  JwCmProtectDialogSet(0);
  EXPECT_EQ(q_cm_protect_window(), 1);
  JwCmProtectDialogSet(7);
  JwCmProtectDialogSet(7);
  EXPECT_EQ(q_cm_protect_window(), 0) << "never below 0";
  JwCmProtectDialogSet(1);
  EXPECT_EQ(JwCmProtectDialogSet(2), 1);
  EXPECT_EQ(q_cm_protect_window(), 0);
  std::string out = console();
  EXPECT_NE(out.find("protect DialogBox is On"), std::string::npos);
  EXPECT_NE(out.find("protect DialogBox is Off"), std::string::npos);
}

}  // namespace
