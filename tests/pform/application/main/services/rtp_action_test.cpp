// The voice stream of a call: start, restart on a new destination or new
// keys, stop, the two libsrtp2 sessions keyed from the PBX's RC4-ciphered
// blocks, and a packet carried from the sending session of one telephone to
// the receiving session of another set up with the crossed blocks.
#include "pform/application/main/rtp_action.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "pform/application/main/appmain.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/test_aids.h"
#include "pform/application/main/voice_services.h"
#include "sim/sim.h"
#include "support/platform_doubles.h"
#include "support/sim_fixture.h"
#include "support/voice_double.h"

namespace {

using Calls = std::vector<std::string>;

// A socket-address block as the call manager hands it: four words holding
// length, family, port and address as they lie in memory.
struct Block {
  // w[0] covers length, family and port, w[1] the address, and w[2] and w[3] are zero padding. The
  // words are passed on one by one as arguments of the start call.
  uint32_t w[4];
};
// Port and address are stored in network byte order and copied as bytes, so the block looks the
// same in memory whatever the host's byte order. The padding must be zero because blocks are
// compared over all 16 bytes.
Block addr_block(const char* ip, uint16_t port) {
  uint8_t b[16] = {};
  b[0] = 16;
  b[1] = 2;  // AF_INET
  uint16_t p = htons(port);
  std::memcpy(b + 2, &p, 2);
  in_addr a{};
  inet_pton(AF_INET, ip, &a);
  std::memcpy(b + 4, &a, 4);
  Block out;
  std::memcpy(out.w, b, 16);
  return out;
}

// A 20 ms PCMU packet: 12-byte header and 160 bytes of payload.
std::vector<uint8_t> pcmu_packet(uint16_t seq) {
  std::vector<uint8_t> p(172);
  // 0x80 is RTP version 2 with no padding, extension or contributing sources, and payload type 0
  // in the next byte is PCMU.
  p[0] = 0x80;
  p[1] = 0x00;
  p[2] = (uint8_t)(seq >> 8);
  p[3] = (uint8_t)seq;
  // At 8000 samples a second, 20 ms is 160 samples, so the timestamp advances by 160 a packet;
  // sequence number 42 gives 6720. Both words are then written high byte first.
  uint32_t ts = seq * 160u, ssrc = 0x11223344;
  for (int i = 0; i < 4; ++i) p[4 + i] = (uint8_t)(ts >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) p[8 + i] = (uint8_t)(ssrc >> (24 - 8 * i));
  // The payload falls from 243 to 84 without repeating a value, so a shifted or partly deciphered
  // payload cannot compare equal.
  for (int i = 12; i < 172; ++i) p[i] = (uint8_t)(0xFF - i);
  return p;
}

// Byte i is seed + 7 * i modulo 256, so two different seeds give blocks that differ in every byte.
std::vector<uint8_t> key_block(uint8_t seed) {
  std::vector<uint8_t> k(SRTP_KEY_BLOCK);
  for (size_t i = 0; i < k.size(); ++i) k[i] = (uint8_t)(seed + 7 * i);
  return k;
}

// The block as the PBX sends it: ciphered with the shared key.
std::vector<uint8_t> ciphered(std::vector<uint8_t> k) {
  // RC4 works in place; k is taken by value, so the caller's plain block stays available for
  // comparison.
  mRC4_Encrypt(reinterpret_cast<const uint8_t*>("TRKq7"), 5, k.data(), (int)k.size());
  return k;
}

// Time is moved by hand in these tests, so code that waits for ticks runs in its own task while
// the test advances the clock. Each test begins with a cleared main_mcb, an empty call log and the
// same two endpoints.
class RtpTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    sysClkRateSet(500);
    platform_double::reset();
    std::memset(&main_mcb, 0, sizeof main_mcb);
    recording_option = recording_start = 0;
    voice_double::install();
    local = addr_block("127.0.0.2", 9000);
    remote = addr_block("127.0.0.1", 9002);
  }
  void TearDown() override {
    // A stream or SRTP session left by a test is stopped while the voice double is still
    // installed, since the stop calls into it.
    if (main_mcb.rtp_running || g_srtp_start) in_task([] { rtp_stop_action_api(); });
    voice_double::remove();
    ManualClockTest::TearDown();
  }
  // Runs fn in a task of its own (the handlers wait ticks between the DSP's
  // channel commands) and moves the clock until it has returned.
  void in_task(std::function<void()> fn) {
    // The flag is atomic because the spawned task sets it while this loop reads it.
    std::atomic<bool> done{false};
    spawn_fn("tCmTest", [&] {
      fn();
      done = true;
    });
    // The wait is bounded at 100 steps of 100 ms, or 10 simulated seconds, so a handler that never
    // returns becomes a failed assertion and not a hang.
    for (int i = 0; i < 100 && !done; ++i) advance_ms(100);
    ASSERT_TRUE(done.load());
  }
  void start(const Block& r, uint32_t codec = 3, uint32_t ptime = 20) {
    in_task([&] {
      rtp_start_action_api(codec, ptime, local.w[0], local.w[1], local.w[2], local.w[3], r.w[0], r.w[1], r.w[2],
                           r.w[3]);
    });
  }
  // The call manager's order for an SRTP start: settings, key blocks, start.
  void srtp_start(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second, uint8_t algo) {
    set_srtp_onoff(1);
    set_srtp_algorithm(algo, algo);
    // The blocks are ciphered first because set_kp_srtp_key deciphers what it is given. The first
    // one keys the sending session, the second the receiving session.
    std::vector<uint8_t> a = ciphered(first), b = ciphered(second);
    set_kp_srtp_key(a.data(), b.data());
    start(remote);
  }
  // The capture lasts only for this call, and settle lets other tasks finish printing before the
  // text is read.
  std::string console(std::function<void()> fn) {
    sim::ConsoleCapture cap;
    fn();
    settle();
    return cap.text();
  }
  Block local{}, remote{};
};

bool has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

TEST_F(RtpTest, StartOpensTheCallsChannelAndStartsTheStreams) {
  // A hook status of 1 leads to app_voice_mode(0, 0) below; the zero left by SetUp gives mode 1.
  main_mcb.hook_status = 1;
  set_total_call(0);
  start(remote, 3, 20);
  // The address words are widened to long so that they print as the same unsigned decimals as in
  // the recorded call.
  long r1 = (long)remote.w[1], l1 = (long)local.w[1];
  EXPECT_EQ(platform_double::calls(),
            (Calls{"app_close_channel(0)", "app_open_channel(0, 3, 20)", "app_voice_mode(0, 0)", "dsp_tone_off(0)",
                   "rtp_manager_control(32, 0, " + std::to_string(l1) + ", " + std::to_string(r1) + ", 20, 17, 0)"}));
  EXPECT_EQ(main_mcb.rtp_running, 1u);
  EXPECT_EQ(g_tx_coding_type, 3u);
  EXPECT_EQ(g_ptime, 20u);
  EXPECT_EQ(g_srtp_start, 0u);
  EXPECT_EQ(call_try_count, 1u) << "every start counts a call";
}

TEST_F(RtpTest, OnHookStartUsesTheSpeakerAndMuteStaysOn) {
  main_mcb.mute = 1;
  start(remote);
  // Index 4 is where an unmuted start issues rtp_manager_control, so the mute is applied before
  // anything else happens at that point.
  Calls c = platform_double::calls();
  EXPECT_EQ(c[2], "app_voice_mode(0, 1)");
  EXPECT_EQ(c[4], "dsp_conf_disconnect(0, 0, 0, 0, 1)");
}

// The all-ones address counts as no destination. The empty call list shows that it is refused
// before the channel is even closed.
TEST_F(RtpTest, NoDestinationChangesNothing) {
  Block none = addr_block("255.255.255.255", 9002);
  start(none);
  EXPECT_TRUE(platform_double::calls().empty());
  EXPECT_EQ(main_mcb.rtp_running, 0u);
}

TEST_F(RtpTest, SameDestinationWithoutSrtpKeepsTheStream) {
  start(remote);
  // Clearing the log leaves only what the second start does, which must be nothing.
  platform_double::clear_calls();
  std::string out = console([&] { start(remote); });
  EXPECT_TRUE(has(out, "#### Same Destination !!!! ####\n")) << out;
  EXPECT_TRUE(platform_double::calls().empty());
}

TEST_F(RtpTest, NewDestinationStopsAndStartsAgain) {
  start(remote);
  platform_double::clear_calls();
  // Only the port differs, 9004 instead of 9002, so the comparison has to cover the whole block
  // and not just the address.
  Block other = addr_block("127.0.0.1", 9004);
  std::string out = console([&] { start(other); });
  EXPECT_TRUE(has(out, "############# RTP is running #############\n")) << out;
  Calls c = platform_double::calls();
  ASSERT_GE(c.size(), 3u);
  // rfind with position 0 tests for a prefix: command 33, the stop, must come first, whatever its
  // other arguments.
  EXPECT_EQ(c[0].rfind("rtp_manager_control(33,", 0), 0u) << c[0];
  EXPECT_EQ(c[1], "app_idle_mode(0)");
  EXPECT_EQ(0, std::memcmp(current_remote, other.w, 16));
}

TEST_F(RtpTest, SrtpSessionsFollowTheAlgorithm) {
  // The tag column is the growth of a protected packet in bytes: algorithms 0 and 2 turn 172 into
  // 182, algorithm 1 turns it into 176.
  struct { uint8_t algo; uint32_t servs; int tag; } cases[] = {{0, 3, 10}, {1, 4, 4}, {2, 3, 10}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.algo);
    srtp_start(key_block(1), key_block(2), c.algo);
    EXPECT_EQ(g_srtp_start, 1u);
    EXPECT_EQ(g_sec_servs, c.servs);
    std::vector<uint8_t> p = pcmu_packet(1);
    // libsrtp2 appends the tag behind the payload, so the buffer needs room for the largest
    // trailer while len still gives the real packet length. The call then updates len.
    p.resize(172 + SRTP_MAX_TRAILER_LEN);
    int len = 172;
    ASSERT_EQ(srtp_protect_tx(p.data(), &len), 0);
    EXPECT_EQ(len, 172 + c.tag);
    in_task([] { rtp_stop_action_api(); });
    EXPECT_EQ(g_srtp_start, 0u);
    EXPECT_EQ(g_sec_servs, 0u);
    // The earlier call raised len, so it is set back before the buffer is used again.
    len = 172;
    EXPECT_EQ(srtp_protect_tx(p.data(), &len), -1) << "no session after the stop";
  }
}

TEST_F(RtpTest, SameKeysKeepTheSessionsNewKeysRecreateThem) {
  srtp_start(key_block(1), key_block(2), 0);
  // The handles are kept because unchanged pointers show that a start with identical keys and
  // destination leaves both sessions alone.
  srtp_t tx = g_tx_session, rx = g_rx_session;
  std::string out = console([&] { srtp_start(key_block(1), key_block(2), 0); });
  EXPECT_TRUE(has(out, "#### sRTP Same Destination !!!! ####\n")) << out;
  EXPECT_EQ(g_tx_session, tx);
  EXPECT_EQ(g_rx_session, rx);

  std::vector<uint8_t> before = pcmu_packet(5);
  before.resize(200);
  int len = 172;
  ASSERT_EQ(srtp_protect_tx(before.data(), &len), 0);

  // Destination, algorithm and first block are unchanged; a new second block alone is enough to
  // stop and recreate the sessions.
  out = console([&] { srtp_start(key_block(1), key_block(9), 0); });
  EXPECT_TRUE(has(out, "############# sRTP is running #############\n")) << out;
  EXPECT_TRUE(has(out, " ################# SRTP Start !!! #################\n")) << out;
  EXPECT_EQ(g_srtp_start, 1u);
  // the new receiving session no longer takes what the old keys protected
  std::vector<uint8_t> copy = before;
  int l2 = len;
  EXPECT_NE(srtp_unprotect_rx(copy.data(), &l2), 0);
}

TEST_F(RtpTest, CrossedBlocksCarryAPacketBetweenTwoTelephones) {
  for (uint8_t algo : {0, 1}) {
    SCOPED_TRACE(algo);
    std::vector<uint8_t> ka = key_block(0x10), kb = key_block(0x60);
    // telephone A sends with the first block
    srtp_start(ka, kb, algo);
    std::vector<uint8_t> wire = pcmu_packet(42);
    // The copy is taken before the buffer grows and is ciphered in place, and serves as the
    // reference for both comparisons.
    const std::vector<uint8_t> original = wire;
    wire.resize(172 + SRTP_MAX_TRAILER_LEN);
    int len = 172;
    ASSERT_EQ(srtp_protect_tx(wire.data(), &len), 0);
    // The comparison starts at byte 12 because SRTP leaves the RTP header readable and ciphers
    // only the payload.
    EXPECT_NE(0, std::memcmp(wire.data() + 12, original.data() + 12, 160)) << "the payload is ciphered";
    // The sessions are globals, so one process plays both telephones in turn: A must be stopped
    // before B is started, while the packet waits in wire.
    in_task([] { rtp_stop_action_api(); });
    // telephone B receives with the same block as its second
    srtp_start(kb, ka, algo);
    // This checks the tag, deciphers in place and takes the tag off len, which brings it back to
    // 172.
    ASSERT_EQ(srtp_unprotect_rx(wire.data(), &len), 0);
    ASSERT_EQ(len, 172);
    EXPECT_EQ(0, std::memcmp(wire.data(), original.data(), 172));
    in_task([] { rtp_stop_action_api(); });
  }
}

// After a DSP restart the sessions are made again from the running call's
// keys: the stream still reaches the far end, whose receiving session holds
// the same block.
TEST_F(RtpTest, SessionsAreMadeAgainAfterADspRestart) {
  std::vector<uint8_t> ka = key_block(0x10), kb = key_block(0x60);
  srtp_start(ka, kb, 1);
  srtp_t before = g_tx_session;
  // By now the start has wiped the key blocks in main_mcb, so the renewal has to work without
  // them. The new handle is not compared with the old one, because an allocator may hand out the
  // same address again.
  EXPECT_EQ(srtp_sessions_renew(), 1);
  EXPECT_EQ(g_srtp_start, 1u);
  EXPECT_NE(g_tx_session, nullptr);
  EXPECT_NE(g_rx_session, nullptr);
  (void)before;
  std::vector<uint8_t> wire = pcmu_packet(7);
  const std::vector<uint8_t> original = wire;
  wire.resize(172 + SRTP_MAX_TRAILER_LEN);
  int len = 172;
  ASSERT_EQ(srtp_protect_tx(wire.data(), &len), 0);
  in_task([] { rtp_stop_action_api(); });
  EXPECT_EQ(srtp_sessions_renew(), 0);   // no call, nothing to renew
  // With the blocks swapped, this telephone receives with ka. It can open the packet only if the
  // renewed sending session was made from the same block.
  srtp_start(kb, ka, 1);
  ASSERT_EQ(srtp_unprotect_rx(wire.data(), &len), 0);
  EXPECT_EQ(0, std::memcmp(wire.data(), original.data(), 172));
}

TEST_F(RtpTest, KeyBlocksAreDecipheredAndWipedOnceTheSessionsExist) {
  std::vector<uint8_t> a = ciphered(key_block(3)), b = ciphered(key_block(4));
  set_kp_srtp_key(a.data(), b.data());
  EXPECT_EQ(0, std::memcmp(main_mcb.srtp_remote_key, key_block(3).data(), 30));
  EXPECT_EQ(0, std::memcmp(main_mcb.srtp_local_key, key_block(4).data(), 30));
  // The keys are stored while SRTP is still off and must survive until the start uses them.
  set_srtp_onoff(1);
  start(remote);
  const uint8_t zero[30] = {};
  // Once the sessions exist the blocks in main_mcb are cleared; the current_ copies last until the
  // stop, which clears them as well.
  EXPECT_EQ(0, std::memcmp(main_mcb.srtp_remote_key, zero, 30));
  EXPECT_EQ(0, std::memcmp(main_mcb.srtp_local_key, zero, 30));
  in_task([] { rtp_stop_action_api(); });
  EXPECT_EQ(0, std::memcmp(current_srtp_local_key, zero, 30));
  EXPECT_EQ(0, std::memcmp(current_srtp_remote_key, zero, 30));
}

TEST_F(RtpTest, TheSharedKeyIsASetting) {
  ASSERT_EQ(set_srtp_pbx_cipher_key("Other"), 0);
  std::vector<uint8_t> a = key_block(3), b = key_block(4);
  mRC4_Encrypt(reinterpret_cast<const uint8_t*>("Other"), 5, a.data(), 30);
  mRC4_Encrypt(reinterpret_cast<const uint8_t*>("Other"), 5, b.data(), 30);
  set_kp_srtp_key(a.data(), b.data());
  EXPECT_EQ(0, std::memcmp(main_mcb.srtp_remote_key, key_block(3).data(), 30));
  // Empty and null keys are both refused with -1.
  EXPECT_EQ(set_srtp_pbx_cipher_key(""), -1);
  EXPECT_EQ(set_srtp_pbx_cipher_key(nullptr), -1);
  // The setting is global, so the usual key is put back for the tests that cipher their blocks
  // with it.
  ASSERT_EQ(set_srtp_pbx_cipher_key("TRKq7"), 0);
}

TEST_F(RtpTest, TheSenderStopsUsingTheSessionsAtAStop) {
  srtp_start(key_block(1), key_block(1), 0);
  std::atomic<int> protected_ok{0}, refused{0};
  std::atomic<bool> quit{false};
  spawn_fn("tRtpSend", [&] {
    uint16_t seq = 1;
    while (!quit) {
      // Each packet takes the next sequence number, because libsrtp2 refuses to protect one it has
      // already used.
      std::vector<uint8_t> p = pcmu_packet(seq++);
      p.resize(172 + SRTP_MAX_TRAILER_LEN);
      int len = 172;
      if (srtp_protect_tx(p.data(), &len) == 0)
        ++protected_ok;
      else
        ++refused;
      // One tick is 2 ms at the 500 Hz set by the fixture, so 100 ms gives the sender about 50
      // attempts.
      taskDelay(1);
    }
  });
  advance_ms(100);
  EXPECT_GT(protected_ok.load(), 0);
  EXPECT_EQ(refused.load(), 0);
  in_task([] { rtp_stop_action_api(); });
  // The count is read after the stop has returned, so any later increase would mean a packet was
  // protected by a closed session.
  int before = protected_ok.load();
  advance_ms(100);
  EXPECT_EQ(protected_ok.load(), before) << "no packet is protected once the sessions are closed";
  EXPECT_GT(refused.load(), 0);
  // The task uses this test's local variables by reference, so it needs time to see the flag and
  // leave before they are destroyed.
  quit = true;
  advance_ms(10);
}

TEST(Rc4, IsItsOwnInverseAndMatchesThePublishedVector) {
  // the published test vector: key "Key", text "Plaintext"
  uint8_t t[] = "Plaintext";
  // The length of 9 leaves out the string's terminating zero, which stays unciphered.
  mRC4_Encrypt(reinterpret_cast<const uint8_t*>("Key"), 3, t, 9);
  const uint8_t expect[] = {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
  EXPECT_EQ(0, std::memcmp(t, expect, 9));
  mRC4_Decrypt(reinterpret_cast<const uint8_t*>("Key"), 3, t, 9);
  EXPECT_EQ(0, std::memcmp(t, "Plaintext", 9));
  uint8_t a = 1, b = 2;
  swap_byte(&a, &b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

TEST_F(RtpTest, EveryFiftiethStopRaisesTheMediaSignal) {
  rtp_set_media_signal(0);
  int raised_at = 0;
  // The stop counter carries over from earlier tests, so its phase is unknown. This loop stops at
  // the first signal, at most 50 stops away, and the second part then counts a full period from
  // there: 49 stops without a signal, and the 50th raises it. The limit of 100 ends the loop if no
  // signal comes.
  for (int i = 1; i <= 100 && !raised_at; ++i) {
    main_mcb.rtp_running = 1;
    rtp_stop_action_api();
    if (rtp_get_media_signal()) raised_at = i;
  }
  EXPECT_GT(raised_at, 0);
  EXPECT_LE(raised_at, 50);
  rtp_set_media_signal(0);
  for (int i = 0; i < 49; ++i) {
    main_mcb.rtp_running = 1;
    rtp_stop_action_api();
  }
  EXPECT_EQ(rtp_get_media_signal(), 0u);
  main_mcb.rtp_running = 1;
  rtp_stop_action_api();
  EXPECT_EQ(rtp_get_media_signal(), 1u);
  main_mcb.rtp_running = 0;
  rtp_stop_action_api();
}

TEST_F(RtpTest, MasterKeysComeFromTheRandomSource) {
  std::string a = console([] { gen_master_key(); });
  std::string b = console([] { gen_master_key(); });
  EXPECT_TRUE(has(a, "\n====== SRTP master key value ======\nmaster key = \n{0x")) << a.substr(0, 200);
  EXPECT_TRUE(has(a, "\nsalt key = \n{"));
  EXPECT_NE(a, b) << "two runs in the same tick draw different keys";
}

}  // namespace
