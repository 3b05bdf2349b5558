/*
 * Builds a running call manager on simulated flash and loopback addresses, and gives tests the
 * means to feed it and watch it. SetUp() prepares the environment, the /configs volume and the
 * test's sockets before q_cm_init(), because the call manager starts from them. Input then takes
 * two roads: internal messages go through post(), which settles the tasks, and datagrams go
 * through from_pbx(), which waits until the receive counter moves. Output is read from the sockets
 * with TestUdp and from the console capture.
 */
#include "support/cm_world.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "mxp.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/setting_access.h"
#include "sim/flash.h"
#include "sim/lcd.h"
#include "sim/volume.h"
#include "support/platform_doubles.h"
#include "vx_net.h"
#include "vxworks.h"

TestUdp::TestUdp(uint32_t ip, uint16_t port) {
  // Non-blocking, because drain() reads until the socket has nothing more to give.
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ip);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd_);
    // ok() tests for this value, so a failed bind shows up there and the destructor does not close
    // the descriptor twice.
    fd_ = -1;
  }
}

TestUdp::~TestUdp() {
  if (fd_ >= 0) ::close(fd_);
}

void TestUdp::send_to(uint32_t ip, uint16_t port, const std::vector<uint8_t>& b) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ip);
  ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

std::vector<TestUdp::Got> TestUdp::drain() {
  std::vector<Got> v;
  for (;;) {
    uint8_t buf[4096];
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
    // An empty queue ends the loop with -1. A datagram without data returns 0 and is kept as an
    // empty entry.
    if (n < 0) break;
    v.push_back(Got{std::vector<uint8_t>(buf, buf + n), ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)});
  }
  return v;
}

std::vector<TestUdp::Got> TestUdp::wait(int max_real_ms) {
  std::vector<Got> v = drain();
  if (!v.empty()) return v;
  pollfd p{fd_, POLLIN, 0};
  // Returns at the first arrival and takes whatever is waiting by then, which may be more than one
  // datagram. The time is real time, not the manual clock.
  if (::poll(&p, 1, max_real_ms) > 0) v = drain();
  return v;
}

void CmWorld::SetUp() {
  ManualClockTest::SetUp();
  sysClkRateSet(500);
  platform_double::reset();
  char tmpl[] = "/tmp/cm-world-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  sim::set_state_dir(dir_);
  ASSERT_TRUE(sim::flash_open(dir_ + "/flash.bin"));
  sim::flash_erase_all();
  sys_initenv();
  EnvInit();
  std::string configs = dir_ + "/configs";
  ::mkdir(configs.c_str(), 0755);
  ASSERT_NE(sim::volume_mount_host_dir(configs), nullptr);
  sys_setenv("IPA", "127.0.0.2");
  sys_setenv("SYSTEM_IP", "127.0.0.1");
  sys_setenv("SYSTEM_IP_2", "0.0.0.0");
  sys_setenv("SYSTEM_IP_3", "0.0.0.0");
  sys_setenv("SYSTEM_IP_4", "0.0.0.0");
  sys_setenv("PHONE_ID", "4021");
  sys_setenv("PHONE_PASS", "secret-pass");
  sys_setenv("HWA_0", "00:11:22:33:44:55");
  // Runs after the default keys, so a test can override them, and before app_initialize_main() and
  // q_cm_init().
  provision();
  ASSERT_EQ(vx::ifAddrSet("esw3", "127.0.0.2"), 0);
  platform_double::set_ip_address(htonl(kPhoneIp));
  app_initialize_main();  // the platform's control block takes the current server
  char ip[120], id[120], pw[120];
  getServer(ip, id, pw);
  int key = gg_spy_table_add_entry("CM", 0);
  set_cm_spykey(key);
  set_iap_spykey(gg_spy_table_add_entry("IAP", 0));
  set_mirel_spykey(gg_spy_table_add_entry("Mirel", 0));
  // The sockets are bound before the call manager starts, so what it sends while starting is
  // already queued for the test.
  if (test_pbx_sockets_) {
    pbx_ = new TestUdp(kPbxIp, 6000);
    media_ = new TestUdp(kPbxIp, 9000);
    ASSERT_TRUE(pbx_->ok() && media_->ok());
  }
  // In place before q_cm_init(), so the first console() call also returns the start-up traces.
  cap_ = new sim::ConsoleCapture;
  sim::console_set_echo(false);
  ASSERT_EQ(q_cm_init(), 0);
  cm = q_cm_get_handle();
  settle();
  ASSERT_NE(get_drn4870W_queue_id(), 0);
  ASSERT_GT(cm->sock_fd, 0);
}

void CmWorld::TearDown() {
  ManualClockTest::TearDown();
  delete cap_;
  sim::console_set_echo(true);
  // Both are null when test_pbx_sockets_ is false, and deleting null does nothing.
  delete pbx_;
  delete media_;
  sim::volume_unmount();
  sim::flash_close();
  std::string cmd = "rm -rf '" + dir_ + "'";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
}

int CmWorld::post(const std::vector<uint8_t>& msg) {
  int r = send_msg_to_cm_drn4870W(msg.data(), (int)msg.size());
  settle();
  return r;
}

void CmWorld::tick(int n) {
  // Each tick is posted and settled before the next, so n ticks never pile up in the queue.
  for (int i = 0; i < n; ++i) post({0x7E, 0x80, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x99});
}

void CmWorld::key(uint16_t code, uint8_t state) {
  // The code goes low byte first into bytes 8 and 9: 0x1234 is sent as 34 12. The state is byte 7.
  post({0x7E, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00, state, (uint8_t)code, (uint8_t)(code >> 8)});
}

void CmWorld::net_status(uint8_t sub) {
  std::vector<uint8_t> m(32, 0);
  m[0] = 0x7E;
  m[1] = 0x80;
  m[2] = 0x08;
  m[5] = 0x20;
  m[6] = sub;
  post(m);
}

void CmWorld::from_pbx(const std::vector<uint8_t>& d, uint32_t from) {
  // Taken before sending. Read afterwards, it might already include this datagram, and wait_read()
  // would wait for one that never comes.
  uint32_t before = q_cm_recv_stats().datagrams;
  if (from == kPbxIp && pbx_) {
    pbx_->send_to(kPhoneIp, 6000, d);
  } else {
    // Any other sender gets a socket for this one datagram. Its address must be one the host can
    // bind, such as another 127.x.x.x address.
    TestUdp other(from, 6000);
    ASSERT_TRUE(other.ok());
    other.send_to(kPhoneIp, 6000, d);
  }
  wait_read(before);
}

void CmWorld::wait_read(uint32_t before) {
  // a datagram is in the socket's queue when sendto returns (loopback); one
  // from another program may take a while of real time to be sent on a
  // loaded machine: polled, at most 30 s
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The limit uses the steady clock because the manual clock does not advance by itself. Any
  // change of the counter ends the wait, so a datagram from another sender counts too.
  while (q_cm_recv_stats().datagrams == before && std::chrono::steady_clock::now() < until) {
    settle();
    if (q_cm_recv_stats().datagrams == before) ::usleep(1000);
  }
  ASSERT_NE(q_cm_recv_stats().datagrams, before) << "the CM task did not read the datagram";
}

std::string CmWorld::console() {
  std::string t = cap_->text();
  cap_->clear();
  return t;
}

std::vector<uint8_t> iap_datagram(const uint8_t* tmpl, uint8_t mid, uint8_t sid, std::vector<uint8_t> data,
                                  int length_field) {
  // The template must hold at least ten bytes; its bytes 4 and 5 are overwritten below.
  std::vector<uint8_t> d(tmpl, tmpl + 10);
  d.push_back(mid);
  d.push_back(sid);
  d.insert(d.end(), data.begin(), data.end());
  // The length covers the header too: 10 header bytes, mid, sid and 3 data bytes make 15, stored
  // high byte first as 00 0F. A length_field of 0 or more replaces it, which lets a test send a
  // length that does not match.
  uint16_t len = (uint16_t)(length_field >= 0 ? length_field : (int)d.size());
  d[4] = (uint8_t)(len >> 8);
  d[5] = (uint8_t)len;
  return d;
}

std::string hex(const std::vector<uint8_t>& b) {
  std::string s;
  char t[4];
  for (size_t i = 0; i < b.size(); ++i) {
    // The space comes before every byte but the first: 7E and 80 give "7E 80". Four characters
    // hold the space, two digits and the end mark.
    std::snprintf(t, sizeof t, i ? " %02X" : "%02X", b[i]);
    s += t;
  }
  return s;
}
