// The call manager's handle and its two tasks: start-up values, the internal
// queue and its refusals, keys, the one-second tick with its period step and
// abnormal-state reset, and network status; and a key pressed on the board
// reaching the CM_DRN4870W task through MAIN and the key reports.
#include <gtest/gtest.h>

#include <cstring>

#include "bsp/keypad/kpad_drv.h"
#include "bsp/watchdog/ext_watchdog.h"
#include "cm/xol-cm-pclink/xol_cm_pclink.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/cm_task_msg.h"
#include "pform/application/main/ip_conflict.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/uiu/uiu_start.h"
#include "sim/board.h"
#include "target/board.h"
#include "support/cm_world.h"
#include "support/platform_doubles.h"

namespace {

class CmTask : public CmWorld {};

TEST_F(CmTask, StartUpValues) {
  EXPECT_EQ(get_protocol_type(), 1) << "KP from boot";
  EXPECT_EQ(cm->state, Q_CM_STATE_UNREGISTER);
  EXPECT_EQ(cm->ttl, 5);
  EXPECT_EQ(cm->ver_result, -1);
  EXPECT_EQ(cm->link_up, 1u);
  EXPECT_EQ(cm->reg_mark, 255u);
  EXPECT_EQ(cm->sys_status, 1u);
  EXPECT_STREQ(cm->system_ip, "127.0.0.1");
  EXPECT_STREQ(cm->phone_id, "4021");
  EXPECT_EQ(cm->server_ip, kPbxIp);
  EXPECT_EQ(cm->phone_ip, kPhoneIp);
  EXPECT_EQ(cm->phone_setup.bgm_vol, 4u);
  EXPECT_EQ(cm->phone_setup.ring_vol_table[7], 9u);
  for (int i = 0; i < Q_CM_REQUEST_ITEMS; ++i) EXPECT_EQ(cm->request_data[i], -1);
  EXPECT_EQ(cm->db0[Q_CM_DB0_KP_FF_FROM], 0xFF);
  EXPECT_EQ(cm->db0[Q_CM_DB0_KP_FF_FROM + Q_CM_DB0_KP_FF_COUNT], 0x00);
  EXPECT_EQ(cm->lcd[1][24].ch, ' ');
  EXPECT_GT(cm->req_ca_fd, 0);
}

TEST_F(CmTask, BusyForReclaimByState) {
  for (uint32_t s = 0; s <= 12; ++s) {
    q_cm_set_state(cm, s);
    EXPECT_EQ(is_cm_state_busy_for_doreclaim() != 0, s >= 3) << s;
  }
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  cm->prog_busy = 1;
  EXPECT_TRUE(is_cm_state_busy_for_doreclaim());
  cm->prog_busy = 0;
}

TEST_F(CmTask, PrintQcmNeverShowsThePassword) {
  std::strcpy(cm->phone_setup.passwd, "7391");
  console();
  print_qcm("all");
  std::string out = console();
  EXPECT_NE(out.find("p_cm->state = Q_CM_STATE_UNREGISTER, 0"), std::string::npos) << out;
  EXPECT_NE(out.find("ttl = 5"), std::string::npos);
  EXPECT_EQ(out.find("7391"), std::string::npos);
  EXPECT_EQ(out.find("secret-pass"), std::string::npos);
  print_qcm("db0");
  EXPECT_EQ(console(), "");
}

TEST_F(CmTask, QueueRefusals) {
  // a message of another magic is taken and dropped without effect
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  uint32_t keys = q_cm_key_event_count();
  EXPECT_EQ(post({0x7F, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x35, 0x00}), 0);
  EXPECT_EQ(q_cm_key_event_count(), keys);
  EXPECT_EQ(set_drn4870W_queue_id(0), -1);
  // the queue holds 50: the 51st post while the task is held is refused
  q_cm_lock(cm);
  const uint8_t k[10] = {0x7E, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x37, 0x00};
  int accepted = 0;
  console();
  for (int i = 0; i < 70; ++i) accepted += send_msg_to_cm_drn4870W(k, 10) == 0;
  std::string out = console();
  q_cm_unlock(cm);
  settle();
  // the task may take one message before it waits for the lock
  EXPECT_GE(accepted, Q_CM_TASK_QUEUE_DEPTH);
  EXPECT_LE(accepted, Q_CM_TASK_QUEUE_DEPTH + 1);
  EXPECT_NE(out.find("[send_msg_to_cm_drn4870W]ERROR in q_os_msgq_send(key:0x37)"), std::string::npos) << out;
  EXPECT_NE(out.find("4870W Rxerror, size =10, msg->size = 0"), std::string::npos);
  EXPECT_EQ(out.find("Count over of interrupt event message."), std::string::npos);
  // messages of another magic are taken without clearing the counter: the
  // 61st post since the last good one is reported
  console();
  const uint8_t bad[10] = {0x7F, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x37, 0x00};
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(send_msg_to_cm_drn4870W(bad, 10), 0);
    settle();
  }
  EXPECT_EQ(console().find("Count over"), std::string::npos);
  ASSERT_EQ(send_msg_to_cm_drn4870W(bad, 10), 0);
  EXPECT_NE(console().find("[send_msg_to_cm_drn4870W] Count over of interrupt event message."), std::string::npos);
}

TEST_F(CmTask, KeyWhileUnregisteredOnlySoundsItsTone) {
  uint32_t keys = q_cm_key_event_count();
  uint32_t tones = pm_keytone_state().played;
  key('7');
  key('#');
  key(0xF808);
  EXPECT_EQ(q_cm_key_event_count(), keys);
  EXPECT_EQ(pm_keytone_state().played, tones + 3);
  EXPECT_EQ(pm_keytone_state().last_digit, -1) << "SEND: the general key tone";
  // registered (idle): the key reaches the key machine
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  key('7');
  EXPECT_EQ(q_cm_key_event_count(), keys + 1);
  // while the link is down it is dropped again
  net_status(Q_CM_NET_LINK_DOWN);
  key('7');
  EXPECT_EQ(q_cm_key_event_count(), keys + 1);
  // hot-desk mode lets keys through while unregistered
  net_status(Q_CM_NET_LINK_UP);
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  cm->hotdesk_status_flag = 1;
  key(0xF821);
  EXPECT_EQ(q_cm_key_event_count(), keys + 2);
}

TEST_F(CmTask, InvalidStateIsReplacedByIdle) {
  cm->state = 77;
  tick();
  EXPECT_EQ(cm->state, Q_CM_STATE_IDLE);
}

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

TEST_F(CmTask, TicksDriveThePeriodStep) {
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  q_cm_regist_start(cm);   // ttl becomes 10 while registering
  console();
  tick(30);
  std::string out = console();
  EXPECT_EQ(count(out, "_q_cm_tmr_registerstart....\n"), 3u) << out;
  EXPECT_EQ(count(out, "[Timer_linktest]"), 0u);
  q_cm_regist_stop(cm);
  q_cm_linktest_start(cm);
  cm->ttl = 30;
  tick(60);
  out = console();
  EXPECT_EQ(count(out, "[Timer_linktest]"), 2u);
  // during an address conflict ticks count but trigger nothing
  is_ip_conflict = 1;
  tick(30);
  is_ip_conflict = 0;
  out = console();
  EXPECT_EQ(count(out, "[Timer_linktest]"), 0u);
  EXPECT_NE(out.find("Discard timer message because IP Conflict"), std::string::npos);
}

TEST_F(CmTask, FifthIdlePeriodStepResetsTheTelephone) {
  // neither registration nor link test: the fifth period step resets, also
  // when other steps came between
  q_cm_regist_start(cm);
  cm->ttl = 5;
  tick(5);
  q_cm_regist_stop(cm);
  cm->ttl = 5;
  platform_double::clear_calls();
  tick(4 * 5);
  EXPECT_TRUE(platform_double::calls_starting("app_hw_reset").empty());
  tick(5);
  auto resets = platform_double::calls_starting("app_hw_reset");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_NE(resets[0].find("Abnormal state(regist_state = false, link_state = false)"), std::string::npos);
}

TEST_F(CmTask, HotDeskModeNeverResets) {
  cm->hotdesk_status_flag = 2;
  platform_double::clear_calls();
  tick(5 * 10);
  EXPECT_TRUE(platform_double::calls_starting("app_hw_reset").empty());
}

TEST_F(CmTask, NetworkStatus) {
  net_status(Q_CM_NET_LINK_DOWN);
  EXPECT_EQ(cm->link_up, 0u);
  console();
  tick(5);
  EXPECT_NE(console().find("Timer Msg event...LAN disconnected..."), std::string::npos);
  net_status(Q_CM_NET_LINK_UP);
  EXPECT_EQ(cm->link_up, 1u);
  net_status(Q_CM_NET_IP_CONFLICT);
  EXPECT_EQ(cm->ip_conflict, 1u);
  EXPECT_EQ(cm->regist_running, 1u) << "registration starts over";
  EXPECT_EQ(q_cm_task_vars().link_start_flag, 0u);
  net_status(Q_CM_NET_IP_CONFLICT_RELEASE);
  EXPECT_EQ(cm->ip_conflict, 0u);
}

TEST_F(CmTask, AnIapBodyIsReadAsFarAsItsLengthHighByteFirst) {
  phone_start_first_send = 1;
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  // the body: NORMAL message codes without a command (12 bytes); the length
  // field counts the body's bytes that count, high byte first
  struct Case { uint16_t length; int result; };
  const Case kCases[] = {{12, Q_CM_OK}, {5, Q_CM_ERR_LENGTH}};
  for (const Case& c : kCases) {
    cm_task_msg_fields f;
    f.type = CM_TASK_MSG_IAP_BODY;
    f.length = c.length;
    std::vector<uint8_t> m(CM_TASK_MSG_HEADER);
    cm_task_msg_encode(f, m.data());
    m.insert(m.end(), {0x10, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(m[4], 0) << "high byte first";
    EXPECT_EQ(m[5], c.length);
    post(m);
    EXPECT_EQ(q_cm_recv_stats().last_handler_result, c.result) << c.length;
  }
}

TEST_F(CmTask, AddOnModuleItemsFillTheRecordOfOneRun) {
  auto item = [&](uint8_t n, const char* text) {
    std::vector<uint8_t> m(26, 0);
    m[0] = 0x7E; m[1] = 0x80; m[2] = 0x0A; m[5] = 26; m[6] = 1; m[8] = n;
    std::memcpy(&m[9], text, std::strlen(text));
    post(m);
  };
  console();
  item(0, "127.0.0.9");
  item(5, "pw1234");
  EXPECT_EQ(cm->aom_info.addr_mode, 1);
  EXPECT_EQ(cm->aom_info.ip[0], 127);
  EXPECT_EQ(cm->aom_info.ip[3], 9);
  EXPECT_EQ(std::memcmp(cm->aom_info.password, "pw1234", 6), 0);
  EXPECT_EQ(console().find("pw1234"), std::string::npos) << "the password is never printed";
  std::vector<uint8_t> end(32, 0);
  end[0] = 0x7E; end[1] = 0x80; end[2] = 0x0A; end[5] = 0x20; end[6] = 0xAA;
  post(end);
  EXPECT_EQ(cm->aom_setup, 1u);
  item(3, "127.0.0.1");  // a new run starts from a cleared record
  EXPECT_EQ(cm->aom_info.ip[0], 0);
  EXPECT_EQ(cm->aom_info.password[0], 0);
  EXPECT_EQ(cm->aom_info.server[0], 127);
}

// The whole road: a key of the board's matrix, the keypad driver, MAIN and
// the key report, into the call manager's own queue.
class BoardKey : public CmWorld {};

TEST_F(BoardKey, KeyOnTheBoardReachesTheCallManager) {
  std::memset(&main_mcb, 0, sizeof main_mcb);
  main_mcb.last_released_key = 255;
  uiu_register_platform();
  ASSERT_EQ(appmain_task_create(), 1);
  settle();
  q_cm_init();  // the real queue again, after MAIN's start
  settle();
  sim::key_release_all();
  sim::hook_on();
  enable_refresh_watchdog();
  set_key_mapping(4);
  kpad_drv_init(KPAD_REG_BASE, tnetv1050_vbus_freq_get(), 37, 3);
  advance_ms(300);
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  console();
  uint32_t keys = q_cm_key_event_count();
  sim::key_press(1, 1);  // "5"
  advance_ms(100);
  sim::key_release(1, 1);
  advance_ms(500);
  EXPECT_EQ(q_cm_key_event_count(), keys + 1);
  EXPECT_NE(console().find("nKeyCode = 0x0035, nKeyState = 0x0000"), std::string::npos);
}

}  // namespace
