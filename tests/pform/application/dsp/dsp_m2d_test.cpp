// Every host-to-DSP command goes out with its id, channel and payload words
// (read back from the simulated DSP's frame log), the codec profile follows
// the enabled codecs and the packet time, and the encapsulation carries the
// SSRC the host keeps for its reports.
#include <gtest/gtest.h>

#include <functional>

#include "dsp_world.h"

namespace {

// One sender call and the frame it must produce. length counts payload bytes without the frame
// header, and tcid is the channel in the frame, which is 255 for hw_config although it is called
// with 1.
struct CmdCase {
  const char* name;
  std::function<void()> send;
  uint16_t id;
  int tcid;
  int length;                     // payload bytes
  std::vector<uint16_t> words;    // the first words; the rest are zero
};

// Turns a negative level into its 16-bit two's complement word, -6 into 0xFFFA. Without the cast,
// a negative constant in the braces of a uint16_t vector would not compile.
uint16_t w(int v) { return uint16_t(v); }

// The cases run in this order on one booted DSP, so a sender that changes host state can affect
// the words of those after it. In caller_id the length is 10 bytes for the five leading words plus
// 23 bytes of fields: 10 for the date, 4 for "12" and 9 for "unknown", which stands in for the
// null name.
std::vector<CmdCase> cases() {
  return {
      {"idle_mode", [] { dsp_idle_mode(0); }, 5, 0, 0, {}},
      {"tone_off", [] { dsp_tone_off(1); }, 9, 1, 2, {0x1001}},
      {"tone_on3", [] { dsp_tone_on3(0, 350, 440, 100, 200, 1, 2, 3, 4, 5, 6); }, 10, 0, 50,
       {350, 440, 0, 0, 100, 200, 0, 0, 0x1001, 1, 2, 3, 4, 5, 6}},
      {"conf_connect", [] { dsp_conf_connect(0, 0, 0, 0, 1); }, 48, 0, 8, {0, 0, 0, 1}},
      {"gain_control", [] { dsp_gain_ctrl(0, 15, 1, 2, 30, w(-6)); }, 62, 0, 16, {15, 1, 2, 30, w(-6)}},
      {"pcm_pkttrace", [] { dsp_pcm_pkttrace(0, 1, 0, 1, 1); }, 71, 0, 2, {13}},
      {"hw_config wide", [] { dsp_hw_config(1); }, 80, 255, 56,
       {4, 2, 0, 5000, 0, 2, 1, 1, 0, 8, 0, 1, 0, 0, 1, 1, 1, 5}},
      {"get_gains", [] { dsp_get_gains(0); }, 87, 0, 4, {15, 0}},
      {"p2p_rx_stm_config", [] { dsp_p2p_rx_stm_config(0); }, 88, 0, 34, {4, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0x100}},
      {"slim_config 6", [] { dsp_slim_config(0, 6); }, 95, 0, 2, {0}},
      {"agc_control", [] { dsp_agc_control(0, 2, 0x7EF4, 20); }, 1047, 0, 8, {7, 2, 0x7EF4, 20}},
      {"analog_codec_config", [] { dsp_analog_codec_config(0, 0x2404, 0x822); }, 1048, 0, 6, {3, 0x2404, 0x822}},
      {"ipp start", [] { dsp_ipp_mode_control(0, 1); }, 1049, 0, 4, {1, 1}},
      {"dtmf_mode", [] { dsp_dtmf_mode(0); }, 2048, 0, 0, {}},
      {"vp_config", [] { dsp_vp_config(0, 77); }, 2054, 0, 24, {0x1F, 0, 150, 300, 2, 0, 0, 2}},
      {"vad_config", [] { dsp_vad_config(0, 2); }, 2055, 0, 16, {11, 2, 0x7FFF}},
      {"ec_config speaker", [] { dsp_ec_config(0, 1, 0x2000, 63, w(-27), 0, 0, 3, 500, 16000); }, 2056, 0, 58,
       {2, 0x3FFF, 200, 3, 500, 0, 0x89, 0x2001, 0, 63, w(-27), 0x1504, 0x1504, 20, 10, 16000, 0xFF0, 0, 1600,
        w(-70), 900, 1, 4, 10, 700, 1}},
      {"ec_config2", [] { dsp_ec_config2(0, 99, w(-15), 4, w(-9), 5, 32767, w(-32768)); }, 2056, 0, 58,
       {2, 0x214E, 0, 5, 32767, w(-9), 0, 0, 4, 0, w(-15), 0, 0, 0, 0, 0x8000}},
      {"tdm_config ch1", [] { dsp_tdm_config(1); }, 2057, 1, 12, {19, 2, 2, 0, 0, 0xFFFF}},
      {"encap 99", [] { dsp_encap_control(0, 99); }, 2059, 0, 24, {1, 99}},
      {"encode_config", [] { dsp_encode_config(0, 18, 30); }, 2060, 0, 12, {14, 1, 0, 0x44, 18, 240}},
      {"p2p_to_pkt_config", [] { dsp_p2p_to_pkt_config(0); }, 2062, 0, 50,
       {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 50}},
      {"mfdet_config", [] { dsp_mfdet_config(0, 0); }, 2065, 0, 16, {0x7F, 0, 2, w(-30), 0, 5, 9, w(-32)}},
      {"stats_req", [] { dsp_stats_req(0, 2, 4, 1); }, 2067, 0, 6, {4, 2, 1}},
      {"rx_nmu_config", [] { dsp_rx_nmu_config(0); }, 2080, 0, 8, {7, 2, 5, w(-73)}},
      {"conn_req", [] { const uint8_t r[3] = {1, 2, 3}; dsp_conn_req(0, 1, r); }, 2085, 0, 5, {0x0001, 0x0102, 0x0300}},
      {"equalizer handset", [] { dsp_equalizer_config(0, 2); }, 2097, 0, 94, {7, 0, 1, 2, 42, 16384, w(-17313), 13338, 0, 0, 0, 0, 0, 0, 32767, w(-31119), 15840, 0, 0, 0, 0, 0, 0,
        w(-5039), w(-6723), 16418, 811, w(-5504), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, w(-1), w(-5), 1, 0, 8}},
      {"equalizer_config2", [] { dsp_equalizer_config2(0, 3); }, 2097, 0, 94, {3, 0, 0, 3, 0}},
      {"caller_id", [] { dsp_caller_id_ctrl(0, nullptr, "12", nullptr, 1); }, 47, 0, 23 + 10,
       {1, 1, 0, 0x80, 23, 0x0108, 0x3031, 0x3032, 0x3033, 0x3034, 0x0202, 0x3132, 0x0707, 0x756E, 0x6B6E,
        0x6F77, 0x6E00}},
  };
}

using DspCommands = BootedDsp;

TEST_F(DspCommands, EachCommandSendsItsIdAndPayload) {
  for (const CmdCase& c : cases()) {
    advance_ms(30);   // what the DSP answered the last one has been taken
    // Drops the frames of the previous case and of its answers, so the count below covers this
    // send alone.
    sim::dsp_clear_frames();
    run(c.send);
    auto fs = sent();
    // vp_config switches packet-loss concealment on first
    size_t frames = c.id == 2054 ? 2 : 1;
    // Has to be an ASSERT: fs.back() below needs at least one frame. The first wrong count
    // therefore ends the test and the later cases do not run.
    ASSERT_EQ(fs.size(), frames) << c.name << " ids " << ::testing::PrintToString(ids(fs));
    if (frames == 2) EXPECT_EQ(fs[0].id, 2081);
    const sim::DspFrame& f = fs.back();
    EXPECT_EQ(f.id, c.id) << c.name;
    EXPECT_EQ(f.tcid, c.tcid) << c.name;
    // The frame length includes 8 bytes of header, so a command without payload, such as
    // idle_mode, is 8 long.
    EXPECT_EQ(f.length, c.length + 8) << c.name;
    EXPECT_EQ(f.channel_word >> 11, 1) << c.name;
    std::vector<uint16_t> want = c.words;
    // Rounds odd lengths up to whole words: the 5 bytes of conn_req become 3 words, the last one
    // 0x0300 with its low byte zero. The words not listed in the case are filled in as zeros, so
    // stray data in the rest of the payload fails the comparison.
    want.resize(size_t((c.length + 1) / 2), 0);
    EXPECT_EQ(f.payload, want) << c.name;
  }
}

// Type 3 sends nothing through dsp_equalizer_config, while dsp_equalizer_config2 with the same 3
// does send a frame in the table above.
TEST_F(DspCommands, SendersWithoutAMessageSendNothing) {
  run([] {
    dsp_equalizer_config(0, 3);
    dsp_bert_mode(0);
    dsp_mem_write(0);
  });
  EXPECT_TRUE(sent().empty());
}

TEST_F(DspCommands, ProfileOfTheStartFlagsForULaw) {
  dsp_codec_flags_reset();
  run([] { dsp_profile_define(0, 0x09, 20); });
  auto p = sim::dsp_frames_to_dsp(56);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].length, 38 + 8);
  // 19 words for the 38 payload bytes. In the codec entries the high byte is the codec type and
  // the low byte the RTP payload type: 0x0900 is u-law with type 0, 0x0808 A-law with type 8. The
  // 16 after each is the value for 20 ms.
  std::vector<uint16_t> want = {0x0423, 0, 0x107, 0x0D, 0, 0, 0, 0, 0x0900, 16, 0x0808, 16, 0xE00D, 0, 0x1000, 3, 0, 0, 0};
  EXPECT_EQ(p[0].payload, want);
  EXPECT_EQ(main_mcb.ccb[0].payload_type, 0u);
  EXPECT_EQ(main_mcb.ccb[0].ptime, 20u);
}

TEST_F(DspCommands, ProfileOfAnUnusablePacketTimeFallsBackTo20ms) {
  dsp_codec_flags_reset();
  run([] { dsp_profile_define(0, 0x09, 25); });
  auto p = sim::dsp_frames_to_dsp(56);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].payload[9], 16);   // 20 ms for u-law
  EXPECT_EQ(p[0].payload[11], 16);  // and for A-law after it
  // Only the profile falls back; the channel keeps the 25 ms it was asked for.
  EXPECT_EQ(main_mcb.ccb[0].ptime, 25u);
}

TEST_F(DspCommands, ProfileHoldsOnlyEnabledCodecs) {
  // G.729 asked for but not enabled: the enabled codecs in the default order
  dsp_codec_flags_reset();
  G728_v = 1;   // counted by the flags, but it has no profile entry
  run([] { dsp_profile_define(0, 0x44, 20); });
  auto p = sim::dsp_frames_to_dsp(56);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].payload[0], 0x0423);
  EXPECT_EQ(p[0].payload[8], 0x0900);
  EXPECT_EQ(p[0].payload[10], 0x0808);
  EXPECT_EQ(p[0].payload[12], 0xE00D);
  // The channel's payload type follows the codec asked for, 18 for G.729, even though the profile
  // offers only the enabled ones.
  EXPECT_EQ(main_mcb.ccb[0].payload_type, 18u);
}

// Sizes grow with the packet time: type 0x09 takes 64 per ms, so 20 ms gives 1280. Type 0x44 takes
// 80 per 10 ms, so 80 ms gives 640, while 25 ms gives 240, the size of 30 ms.
TEST_F(DspCommands, VifSizeFollowsThePacketTime) {
  struct { int type, ptime, vif; } t[] = {
      {0x51, 30, 192}, {0x51, 60, 384}, {0x44, 25, 240}, {0x44, 80, 640}, {0x0C, 40, 960},
      {0x09, 20, 1280}, {0x60, 10, 640}, {0xCB, 20, 304}, {0x77, 20, 1920},
  };
  for (auto& c : t) EXPECT_EQ(get_vifsize_from_ptime(c.type, c.ptime), c.vif) << c.type << " " << c.ptime;
}

TEST_F(DspCommands, EncapsulationCarriesTheSsrcTheHostKeeps) {
  run([] { dsp_encap_control(0, 3); });
  auto e = sim::dsp_frames_to_dsp(2059);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].payload[0], 0x7F);
  EXPECT_EQ(e[0].payload[1], 3);
  EXPECT_EQ(e[0].payload[6], 0x80);
  EXPECT_EQ(e[0].payload[11], 1);
  // The SSRC travels as two words, high word first. The cast comes before the shift because a
  // uint16_t is promoted to int, and shifting a set top bit by 16 would overflow it.
  uint32_t ssrc = (uint32_t(e[0].payload[2]) << 16) | e[0].payload[3];
  EXPECT_EQ(ssrc, dsp_tcid0_ssrc);
}

TEST_F(DspCommands, APayloadOverTheFrameIsRefused) {
  sim::ConsoleCapture con;
  // Static so that the lambda can use it without a capture. Its 1200 bytes cover the 1017 asked
  // for, so even a sender that failed to refuse would read inside the array.
  static uint16_t big[600];
  run([] { dsp_send_msg(1017, 0, 999, big, "big", 1); });
  EXPECT_TRUE(sent().empty());
  // 1017 is the smallest refused size: the 1016 allowed and the 8-byte header fill 1024 bytes.
  EXPECT_NE(con.text().find("DSPAPI: message 999 of 1017 bytes refused (at most 1016)"), std::string::npos);
}

TEST_F(DspCommands, CodecRegisters) {
  // The first two pairs are out of range and must leave the register alone; the last two must each
  // write once. Writes are counted at 0xA5080344 and the value is read back at 0xA50803C4, 0x80
  // higher.
  struct { int a, b; bool writes; uint32_t value; } side[] = {
      {8, 0, false, 0}, {0, -1, false, 0}, {4, 0, true, 0x9F}, {7, 7, true, 0x80},
  };
  for (auto& c : side) {
    // The counter runs on across the loop, so each pair is judged by the difference.
    uint32_t before = sim::dsp_register_writes(0xA5080344);
    sidetone_enable(c.a, c.b);
    EXPECT_EQ(sim::dsp_register_writes(0xA5080344) - before, c.writes ? 1u : 0u) << c.a << "," << c.b;
    if (c.writes) EXPECT_EQ(sim::dsp_register(0xA50803C4), c.value);
  }
  speaker_gain_ctrl(3);
  EXPECT_EQ(sim::dsp_register(0xA5080354), 0xF0u);
  // 3 is the highest level accepted and 4 must be ignored. Counting writes also catches a call
  // that stores the same value again, which reading the register would miss.
  uint32_t before = sim::dsp_register_writes(0xA5080354);
  speaker_gain_ctrl(4);
  EXPECT_EQ(sim::dsp_register_writes(0xA5080354), before);
  mic_bias_ctrl(1);
  EXPECT_EQ(sim::dsp_register(0xA5080304) & 0x8, 0x8u);
  mic_bias_ctrl(0);
  EXPECT_EQ(sim::dsp_register(0xA5080384), 0u);
}

// Volume 40 is used as level 15 and volume 9 as level 7, the last entries of tables with 16 and 8
// levels. One app_speaker_reconfig sends both the gain frame and the echo canceller frame, so the
// clamped level is checked in each.
TEST_F(DspCommands, LevelsBeyondTheTablesAreClamped) {
  main_mcb.ccb[0].volume[2] = 40;   // speaker receive: 16 levels
  main_mcb.ccb[0].volume[6] = 9;    // transmit: 8 levels
  run([] { app_speaker_reconfig(0); });
  auto gain = sim::dsp_frames_to_dsp(62);
  ASSERT_EQ(gain.size(), 1u);
  // transmit analog 84 (level 7), receive analog -6 (level 15)
  EXPECT_EQ(gain[0].payload, (std::vector<uint16_t>{15, 0, uint16_t(-5), 84, uint16_t(-6), 0, 0, 0}));
  auto ec = sim::dsp_frames_to_dsp(2056);
  ASSERT_EQ(ec.size(), 1u);
  EXPECT_EQ(ec[0].payload[3], 7);     // clip at level 15
  EXPECT_EQ(ec[0].payload[4], 300);   // combined loss at level 15
}

}  // namespace
