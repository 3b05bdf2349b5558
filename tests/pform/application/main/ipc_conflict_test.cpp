// The IP-address conflict announcer: the recorded MAC address, the four
// gratuitous ARP requests 5 seconds apart, their bytes, and the release.
#include "pform/application/main/ip_conflict.h"
#include "support/key_road_fixture.h"

namespace {

// Clears the announcer's globals before each test. An ip_check_continue left at 1 would make a
// first report look like one that arrives while announcing, and no task would start.
class ConflictTest : public MainTaskTest {
 protected:
  void SetUp() override {
    MainTaskTest::SetUp();
    is_ip_conflict = 0;
    ip_check_continue = 0;
    ip_check_try_count = 0;
    sim::eth_clear_frames();
  }
};

TEST_F(ConflictTest, TheReportedAddressIsRecordedDigitByDigit) {
  struct Case { const char* text; uint8_t want[6]; };
  // A bad character spoils only its own half of the byte: "1-" gives 0x10. The short row comes
  // after a full address, so its zeros also show that nothing of the earlier address remains.
  static const Case kCases[] = {
      {"00:e0:12:34:56:78", {0x00, 0xE0, 0x12, 0x34, 0x56, 0x78}},
      {"AB:cd:EF:09:fA:0b", {0xAB, 0xCD, 0xEF, 0x09, 0xFA, 0x0B}},
      {"0g:zz:1-:12:34:56", {0x00, 0x00, 0x10, 0x12, 0x34, 0x56}},  // other characters count as 0
      {"12:34", {0x12, 0x34, 0, 0, 0, 0}},                          // a short text: nothing read past it
      {"", {0, 0, 0, 0, 0, 0}},
  };
  ip_check_continue = 1;  // as if announcing: no task is started here
  for (auto& c : kCases) {
    save_conflict_macaddress(c.text);
    uint8_t got[6];
    get_conflict_macaddress(got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 6), std::vector<uint8_t>(c.want, c.want + 6)) << c.text;
  }
  // A null text must be survived. The try count is still 0 after this and all the reports above.
  save_conflict_macaddress(nullptr);
  EXPECT_EQ(ip_check_try_count, 0u);
}

TEST_F(ConflictTest, HexadecimalDigitsConvert) {
  struct Case { char hi, lo; uint8_t v; };
  static const Case kCases[] = {{'0', '0', 0x00}, {'9', 'f', 0x9F}, {'F', 'a', 0xFA}, {'x', '7', 0x07}};
  for (auto& c : kCases) EXPECT_EQ(convert_bytechar_to_bytedecimal(c.hi, c.lo), c.v) << c.hi << c.lo;
}

TEST_F(ConflictTest, TheGratuitousRequestClaimsTheOwnAddress) {
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  const uint8_t ip_bytes[4] = {127, 0, 0, 2};
  uint32_t ip;
  // Copied byte by byte, so the address lies in memory in network order on a host of either byte
  // order.
  std::memcpy(&ip, ip_bytes, 4);
  uint8_t f[GRATUITOUS_ARP_LENGTH];
  // The pattern makes a byte that the builder leaves unwritten visible, above all in the 18 bytes
  // of zero padding at the end.
  std::memset(f, 0xA5, sizeof f);
  build_gratuitous_arp(f, mac, ip);
  // By rows: Ethernet header to the broadcast address, ARP types and lengths with operation 1,
  // sender, target, padding. Sender and target carry the same IP address, which makes the request
  // gratuitous. 14 + 28 + 18 gives 60 bytes.
  const std::vector<uint8_t> want = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  0x00, 0x11, 0x22, 0x33, 0x44, 0x55,  0x08, 0x06,
      0x00, 0x01, 0x08, 0x00, 0x06, 0x04,  0x00, 0x01,
      0x00, 0x11, 0x22, 0x33, 0x44, 0x55,  127, 0, 0, 2,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  127, 0, 0, 2,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(f, f + sizeof f), want);
}

TEST_F(ConflictTest, FourRequestsFiveSecondsApartThenTheRelease) {
  sim::ns_t t0 = sim::now_ns();
  cm_send_to_network_message(NETWORK_EVENT_IP_CONFLICT, 0, 0, "00:e0:12:34:56:78");
  settle();
  EXPECT_EQ(get_ip_conflict_info(), 1u);
  // Stops 100 ms before the release is due; the next 200 ms step over it. The requests go out at
  // 5, 10, 15 and 20 s and the release follows one more period later, at 25 s.
  advance_ms(24900);
  EXPECT_EQ(cm_double::messages_of_type(8).size(), 1u) << "only the conflict so far";
  advance_ms(200);
  auto frames = sim::eth_frames();
  ASSERT_EQ(frames.size(), 4u);
  for (size_t i = 0; i < frames.size(); ++i) {
    // The task waits before it sends, so the first request is at 5000 ms and not at 0.
    EXPECT_EQ((frames[i].at - t0) / sim::kMs, 5000u * (i + 1));
    ASSERT_EQ(frames[i].bytes.size(), (size_t)GRATUITOUS_ARP_LENGTH);
    // Offsets count from the start of the frame: 14 bytes of Ethernet header plus 7 give the low
    // byte of the operation, 14 plus 14 the sender's IP address.
    EXPECT_EQ(frames[i].bytes[21], 1) << "a request";
    EXPECT_EQ(std::vector<uint8_t>(frames[i].bytes.begin() + 28, frames[i].bytes.begin() + 32),
              (std::vector<uint8_t>{127, 0, 0, 2}));
  }
  auto net = cm_double::messages_of_type(8);
  ASSERT_EQ(net.size(), 2u);
  // Byte 6 of the message is its sub code: 3 for the conflict, 4 for the release.
  EXPECT_EQ(net[0].bytes[6], 0x03);
  EXPECT_EQ(net[1].bytes[6], 0x04);
  EXPECT_EQ((net[1].at - t0) / sim::kMs, 25000u);
  EXPECT_EQ(get_ip_conflict_info(), 0u);
  EXPECT_EQ(taskNameToId("IpCflt"), ERROR);
  advance_ms(30000);
  EXPECT_EQ(sim::eth_frames().size(), 4u) << "nothing more once released";
}

TEST_F(ConflictTest, ANewReportWhileAnnouncingRestartsTheCount) {
  sim::ns_t t0 = sim::now_ns();
  cm_send_to_network_message(NETWORK_EVENT_IP_CONFLICT, 0, 0, "00:e0:12:34:56:78");
  advance_ms(12000);  // two requests sent
  // The second report, at 12 s, resets the count but not the rhythm: the next request still comes
  // at 15 s. Four from there end at 30 s, and the release comes at 35 s.
  cm_send_to_network_message(NETWORK_EVENT_IP_CONFLICT, 0, 0, "00:e0:12:34:56:79");
  advance_ms(40000);
  auto frames = sim::eth_frames();
  std::vector<uint64_t> at;
  for (auto& f : frames) at.push_back((f.at - t0) / sim::kMs);
  EXPECT_EQ(at, (std::vector<uint64_t>{5000, 10000, 15000, 20000, 25000, 30000}))
      << "four more after the second report";
  uint8_t mac[6];
  get_conflict_macaddress(mac);
  EXPECT_EQ(mac[5], 0x79);
  auto net = cm_double::messages_of_type(8);
  // Two reports but one release: the second report joins the running announcer and does not start
  // another.
  ASSERT_EQ(net.size(), 3u);
  EXPECT_EQ(net[2].bytes[6], 0x04);
  EXPECT_EQ((net[2].at - t0) / sim::kMs, 35000u);
}

TEST_F(ConflictTest, OneAnnouncerAtATime) {
  ASSERT_EQ(ip_conflict_task_init(), 0);
  sim::ConsoleCapture cap;
  EXPECT_EQ(ip_conflict_task_init(), -1);
  settle();
  EXPECT_NE(cap.text().find("[ip_conflict_task_init]Already running IpCflt task\n"), std::string::npos);
  // Ends the announcer that the first call started; its task must be gone and the flag cleared, or
  // a later start would be refused.
  close_ip_conflict_task();
  settle();
  EXPECT_EQ(taskNameToId("IpCflt"), ERROR);
  EXPECT_EQ(ip_check_continue, 0u);
}

}  // namespace
