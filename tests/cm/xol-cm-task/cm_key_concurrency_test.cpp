// The key machine and the call state machine touch the digit buffer and the
// handle from two tasks: keys in CM_DRN4870W, PBX messages in CM. Both hold
// the handle lock, so a digit keyed while the other task clears the buffer is
// either cleared with it or kept whole: none is lost or garbled. Meant also
// for the ThreadSanitizer build.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "cm/xol-cm-task/xol_cm_digit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/call_world.h"

namespace {

class KeyConcurrency : public CallWorld {
 protected:
  // the pre-dial screen on the loudspeaker: the state machine leaves it be
  void enbloc() {
    q_cm_set_state(cm, Q_CM_STATE_ENBLOC_DIAL);
    cm->phone_setup.dial_mode = q_cm_dial_mode_enbloc();
    cm->speaker = 1;
    cm->WinState = Q_APP_STATE_ENBLOC;
  }
  void post_digit(char d) {
    const uint8_t m[10] = {0x7E, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, (uint8_t)d, 0x00};
    while (send_msg_to_cm_drn4870W(m, 10) != 0) std::this_thread::yield();
  }
  // the buffer holds exactly the digits keyed since the last clear
  void check(uint32_t keys_at_clear) {
    uint32_t since = q_cm_key_event_count() - keys_at_clear;
    size_t n = strnlen(gJwCmDigitBuf, sizeof gJwCmDigitBuf);
    ASSERT_EQ(n, since < 32 ? since : 32u) << gJwCmDigitBuf;
    for (size_t i = 0; i < n; ++i) ASSERT_TRUE(gJwCmDigitBuf[i] >= '0' && gJwCmDigitBuf[i] <= '9') << i;
  }
};

TEST_F(KeyConcurrency, NoDigitIsLostWhileTheOtherTaskClearsTheBuffer) {
  q_cm_lock(cm);
  enbloc();
  uint32_t keys_at_clear = q_cm_key_event_count();
  q_cm_unlock(cm);
  int clears = 0;
  for (int round = 0; round < 400; ++round) {
    post_digit((char)('0' + round % 10));
    q_cm_lock(cm);
    check(keys_at_clear);
    if (round % 5 == 4) {
      // the PBX side: the conference screen takes the call, the buffer is emptied
      cm->WinState = Q_APP_STATE_CONFERENCE;
      ASSERT_EQ(JwCmStateMachine(cm), Q_CM_STATE_CONFERENCE);
      keys_at_clear = q_cm_key_event_count();
      ++clears;
      enbloc();
    }
    q_cm_unlock(cm);
    if (round % 40 == 0) indications();  // the applications read their pipe
  }
  settle();
  q_cm_lock(cm);
  check(keys_at_clear);
  q_cm_unlock(cm);
  EXPECT_EQ(clears, 80);
}

TEST_F(KeyConcurrency, TheApplicationsCountTheirDialogsWhileKeysArrive) {
  // the applications' task opens and closes dialogs while CM_DRN4870W
  // handles keys and reads the counter
  q_cm_set_state(cm, Q_CM_STATE_CONNECTED);
  std::atomic<bool> stop{false};
  std::thread apps([&] {
    while (!stop.load()) {
      JwCmProtectDialogSet(1);
      JwCmProtectDialogSet(0);
    }
  });
  for (int i = 0; i < 200; ++i) post_digit('1');
  settle();
  stop.store(true);
  apps.join();
  EXPECT_EQ(q_cm_protect_window(), 0);
}

}  // namespace
