// A telephone whose call manager runs: a fresh simulated flash with its boot
// environment (the telephone at 127.0.0.2, its PBX at 127.0.0.1), a fresh
// /configs in a temporary folder, the manual clock, q_cm_init done and both
// call-manager tasks waiting. The PBX here is a plain UDP socket of the test
// on 127.0.0.1:6000 (and one on :9000), which sends and reads datagrams.
// Test folders that use it name log_service and display_handlers in their
// doubles.txt.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cm/xol-cm-base/xol_cm.h"
#include "sim/sim.h"
#include "support/sim_fixture.h"

constexpr uint32_t kPhoneIp = 0x7F000002;  // 127.0.0.2
constexpr uint32_t kPbxIp = 0x7F000001;    // 127.0.0.1

// A UDP socket of the test on a loopback address.
class TestUdp {
 public:
  TestUdp(uint32_t ip, uint16_t port);
  ~TestUdp();
  bool ok() const { return fd_ >= 0; }
  void send_to(uint32_t ip, uint16_t port, const std::vector<uint8_t>& bytes);
  // The datagrams waiting (without waiting for more).
  struct Got { std::vector<uint8_t> bytes; uint32_t ip; uint16_t port; };
  std::vector<Got> drain();
  // The datagrams waiting, or else the first to arrive within max_real_ms
  // (a wait on the socket, for what a task already sent).
  std::vector<Got> wait(int max_real_ms);
 private:
  int fd_ = -1;
};

class CmWorld : public ManualClockTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Extra boot-environment keys before q_cm_init.
  virtual void provision() {}
  // Posts one internal message; the result of send_msg_to_cm_drn4870W.
  int post(const std::vector<uint8_t>& msg);
  // One tick (type 3, code 00 99), n times, each followed by a settle.
  void tick(int n = 1);
  // A key or hook event (type 2).
  void key(uint16_t code, uint8_t state = 0);
  // A network-status message (type 8).
  void net_status(uint8_t sub);
  // A datagram from `from` (the PBX at 127.0.0.1 by default) to the
  // telephone's port 6000; waits until the CM task has read it.
  void from_pbx(const std::vector<uint8_t>& datagram, uint32_t from = kPbxIp);
  // Waits until the CM task has handled a datagram more than `before`
  // (q_cm_recv_stats().datagrams), letting the tasks settle meanwhile.
  void wait_read(uint32_t before);
  // The console text since the last call (the CM, IAP and Mirel traces at
  // every level are on).
  std::string console();

  // false: no test sockets on 127.0.0.1 (a PBX simulator takes that address)
  bool test_pbx_sockets_ = true;
  QCm* cm = nullptr;
  std::string dir_;
  TestUdp* pbx_ = nullptr;     // 127.0.0.1:6000
  TestUdp* media_ = nullptr;   // 127.0.0.1:9000
 private:
  sim::ConsoleCapture* cap_ = nullptr;
};

// A datagram: the ten header bytes and the body.
std::vector<uint8_t> iap_datagram(const uint8_t* header_template, uint8_t mid, uint8_t sid,
                                  std::vector<uint8_t> data = {}, int length_field = -1);
std::string hex(const std::vector<uint8_t>& bytes);
