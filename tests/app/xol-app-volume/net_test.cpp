// The network notices on the whole telephone: the LAN cable pulled and
// plugged on the simulated board, twice the same notice, an address
// conflict with its names, the server's link errors, and the no-response
// notice the call manager's request timer raises from its own task.
#include <cstring>
#include <string>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-volume/xol_app_net.h"
#include "cm/xol-cm-base/xol_cm_app.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sim/board.h"
#include "support/phone_world.h"

namespace {

class NetNotice : public PhoneWorld {
 protected:
  _QApp* app() { return q_app_get_handle(); }
  void indicate(const uint8_t* m, size_t n) {
    ASSERT_EQ(q_vxworks_pipe_send(app()->ind_fd, m, (int)n), (int)n);
    run_ms(300);
  }
  void word(uint32_t id, uint32_t v) {
    uint8_t m[Q_CM_IF_MSG_MAX];
    indicate(m, q_cm_encode_ind_word(QCmIndWord{id, v}, m, sizeof m));
  }
  bool until(bool (*cond)(), uint64_t ms) {
    for (uint64_t t = 0; t < ms && !cond(); t += 100) run_ms(100);
    return cond();
  }
};

TEST_F(NetNotice, ThePulledCableIsAnnouncedUntilItIsPluggedAgain) {
  ASSERT_TRUE(start());
  sim::eth_set_link(0, false);
  ASSERT_TRUE(until([] { return q_app_net_view().lan_notice == 1; }, 10000)) << console();
  // the same event again: still one notice
  word(Q_KV_CM_IND_ANIMATION, 16);
  EXPECT_EQ(q_app_net_view().lan_notice, 1);
  sim::eth_set_link(0, true);
  EXPECT_TRUE(until([] { return q_app_net_view().lan_notice == 0; }, 10000)) << console();
  // closed and lost again: a new notice
  word(Q_KV_CM_IND_ANIMATION, 16);
  EXPECT_EQ(q_app_net_view().lan_notice, 1);
  word(Q_KV_CM_IND_ANIMATION, 15);
  EXPECT_EQ(q_app_net_view().lan_notice, 0);
}

TEST_F(NetNotice, AnAddressConflictNamesBothAddressesAndTheLinkErrorsTheirReason) {
  ASSERT_TRUE(start());
  QCmIndIpDup dup;
  std::strcpy(dup.mac, "00:11:22:33:44:55");
  std::strcpy(dup.ip, "127.9.9.9");
  uint8_t m[Q_CM_IF_MSG_MAX];
  indicate(m, q_cm_encode_ind_ip_dup(dup, m, sizeof m));
  QAppNetView v = q_app_net_view();
  EXPECT_EQ(v.ip_dup, 1);
  EXPECT_STREQ(v.ip_dup_text, "[IP]127.9.9.9\n[MAC]00:11:22:33:44:55\n*Please correct it\nand Rebooting Phone!\n");
  // the notice takes every key the call manager hands to the screens
  press(29);   // UP
  EXPECT_EQ(q_app_net_view().ip_dup, 1);
  for (uint32_t reason : {3u, 0u, 1u, 2u}) {   // another reason shows nothing
    word(Q_KV_CM_IND_NET_BIND, reason);
    EXPECT_EQ(q_app_net_view().net_bind, reason <= 2 ? 1 : 0) << reason;
    if (reason <= 2) press(29);   // swallowed: it stays
    EXPECT_EQ(q_app_net_view().net_bind, reason <= 2 ? 1 : 0) << reason;
  }
}

TEST_F(NetNotice, NoResponseFromTheServerIsShownByTheAppTaskForTwoSeconds) {
  ASSERT_TRUE(start());
  // the request timer runs outside the APP task
  ASSERT_GT(spawn_fn("tReqTmr", [] { q_cm_app().net_fail(); }), 0);
  run_ms(300);
  EXPECT_EQ(q_app_net_view().no_ack, 1);
  run_ms(2500);
  EXPECT_EQ(q_app_net_view().no_ack, 0);
}

TEST_F(NetNotice, ADhcpAddressChangeAnnouncesTheRestart) {
  ASSERT_TRUE(start());
  word(Q_KV_CM_IND_ANIMATION, 18);
  EXPECT_EQ(q_app_net_view().dhcp, 1);
}

}  // namespace
