// The voice channels' state machine as a table of every command from every
// state: a legal one sends its DSP commands in their fixed order (read on
// the DSP model's frame log) and the model agrees on the new state; a
// refused one sends nothing and is traced with the current state's name.
// Also the volume setters, the microphone switch and the address checks.
#include <gtest/gtest.h>

#include <functional>

#include "dsp_world.h"
#include "sim/sim.h"

namespace {

// Drives the channel functions on a booted simulated DSP and compares three things: the return
// value, the state kept in main_mcb and the frames the model logged. The table test brings channel
// 0 to a row's start state with reach, clears the log, issues the command through apply and checks
// the outcome. The later tests follow the same order of prepare, clear, act and look, because
// frames left from the preparation would spoil the counts. Cmd values index kCmdName, so the two
// must keep the same order.
enum Cmd { kOpen, kDtmf, kVoice, kIdle, kClose };
const char* const kCmdName[] = {"open", "DTMF", "voice", "idle", "close"};
// Indexed by the DSP_STATUS_ values themselves, so the order here must follow their numbers. The
// names are also part of the refusal text that the table test looks for.
const char* const kStateName[] = {"CLOSE", "IDLE", "DTMF", "VOICE"};

// The ids each legal command sends on TCID 0 (voice mode with the speaker path).
const std::vector<uint16_t> kOpenIds = {2051, 2059, 2057, 56, 88, 2062, 2053};
const std::vector<uint16_t> kDtmfIds = {2048, 2053};
const std::vector<uint16_t> kVoiceIds = {1049, 2056, 1047, 1048, 62, 2097, 1049,  // the audio path
                                         2050, 2081, 2054, 2079, 2080, 2069, 2055, 2063, 2053};
const std::vector<uint16_t> kIdleIds = {5};
// Closing from DTMF or voice first sends what the idle command sends (5) and then the close
// (2052); from idle the first step falls away.
const std::vector<uint16_t> kCloseFromActive = {5, 2052};
const std::vector<uint16_t> kCloseFromIdle = {2052};

// A refused row has result 0, a null ids and the same state in from and to. The state in to is
// expected of both the host and the model.
struct Case {
  uint16_t from;
  Cmd cmd;
  int result;
  uint16_t to;
  const std::vector<uint16_t>* ids;   // null: nothing sent
};

// Four states times five commands give 20 rows, ten legal and ten refused. Nothing checks that the
// table is complete, so a new state or command needs its rows added by hand.
const Case kCases[] = {
    {DSP_STATUS_CLOSE, kOpen, 1, DSP_STATUS_IDLE, &kOpenIds},
    {DSP_STATUS_CLOSE, kDtmf, 0, DSP_STATUS_CLOSE, nullptr},
    {DSP_STATUS_CLOSE, kVoice, 0, DSP_STATUS_CLOSE, nullptr},
    {DSP_STATUS_CLOSE, kIdle, 0, DSP_STATUS_CLOSE, nullptr},
    {DSP_STATUS_CLOSE, kClose, 0, DSP_STATUS_CLOSE, nullptr},
    {DSP_STATUS_IDLE, kOpen, 0, DSP_STATUS_IDLE, nullptr},
    {DSP_STATUS_IDLE, kDtmf, 1, DSP_STATUS_DTMF, &kDtmfIds},
    {DSP_STATUS_IDLE, kVoice, 1, DSP_STATUS_VOICE, &kVoiceIds},
    {DSP_STATUS_IDLE, kIdle, 0, DSP_STATUS_IDLE, nullptr},
    {DSP_STATUS_IDLE, kClose, 1, DSP_STATUS_CLOSE, &kCloseFromIdle},
    {DSP_STATUS_DTMF, kOpen, 0, DSP_STATUS_DTMF, nullptr},
    {DSP_STATUS_DTMF, kDtmf, 0, DSP_STATUS_DTMF, nullptr},
    {DSP_STATUS_DTMF, kVoice, 1, DSP_STATUS_VOICE, &kVoiceIds},
    {DSP_STATUS_DTMF, kIdle, 1, DSP_STATUS_IDLE, &kIdleIds},
    {DSP_STATUS_DTMF, kClose, 1, DSP_STATUS_CLOSE, &kCloseFromActive},
    {DSP_STATUS_VOICE, kOpen, 0, DSP_STATUS_VOICE, nullptr},
    {DSP_STATUS_VOICE, kDtmf, 1, DSP_STATUS_DTMF, &kDtmfIds},
    {DSP_STATUS_VOICE, kVoice, 0, DSP_STATUS_VOICE, nullptr},
    {DSP_STATUS_VOICE, kIdle, 1, DSP_STATUS_IDLE, &kIdleIds},
    {DSP_STATUS_VOICE, kClose, 1, DSP_STATUS_CLOSE, &kCloseFromActive},
};

class Channels : public BootedDsp {
 protected:
  // Brings channel 0 to a state through legal commands.
  void reach(uint16_t st) {
    // Closing first gives one known start from whatever state the previous row left; on a closed
    // channel that close is merely refused. Idle is where the open ends, so it needs no further
    // command.
    run([st] {
      app_close_channel(0);
      if (st == DSP_STATUS_CLOSE) return;
      app_open_channel(0, 3, 20);
      if (st == DSP_STATUS_DTMF) app_dtmf_mode(0);
      if (st == DSP_STATUS_VOICE) app_voice_mode(0, 1);
    });
    advance_ms(5);
  }
  static int apply(Cmd c) {
    switch (c) {
      case kOpen: return app_open_channel(0, 3, 20);
      case kDtmf: return app_dtmf_mode(0);
      case kVoice: return app_voice_mode(0, 1);
      case kIdle: return app_idle_mode(0);
      default: return app_close_channel(0);
    }
  }
};

TEST_F(Channels, EveryCommandFromEveryState) {
  XspySetLevel(spy_dspapi_key, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(kCmdName[c.cmd]) + " from " + kStateName[c.from]);
    reach(c.from);
    ASSERT_EQ(main_mcb.ccb[0].dsp_status, c.from);
    ASSERT_EQ(sim::dsp_channel_state(0), int(c.from));
    // Both the log and the console capture start after reach, so its own commands, and the refusal
    // its close may cause, are not taken for the row's result.
    sim::dsp_clear_frames();
    sim::ConsoleCapture con;
    int r = -1;
    run([&] { r = apply(c.cmd); });
    advance_ms(5);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(main_mcb.ccb[0].dsp_status, c.to);
    EXPECT_EQ(sim::dsp_channel_state(0), int(c.to));
    std::vector<uint16_t> got = ids(sent());
    if (c.ids) {
      EXPECT_EQ(got, *c.ids);
    } else {
      EXPECT_TRUE(got.empty());
      // The trace names the state the command aims at, and open and idle share one: an open in
      // voice mode gives "Invalid Command( VOICE -> IDLE )".
      std::string target = c.cmd == kOpen || c.cmd == kIdle ? "IDLE" : c.cmd == kDtmf ? "DTMF"
                           : c.cmd == kVoice ? "VOICE" : "CLOSE";
      std::string want = std::string("Invalid Command( ") + kStateName[c.from] + " -> " + target + " )";
      EXPECT_NE(con.text().find(want), std::string::npos) << con.text();
    }
    // the model refused nothing the host sent
    for (auto& f : sim::dsp_frames()) EXPECT_FALSE(!f.to_dsp && f.id == 105) << "an error indication";
  }
}

TEST_F(Channels, TheBeepChannelsVoiceLeavesTheAudioPathAlone) {
  run([] {
    app_close_channel(1);
    app_open_channel(1, 3, 20);
  });
  sim::dsp_clear_frames();
  run([] { app_voice_mode(1, 1); });
  // Both ids belong to kVoiceIds, the sequence of channel 0, so this is where the two channels
  // differ.
  for (uint16_t id : ids(sent())) {
    EXPECT_NE(id, 1048);   // no analog codec configuration
    EXPECT_NE(id, 2054);   // no voice-processing configuration
  }
}

TEST_F(Channels, OpenMapsCodecsAndPacketTimes) {
  // The field fw grows with the packet time, 8 for each 10 ms: 10, 20 and 30 ms give 8, 16 and 24.
  struct Case { int ch; int codec; int ptime; uint16_t type; uint16_t fw; };
  static const Case kCodecs[] = {
      {0, 3, 20, 0x09, 16}, {0, 4, 10, 0x08, 8}, {0, 9, 20, 0x09, 16}, {1, 3, 30, 0x09, 24},
  };
  for (const Case& c : kCodecs) {
    run([&] {
      app_close_channel(c.ch);
      sim::dsp_clear_frames();
      app_open_channel(c.ch, c.codec, c.ptime);
    });
    auto prof = sim::dsp_frames_to_dsp(56);
    ASSERT_EQ(prof.size(), 1u);
    EXPECT_EQ(prof[0].payload[8] >> 8, c.type) << c.codec;
    EXPECT_EQ(prof[0].payload[9], c.fw) << c.codec;
  }
}

TEST_F(Channels, MutedSpeakerAndTheMicrophoneSwitch) {
  run([] {
    app_close_channel(0);
    app_open_channel(0, 3, 20);
  });
  main_mcb.mute = 1;
  sim::dsp_clear_frames();
  run([] { app_speaker_reconfig(0); });
  auto acc = sim::dsp_frames_to_dsp(1048);
  ASSERT_EQ(acc.size(), 1u);
  EXPECT_EQ(acc[0].payload[1], 0x2400);
  sim::dsp_clear_frames();
  run([] { app_mic_reconfig(0, 1); });
  acc = sim::dsp_frames_to_dsp(1048);
  ASSERT_EQ(acc.size(), 1u);
  // Turning the microphone on adds 0x0004 to the word and keeps the muted speaker's 0x2400.
  EXPECT_EQ(acc[0].payload[1], 0x2404);
  main_mcb.mute = 0;
}

TEST_F(Channels, VolumeSetters) {
  run([] {
    app_close_channel(0);
    app_open_channel(0, 3, 20);
    app_speaker_reconfig(0);   // the levels' start values
  });
  main_mcb.hook_status = 0;
  sim::dsp_clear_frames();
  run([] { dsp_volume_control(0, DSP_PATH_SPEAKER, 9); });
  EXPECT_EQ(app_get_volume(0, 2), 9);
  auto ec = sim::dsp_frames_to_dsp(2056);
  ASSERT_EQ(ec.size(), 1u);
  // Payload words are unsigned, so -6 arrives as 0xFFFA and needs the cast before the comparison.
  EXPECT_EQ(int16_t(ec[0].payload[10]), -6);   // speaker receive analog gain at level 9
  EXPECT_EQ(ec[0].payload[8], 7);              // and its AER digital gain
  // Level 8 is refused with 0 and the level stays at 4; 7 is accepted with 1 and stored.
  EXPECT_EQ(ring_volume_control(0, 8), 0);
  EXPECT_EQ(app_get_volume(0, 0), 4);
  EXPECT_EQ(ring_volume_control(0, 7), 1);
  EXPECT_EQ(app_get_volume(0, 0), 7);
  set_opp_device(2);
  EXPECT_EQ(main_mcb.opp_device, 0);
  set_opp_device_KP(2);
  EXPECT_EQ(main_mcb.opp_device, 1);
  set_opp_device(0);
}

TEST(AddressText, Checks) {
  struct Case { const char* text; int valid; int keypad; };
  // The two checks differ on "10*1*2*3" alone, where stars stand for the dots: check_ip_format
  // takes it and IPisValid does not. The others cover a zero address, a wrong number of parts, a
  // letter, an empty last part and a part above 255.
  static const Case kCases[] = {
      {"10.1.2.3", 1, 1},  {"10.0.0.0", 0, 0},   {"10*1*2*3", 0, 1},     {"", 0, 0},
      {"1.2.3", 0, 0},     {"1.2.3.4.5", 0, 0},  {"10.1.2.x", 0, 0},     {"10.1.2.", 0, 0},
      {"300.1.2.3", 0, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IPisValid(c.text), c.valid) << c.text;
    EXPECT_EQ(check_ip_format(c.text), c.keypad) << c.text;
  }
}

}  // namespace
