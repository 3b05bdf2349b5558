// The PPPoE set-up without a concentrator: the previous session's LCP
// Terminate-Request and PADT byte by byte, nothing sent without a saved
// pair, the fast-reconnection keys written and read back, the profiles as
// the set-up fills them in both network types, the first PADI of the stack,
// the IPCP hooks, the PPP address getters and the shell operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net_fixture.h"
#include "pform/application/net/netutl.h"
#include "pform/application/net/pppoe_setup.h"
#include "sim/board.h"
#include "sim/shell.h"
#include "sim/sim.h"
#include "support/hex_text.h"
#include "vx_net.h"

namespace {

using hex_text::hex;

// The set-up runs here with no concentrator answering, and the tests judge it by the frames the
// simulated Ethernet recorded, the saved environment keys, the profile texts and the console.
// Tests of the old session call the key reader and the closer directly, while those of profiles,
// stacks and the shell run the whole start-up first and let the simulation settle before they
// look. The session pair and main_mcb are global, so tests that step through cases set them afresh
// for each one.
constexpr const char kOwnMac[] = "00:e0:12:34:56:78";

class PppoeSetup : public NetWorldTest {
 protected:
  void SetUp() override {
    NetWorldTest::SetUp();
    sys_setenv("HWA_0", kOwnMac);
    sys_setenv("ADSL_ID", "phone");
    sys_setenv("ADSL_PASS", "s3cret");
    main_mcb.network.network_mode = 3;
    // Cleared last, so that frames sent while the base fixture came up are not counted as the
    // test's own.
    sim::eth_clear_frames();
  }
  // The frames of one ethertype sent since the start.
  static std::vector<std::vector<uint8_t>> sent(uint16_t type) {
    std::vector<std::vector<uint8_t>> v;
    // The ethertype stands in bytes 12 and 13, high byte first: 0x88 and 0x63 give 0x8863. Frames
    // shorter than the 14-byte header are passed over before those bytes are read.
    for (const auto& f : sim::eth_frames())
      if (f.bytes.size() >= 14 && (f.bytes[12] << 8 | f.bytes[13]) == type) v.push_back(f.bytes);
    return v;
  }
  static std::string values(PFW_PROFILE_ID p, const char* name) { return pfwProfileValueGet(p, name); }
};

TEST_F(PppoeSetup, ThePreviousSessionIsClosedByATerminateRequestAndAPadt) {
  sys_setenv("PPPOE_SESSION", "a1b");
  sys_setenv("PPPOE_DESTMAC", "00:11:22:33:44:55");
  get_pppoe_info_for_fast_connection();
  // The session id is kept as hexadecimal text without a prefix, so "a1b" is 0x0A1B and not a
  // decimal number.
  EXPECT_EQ(pppoe_previous_session.session_id, 0x0A1B);
  EXPECT_EQ(close_old_pppoe_connection(), 1);
  auto f = sim::eth_frames();
  ASSERT_EQ(f.size(), 2u);
  // After both addresses come the session ethertype 8864, version and type 11, code 00, the
  // session id and the payload length. Length 0006 is the two bytes of protocol c021 (LCP) plus
  // the four of the Terminate-Request: code 05, identifier 02, length 0004. That makes 26 bytes in
  // all, with no padding to the Ethernet minimum.
  EXPECT_EQ(hex(f[0].bytes), "001122334455" "00e012345678" "8864" "11" "00" "0a1b" "0006" "c021" "05" "02" "0004");
  EXPECT_EQ(f[0].bytes.size(), LCPT_DATA_LENGTH);
  // The PADT goes on the discovery ethertype 8863 with code a7 and no payload, 20 bytes in all. It
  // has to be second, because a PADT ends the session and no PPP frame may use that session
  // afterwards.
  EXPECT_EQ(hex(f[1].bytes), "001122334455" "00e012345678" "8863" "11" "a7" "0a1b" "0000");
  EXPECT_EQ(f[1].bytes.size(), PADT_DATA_LENGTH);
}

TEST_F(PppoeSetup, WithoutASavedPairNothingIsSent) {
  struct Case { const char* session; const char* mac; const char* why; };
  const Case kCases[] = {
      {nullptr, nullptr, "nothing saved"},
      {"a1b", nullptr, "no concentrator's address"},
      {nullptr, "00:11:22:33:44:55", "no session id"},
      {"0", "00:11:22:33:44:55", "session 0"},
      {"a1b", "00:00:00:00:00:00", "the all-zero address"},
  };
  for (const auto& c : kCases) {
    // Both keys and the pair in memory are emptied first, so that a case with a null field really
    // lacks it and does not see what the case before left.
    sys_unsetenv("PPPOE_SESSION");
    sys_unsetenv("PPPOE_DESTMAC");
    pppoe_previous_session = pppoe_session_pair{0, {0, 0, 0, 0, 0, 0}};
    if (c.session) sys_setenv("PPPOE_SESSION", c.session);
    if (c.mac) sys_setenv("PPPOE_DESTMAC", c.mac);
    sim::eth_clear_frames();
    get_pppoe_info_for_fast_connection();
    EXPECT_EQ(close_old_pppoe_connection(), 0) << c.why;
    EXPECT_TRUE(sim::eth_frames().empty()) << c.why;
  }
}

TEST_F(PppoeSetup, TheEstablishedPairIsSavedAndReadBackAtTheNextStart) {
  // The bytes 0x00 and 0x0F show that each byte is written as two digits, and 0xAC that the digits
  // are lower case.
  const uint8_t ac[6] = {0x02, 0xAC, 0x00, 0x0F, 0xE0, 0x01};
  pppoe_session_established(0xBEEF, ac);
  EXPECT_EQ(env("PPPOE_SESSION"), "beef");
  EXPECT_EQ(env("PPPOE_DESTMAC"), "02:ac:00:0f:e0:01");
  // With the pair in memory zeroed, the values checked below can only have come from the saved
  // keys.
  pppoe_previous_session = pppoe_session_pair{0, {0, 0, 0, 0, 0, 0}};
  get_pppoe_info_for_fast_connection();
  EXPECT_EQ(pppoe_previous_session.session_id, 0xBEEF);
  EXPECT_EQ(hex(pppoe_previous_session.mac, 6), "02ac000fe001");
}

TEST_F(PppoeSetup, UnreadableKeysAreReportedAndLeaveThePairAlone) {
  // the pair before: session 7 at 01:02:03:04:05:06; a refused session id is 0
  struct Case { const char* session; const char* mac; uint16_t expect_session; const char* expect_mac; bool reported; };
  // The two keys are judged apart: a bad session id becomes 0 while a good address is still taken,
  // and a bad address leaves the old one while a good id is taken. 10000 is one more than 16 bits
  // hold, and 100 one more than a byte holds. "1b " fails for its trailing space, but single
  // digits such as "2:ac:0:0:0:9" are accepted. Cut to 32 bits, 100000a1b and -fffff5e5 would both
  // come out as a1b, and 100000009 as 9, so these rows catch a parser that lets numbers wrap.
  const Case kCases[] = {
      {"zz", "02:ac:00:00:00:09", 0, "02ac00000009", true},
      {"10000", "02:ac:00:00:00:09", 0, "02ac00000009", true},
      {"1b ", "2:ac:0:0:0:9", 0, "02ac00000009", true},
      {"a1b", "02:ac:00:00", 0x0A1B, "010203040506", true},
      {"a1b", "02:ac:00:00:00:100", 0x0A1B, "010203040506", true},
      {"A1B", "02:AC:00:00:00:09", 0x0A1B, "02ac00000009", false},
      // numbers too long for their field are refused, not cut to fit
      {"100000a1b", "02:ac:00:00:00:09", 0, "02ac00000009", true},
      {"-fffff5e5", "02:ac:00:00:00:09", 0, "02ac00000009", true},
      {"a1b", "02:ac:00:00:00:100000009", 0x0A1B, "010203040506", true},
  };
  for (const auto& c : kCases) {
    // The starting pair is not zero, so that an id set to 0 and an address left alone can be told
    // apart from values that were never touched.
    pppoe_previous_session = pppoe_session_pair{7, {1, 2, 3, 4, 5, 6}};
    sys_setenv("PPPOE_SESSION", c.session);
    sys_setenv("PPPOE_DESTMAC", c.mac);
    sim::ConsoleCapture cap;
    get_pppoe_info_for_fast_connection();
    sim::settle();
    EXPECT_EQ(pppoe_previous_session.session_id, c.expect_session) << c.session;
    EXPECT_EQ(hex(pppoe_previous_session.mac, 6), c.expect_mac) << c.mac;
    // The comparison works both ways: a refused key must print a line, and the readable upper-case
    // pair must print none.
    EXPECT_EQ(cap.text().find("PPPoE: PPPOE_") != std::string::npos, c.reported) << cap.text();
  }
}

struct TypeCase { int type; const char* device; const char* unit; };

class PppoeProfiles : public PppoeSetup, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(PppoeProfiles, AskChapThenPapAndNameTheWanDriverOfTheNetworkType) {
  {
    const TypeCase& c = GetParam();
    // The network type is set before the drivers and the set-up start, since the device named in
    // the profile follows from it.
    DRN48XX_set_network_type((uint32_t)c.type);
    ASSERT_EQ(net_start(), 0);  // the drivers' station addresses
    sim::ConsoleCapture cap;
    ASSERT_EQ(windnetPPPDemoStartup(), 0);
    sim::settle();
    std::string out = cap.text();
    size_t a = out.find("usrBasicPPPFrameworkInit () \n"), b = out.find("usrBasicPPPProfileInit () \n"),
           d = out.find("usrBasicPPPClientConfig () \n"), e = out.find("usrBasicPPPoE1Init () \n");
    // Finding the last message is enough together with the next check: npos is the largest size_t,
    // so a message that was missing could not compare less than one that was found.
    ASSERT_NE(e, std::string::npos) << out;
    EXPECT_TRUE(a < b && b < d && d < e) << out;
    EXPECT_EQ(out.find("Could not"), std::string::npos) << out;
    PFW_PROFILE_ID p = pppoe_profile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(values(p, "muxDevName"), c.device);
    EXPECT_EQ(values(p, "muxDevUnit"), c.unit);
    EXPECT_EQ(values(p, "muxSvcType"), "0x8864:0x8863\n");
    // c223 is CHAP and c023 is PAP. Settings made one after another add lines to the value, so the
    // text shows their order too, with PAP last as the alternate.
    EXPECT_EQ(values(pppoe_base_profile(), "lcp_authProtocol"),
              "Remote:\nLocal\nRemote:Negotiation Not Required,Not Negotiable:c223\n"
              "Remote:Negotiation Not Required,Not Negotiable:c023\n"
              "Remote:Negotiation Not Required,Not Negotiable:c223\nRemote:Alternate:c023\n");
    // 1492 is the 1500 bytes of an Ethernet payload less 6 for the PPPoE header and 2 for the PPP
    // protocol number.
    EXPECT_EQ(values(p, "lcp_MRU"),
              "Local:Negotiation Not Required,Negotiable:1492\nRemote:Negotiation Not Required,Not Negotiable:1492\n"
              "Local:Range:576,1492,0\nRemote:Range:576,1492,0\n");
    EXPECT_EQ(values(p, "lcp_ACCM"), "Local:\nRemote:\n");
    EXPECT_EQ(values(p, "ipcp_vjcParams"),
              "Local:Negotiation Not Required,Not Negotiable:002d0f01\n"
              "Remote:Negotiation Not Required,Not Negotiable:002d0f01\nLocal:\nRemote:\n")
        << "the base's values, then the PPPoE profile's clearing";
    // Nothing follows the colons because neither side's address is known beforehand; both have to
    // come out of the negotiation.
    EXPECT_EQ(values(p, "ipcp_ipAddr"), "Local:Negotiation Required,Negotiable:\nRemote:Negotiation Required,Negotiable:\n");
    // The one ADSL_ID is entered for CHAP and for PAP, since the concentrator decides which of
    // them is used.
    EXPECT_EQ(values(p, "chap_localUserName"), "phone\n");
    EXPECT_EQ(values(p, "pap_localUserName"), "phone\n");
    EXPECT_EQ(values(p, "pppOE_connectionMode"), "0x2\n");
    EXPECT_EQ(values(pppoe_base_profile(), "lcp_echoRequestSendInterval"), "180\n");
    EXPECT_EQ(values(pppoe_base_profile(), "lcp_magicNumber"),
              "Remote:Negotiation Not Required,Not Negotiable:1\nRemote:Range:1,2147483647,0\n");
    // the stack is added and its connection opened: discovery starts
    auto padi = sent(0x8863);
    ASSERT_EQ(padi.size(), 1u) << "type " << c.type;
    // The first 32 digits are 16 bytes: broadcast destination, the telephone's own address, the
    // discovery ethertype, version and type 11, and code 09 for a PADI. What follows them is not
    // compared.
    EXPECT_EQ(hex(padi[0]).substr(0, 32), "ffffffffffff" "00e012345678" "8863" "1109");
    // The repeat hangs on the simulated clock, so exactly one PADI is out until the clock is moved
    // here.
    sim::advance_ms(1000);
    sim::settle();
    EXPECT_EQ(sent(0x8863).size(), 2u) << "repeated after a second";
    EXPECT_EQ(out.find("s3cret"), std::string::npos) << "the password is never printed";
  }
}

INSTANTIATE_TEST_SUITE_P(BothNetworkTypes, PppoeProfiles,
                         ::testing::Values(TypeCase{0, "esw\n", "3\n"}, TypeCase{1, "cpmac\n", "0\n"}),
                         [](const ::testing::TestParamInfo<TypeCase>& i) {
                           // The returned text becomes part of the test's name, where gtest allows
                           // only letters, digits and underscores.
                           return std::string(i.param.type ? "Nat" : "Switch");
                         });

TEST_F(PppoeSetup, ASecondStartReportsTheProfilesItCannotMakeAgain) {
  windnetPPPDemoStartup();
  sim::settle();
  // The capture begins after the first start has settled, so the messages found belong to the
  // second start alone.
  sim::ConsoleCapture cap;
  windnetPPPDemoStartup();
  sim::settle();
  EXPECT_NE(cap.text().find("usrBasicPPPProfileInit:Could not create base profile\n"), std::string::npos)
      << cap.text();
  EXPECT_EQ(cap.text().find("Could not create PPP framework"), std::string::npos) << "the framework is reused";
}

TEST_F(PppoeSetup, ARestartedTargetNumbersItsStacksFromOneAgain) {
  // Each round uses up the numbers 1 and 2, the second through the deletion. If the counter
  // outlived the restart, the second round would begin at 3.
  for (int start = 0; start < 2; ++start) {
    if (start) {
      restart(false);
      EnvInit();
      main_mcb.network.network_mode = 3;
    }
    ASSERT_EQ(windnetPPPDemoStartup(), 0) << "start " << start;
    sim::settle();
    ASSERT_NE(pppoe_stack(), nullptr) << "start " << start;
    EXPECT_EQ(pfwStackIdGet(pppoe_stack()), 1) << "start " << start;
    EXPECT_EQ(sim::shell_execute("pppOe1StackDelete"), 0);
    sim::settle();
    EXPECT_EQ(pfwStackIdGet(pppoe_stack()), 2) << "start " << start;
  }
}

TEST_F(PppoeSetup, AddressParametersForBothSides) {
  struct Case { const char* local; const char* remote; int required; const char* expect; };
  // An address that is given makes its side Not Negotiable, and one left out makes it Negotiable
  // with an empty value. Of the values tried for the last argument only 1 gives Negotiation
  // Required; 0 and 2 both give Not Required.
  const Case kCases[] = {
      {nullptr, nullptr, 1, "Local:Negotiation Required,Negotiable:\nRemote:Negotiation Required,Negotiable:\n"},
      {"10.0.0.2", nullptr, 0,
       "Local:Negotiation Not Required,Not Negotiable:10.0.0.2\nRemote:Negotiation Not Required,Negotiable:\n"},
      {nullptr, "10.0.0.1", 2,
       "Local:Negotiation Not Required,Negotiable:\nRemote:Negotiation Not Required,Not Negotiable:10.0.0.1\n"},
  };
  // The start-up is run for its framework, without which the profiles below could not be created.
  windnetPPPDemoStartup();
  sim::settle();
  int n = 0;
  for (const auto& c : kCases) {
    // Each case gets a profile with a name of its own, because a name cannot be created twice and
    // a reused profile would still hold the lines of the case before.
    std::string name = "test" + std::to_string(n++);
    PFW_PROFILE_ID p = pfwBaseProfileCreate(pppoe_framework(), name.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pppAddressSet(p, "ipcp_ipAddr", c.local, c.remote, c.required), 0);
    EXPECT_EQ(values(p, "ipcp_ipAddr"), c.expect);
  }
  EXPECT_EQ(pppAddressSet(nullptr, "ipcp_ipAddr", nullptr, nullptr, 1), -1);
}

TEST_F(PppoeSetup, TheIpcpHooksRecordTheAddressesAndTheDnsServers) {
  // Each option is a type, a length and the data, and the length counts its own two leading bytes,
  // hence 6 for a four-byte address. Type 3 is the IP address, 129 the primary DNS server and 131
  // the secondary.
  const uint8_t local[] = {3, 6, 10, 0, 0, 2, 129, 6, 10, 0, 0, 53, 131, 6, 10, 0, 0, 54};
  const uint8_t remote[] = {3, 6, 10, 0, 0, 1};
  build_ip_ppp_accepted_parameters(local, sizeof local, remote, sizeof remote);
  build_dns_addr_accepted_parameters(local, sizeof local, remote, sizeof remote);
  EXPECT_STREQ(main_mcb.ppp_local_addr, "10.0.0.2");
  EXPECT_STREQ(main_mcb.ppp_remote_addr, "10.0.0.1");
  EXPECT_STREQ(main_mcb.ppp_dns1, "10.0.0.53");
  EXPECT_STREQ(main_mcb.ppp_dns2, "10.0.0.54");
  // only a primary: the secondary is none; no DNS option at all: both kept
  const uint8_t one[] = {129, 6, 10, 0, 0, 99};
  build_dns_addr_accepted_parameters(one, sizeof one, nullptr, 0);
  EXPECT_STREQ(main_mcb.ppp_dns1, "10.0.0.99");
  EXPECT_STREQ(main_mcb.ppp_dns2, "0.0.0.0");
  build_dns_addr_accepted_parameters(remote, sizeof remote, nullptr, 0);
  EXPECT_STREQ(main_mcb.ppp_dns1, "10.0.0.99");
  // an option list that runs past its end is not read
  const uint8_t broken[] = {3, 9, 10, 0, 0, 7};
  build_ip_ppp_accepted_parameters(broken, sizeof broken, broken, sizeof broken);
  EXPECT_STREQ(main_mcb.ppp_local_addr, "10.0.0.2");
}

TEST_F(PppoeSetup, TheAddressGettersGiveThePppValuesInModePppdOnceInUse) {
  // The PPP values and those of the interface differ, so each result shows which source the getter
  // used.
  ppp_set_localAddr("10.0.0.2");
  ppp_set_remoteAddr("10.0.0.1");
  vx::ifAddrSet("esw3", "10.1.1.5");
  vx::ifMaskSet("esw3", "255.255.0.0");
  struct Case { uint32_t mode; uint32_t in_use; const char* ip; const char* mask; };
  // Both conditions are needed: mode 3 without the in-use flag, and the flag in mode 4, each give
  // the interface's values. The PPP link is point to point, so its mask covers a single host.
  const Case kCases[] = {
      {3, 1, "10.0.0.2", "255.255.255.255"},
      {3, 0, "10.1.1.5", "255.255.0.0"},
      {4, 1, "10.1.1.5", "255.255.0.0"},
  };
  for (const auto& c : kCases) {
    main_mcb.network.network_mode = c.mode;
    main_mcb.ppp_addr_in_use = c.in_use;
    uint32_t a = 0, m = 0;
    char t[18];
    ASSERT_EQ(hwu_get_ip_address(&a), 0);
    EXPECT_STREQ(nwx_inet_ntoa_b(a, t), c.ip) << c.mode << "/" << c.in_use;
    ASSERT_EQ(hwu_get_netmask(&m), 0);
    EXPECT_STREQ(nwx_inet_ntoa_b(m, t), c.mask);
  }
  // The last case left mode 4 behind, so the PPP state is put back before the gateway is asked
  // for, which is then the remote end of the link.
  main_mcb.network.network_mode = 3;
  main_mcb.ppp_addr_in_use = 1;
  uint32_t g = 0;
  char t[18];
  hwu_get_gateway_ip_address(&g);
  EXPECT_STREQ(nwx_inet_ntoa_b(g, t), "10.0.0.1");
}

TEST_F(PppoeSetup, TheShellOperations) {
  windnetPPPDemoStartup();
  sim::settle();
  sim::ConsoleCapture cap;
  EXPECT_EQ(pppAddComponent(nullptr), -1);
  EXPECT_EQ(pppAddComponent("PPP_O_ETHERNET"), -1) << "made already";
  EXPECT_EQ(pppAddComponent("NONSENSE"), -1);
  EXPECT_EQ(sim::shell_execute("pppSysProfileCreate"), 0);
  EXPECT_EQ(sim::shell_execute("CleanOldNetwork"), 0);
  sim::settle();
  std::string out = cap.text();
  EXPECT_NE(out.find("pppAddComponent: ERROR: NULL component name\n"), std::string::npos) << out;
  EXPECT_NE(out.find("pppAddComponent: ERROR: unknown component NONSENSE\n"), std::string::npos) << out;
  EXPECT_NE(out.find("operating system's PPP configuration"), std::string::npos) << out;
  const std::string bar(45, '#');
  EXPECT_NE(out.find(bar + "\nCleanOldNetwork\n" + bar + "\n"), std::string::npos) << out;
  // the shell's close ends the discovery and the stack comes back
  cap.clear();
  PFW_STACK_ID before = pppoe_stack();
  // The number is taken before the deletion, because pppoe_stack() names the new stack afterwards
  // and the messages speak of the old one.
  int id = pfwStackIdGet(before);
  EXPECT_EQ(sim::shell_execute("pppOe1StackDelete"), 0);
  sim::settle();
  out = cap.text();
  EXPECT_NE(out.find("Closed PPP connection on stack ID " + std::to_string(id) + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Stack " + std::to_string(id) + " is Deleted.\n"), std::string::npos) << out;
  ASSERT_NE(pppoe_stack(), nullptr);
  EXPECT_EQ(pfwStackIdGet(pppoe_stack()), id + 1) << "a new stack, a new session attempt";
}

}  // namespace
