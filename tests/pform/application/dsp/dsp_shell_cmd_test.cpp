// The "dsp" console command against the simulated DSP: each command line
// and the messages the DSP receives for it, the sweeps timed on the manual
// clock, the usage text, refused lines, the sidetone register and the three
// acoustic tests.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "dsp_world.h"
#include "pform/application/dsp/dsp_shell_cmd.h"
#include "pform/application/dsp/dsp_d2m.h"
#include "pform/application/dsp/dsp_tone.h"
#include "pform/application/dsp/dsp_voice_services.h"
#include "pform/application/main/voice_services.h"
#include "sim/shell.h"
#include "target/dsp_hpi.h"

namespace {

// The tests compare this text byte for byte, so the trailing tabs and spaces are part of the
// expectation and tidying them makes the comparisons fail.
constexpr const char* kUsage =
    " dsp show dsp\t\t\t\n"
    " dsp show error\t\t\n"
    " dsp show rxtx\t\t\n"
    " dsp show vp\t\t\t\n"
    " dsp show levels\t\t\n"
    " dsp show ec\t\t\t\n"
    " dsp show vqm\t\t\t\n"
    " dsp show mag\t\t\t\n"
    " dsp show network\t\t\n"
    " dsp show gain\t\t\n"
    " dsp show agc\t\t\t\n"
    " dsp show reset\t\t\n"
    " dsp gain [tx_dig] [rx_dig] [tx_ana(0~108(54dB))] [rx_ana(-108(-54dB)~0)]\t\t\n"
    " dsp agc [control] [sat_threshold] [sat_hangover] \n"
    " dsp aer [tail_length] [nlp_clip] [nlp_clt][tx_dig_gain] [config_bitfield]\n"
    "         [mode_field] [rx_digital_gain] [tx_analog_gain] [rx_analog_gain] \n"
    "         [rx_noise_min] [tx_noise_min] [rx_to_tx_hangover] [tx_to_rx_hangover]\n"
    "         [rx_linear_thresh] \n"
    " dsp aerc [tail_length | nlp_clip | nlp_clt | tx_dg | config_bitfield \n"
    "          | mode_field | rx_dg | tx_analog_gain | rx_analog_gain \t    \n"
    "          | rx_noise_min | tx_noise_min | rx_to_tx_hangover | tx_to_rx_hangover\n"
    "          | rx_linear_thresh] [value]\t\t\t \t\t\t\t\t\t\n"
    " dsp tone [off|tele|net|both] [freq] [amp]\t\t\t\n"
    " dsp tonesweep [tele|net|both] [start_freq] [end_freq] [amp:-80~0[dBm]]\t\t\t\n"
    " dsp octave3  [tele|net|both] [amp:-80~0[dBm]]\t\t\n"
    " dsp octave12 [tele|net|both] [amp:-80~0[dBm]]\t\t\n"
    " dsp sidetone [on|off]\n";

// Narrows to the 16-bit word a message carries, so a negative argument is expected in two's
// complement: w(-6) is 65530.
uint16_t w(int v) { return uint16_t(v); }

// A message as the test expects it: id and the first payload words.
struct Msg {
  uint16_t id;
  std::vector<uint16_t> words;
};

// The frequency is word 0, the converted level word 4 and the direction the low bits of word 8.
// Direction 3 (both) gives 0x1003.
Msg tone(int direction, int frequency, int level) {
  return {10, {w(frequency), 0, 0, 0, dimp_tdb_to_pf16(int16_t(level)), 0, 0, 0, w(0x1000 | direction), 0x1100, 0}};
}
const Msg kToneOff{9, {0x1001}};
// This pair brackets the agc, aer and aerc messages. An unknown aerc field still sends both, with
// nothing between them.
const Msg kIppStart{1049, {1, 1}};
const Msg kIppEnd{1049, {1, 2}};
// Word 1 is the mask and the values start at word 2, each at the position of its field. For rx_dg
// the mask is 0x40, bit 6, so six zeros come before the value. The mask is passed in, not derived:
// the full aer line carries fourteen values under 0x2345, which has bits 0, 2, 6, 8, 9 and 13 set.
Msg aer(int mask, std::vector<int> values) {
  Msg m{2056, {2, w(mask)}};
  for (int v : values) m.words.push_back(w(v));
  return m;
}

// Expected and received messages both go through this text form, so a failed comparison prints
// readable words: kIppStart becomes "1049: 1 1".
std::string describe(uint16_t id, const std::vector<uint16_t>& words) {
  std::ostringstream s;
  s << id << ":";
  for (uint16_t x : words) s << " " << x;
  return s.str();
}

// Both outcomes are checked in both directions: an empty `expect` demands that nothing is sent,
// and a false `usage` that the usage text is absent.
struct LineCase {
  const char* line;
  std::vector<Msg> expect;
  bool usage;   // the usage text is printed
};

// The lines run in this order on one booted DSP with no reset between them. An empty list with
// false marks a line that sends nothing and does not print the usage text either. In the 70000
// case the gain is cut to 16 bits, giving 4464.
std::vector<LineCase> line_cases() {
  return {
      {"dsp show error", {{2067, {0, 1, 0}}}, false},
      {"dsp show rxtx", {{2067, {0, 2, 0}}}, false},
      {"dsp SHOW RXTX", {{2067, {0, 2, 0}}}, false},
      {"dsp show vp", {{2067, {0, 4, 0}}}, false},
      {"dsp show levels", {{2067, {0, 8, 0}}}, false},
      {"dsp show ec", {{2067, {0, 16, 0}}}, false},
      {"dsp show vqm", {{2067, {0, 4096, 0}}}, false},
      {"dsp show mag", {{2067, {2, 0, 0}}}, false},
      {"dsp show network", {{2067, {4, 0, 0}}}, false},
      {"dsp show reset", {{2067, {0, 0, 1}}}, false},
      {"dsp show gain", {{87, {15, 0}}}, false},
      {"dsp show agc", {{1052, {1}}}, false},
      {"dsp show", {}, true},
      {"dsp show nothing", {}, false},
      {"dsp gain 1 2 30 -6", {{62, {15, 1, 2, 30, w(-6)}}}, false},
      {"dsp gain 70000 0 0 0", {{62, {15, w(70000 & 0xFFFF), 0, 0, 0}}}, false},
      {"dsp gain 1 2 3", {}, false},
      {"dsp gain", {}, true},
      {"dsp agc 2 32500 20", {kIppStart, {1047, {7, 2, 32500, 20}}, kIppEnd}, false},
      {"dsp agc 2 32500", {}, false},
      {"dsp aer 1 2 3 4 5 6 7 8 9 10 11 12 13 14",
       {kIppStart, aer(0x2345, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}), kIppEnd},
       false},
      {"dsp aer 1 2 3 4 5 6 7 8 9 10 11 12 13", {}, false},
      {"dsp aerc tail_length 64", {kIppStart, aer(0x1, {64}), kIppEnd}, false},
      {"dsp aerc AER_NLP_CLT 9", {kIppStart, aer(0x4, {0, 0, 9}), kIppEnd}, false},
      {"dsp aerc rx_dg -3", {kIppStart, aer(0x40, {0, 0, 0, 0, 0, 0, -3}), kIppEnd}, false},
      {"dsp aerc rx_linear_thresh 5",
       {kIppStart, aer(0x2000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}), kIppEnd},
       false},
      {"dsp aerc no_such_field 5", {kIppStart, kIppEnd}, false},
      {"dsp aerc tail_length", {}, false},
      {"dsp tone tele 440 -100", {tone(1, 440, -100)}, false},
      {"dsp tone NET 1000 0", {tone(2, 1000, 0)}, false},
      {"dsp tone both 350 -200", {tone(3, 350, -200)}, false},
      {"dsp tone off", {kToneOff}, false},
      {"dsp tone OFF", {kToneOff}, false},
      {"dsp tone sideways 440 -100", {}, true},
      {"dsp tone tele", {}, true},
      // the level missing: nothing is read past the words given
      {"dsp tone tele 440", {}, true},
      {"dsp tone", {}, true},
      {"dsp tonesweep tele 300 200 -10", {}, true},
      {"dsp tonesweep tele 200 300 5", {}, true},
      {"dsp tonesweep tele 200 300", {}, false},
      {"dsp octave3 net", {}, false},
      {"dsp sidetone", {}, false},
      {"dsp", {}, true},
      // a word longer than the command takes is refused before anything is sent
      {"dsp show rxtxrxtxrxtxrxtxrxtxrxtxrxtxrxtx", {}, true},
      {"dsp tone tele 440 -100000000000000000000000000000000000000", {}, true},
  };
}

class DspShellCommand : public BootedDsp {
 protected:
  // Runs a command line on the shell in a task of its own; the clock moves
  // in 10-ms steps until it returns (at most `seconds`).
  void type(const std::string& line, int seconds = 5) {
    // Written by the shell task and read by the test's loop, hence atomic.
    std::atomic<bool> done{false};
    spawn_fn("tShell", [&] { sim::shell_execute(line.c_str()); done = true; }, 50);
    // The limit counts simulated time: 5 seconds are 500 steps. The loop ends as soon as the
    // command returns, so a generous limit costs a short command nothing.
    for (int i = 0; i < seconds * 100 && !done; ++i) advance_ms(10);
    ASSERT_TRUE(done.load()) << line;
  }
  void SetUp() override {
    // The base must come first: its boot() sets the spy level to 0, which would undo the level set
    // next.
    BootedDsp::SetUp();
    XspySetLevel(spy_dspapi_key, XSPY_FATAL);   // the console shows the command's own lines only
    // The lambda below looks up platform_voice() each time the command runs, so the services have
    // to be registered before the first line is typed.
    dsp_register_voice_services();
    // the platform's registration: the command reaches the voice side through its slot
    gg_add_cmd("dsp", [](int argc, char** argv) { return platform_voice().dsp_cmd_proc(argc, argv); },
               "DSP Command");
  }
  void TearDown() override {
    platform_register_voice(nullptr);
    BootedDsp::TearDown();
  }
  // The host's messages since the last clear, as "id: words" (payload cut to `keep`).
  static std::vector<std::string> seen(const std::vector<Msg>& like) {
    std::vector<std::string> out;
    auto frames = sent();
    for (size_t i = 0; i < frames.size(); ++i) {
      // Frame i is cut to the length of expected message i, so words beyond those listed go
      // unchecked. A frame past the end of the list keeps its whole payload and shows up as an
      // extra entry.
      size_t keep = i < like.size() ? like[i].words.size() : frames[i].payload.size();
      // The minimum keeps the copy inside a payload shorter than expected; such a frame then fails
      // the comparison because words are missing.
      std::vector<uint16_t> p(frames[i].payload.begin(),
                              frames[i].payload.begin() + std::min(keep, frames[i].payload.size()));
      out.push_back(describe(frames[i].id, p));
    }
    return out;
  }
  // One clock tick in nanoseconds, the unit of the frames' `at`; it serves as the tolerance for
  // measured gaps.
  static double tick_ns() { return 1e9 / sysClkRateGet(); }
  static std::vector<uint16_t> tone_frequencies() {
    std::vector<uint16_t> f;
    for (auto& m : sim::dsp_frames_to_dsp(10)) f.push_back(m.payload.at(0));
    return f;
  }
};

TEST_F(DspShellCommand, EachLineSendsItsMessages) {
  for (const LineCase& c : line_cases()) {
    // Each line is judged only by its own frames; the capture below is likewise new for each line.
    sim::dsp_clear_frames();
    sim::ConsoleCapture con;
    type(c.line);
    std::vector<std::string> want;
    for (auto& m : c.expect) want.push_back(describe(m.id, m.words));
    // Comparing whole vectors checks the number and order of the messages as well as their words.
    EXPECT_EQ(seen(c.expect), want) << c.line;
    // A substring search, because the command may print a line such as "argc = 0" ahead of the
    // usage text.
    EXPECT_EQ(con.text().find(kUsage) != std::string::npos, c.usage) << c.line << "\n" << con.text();
    for (auto& f : sent()) EXPECT_EQ(f.tcid, 0) << c.line;
  }
}

TEST_F(DspShellCommand, TheUsageTextIsExact) {
  sim::ConsoleCapture con;
  run([] { dsp_cmd_usage(); });
  EXPECT_EQ(con.text(), kUsage);
  con.clear();
  // The printed count leaves out "dsp" and the sub-command. No arguments bring the usage text,
  // while too few bring the count alone.
  type("dsp gain");
  EXPECT_EQ(con.text(), std::string("argc = 0\n") + kUsage);
  con.clear();
  type("dsp gain 1 2");
  EXPECT_EQ(con.text(), "argc = 2\n");
}

TEST_F(DspShellCommand, AnUnknownSubCommandIsNamed) {
  sim::ConsoleCapture con;
  type("dsp volume 3");
  EXPECT_EQ(con.text(), "Command not recognized\nuse 'dsp' command\n");
  EXPECT_TRUE(sent().empty());
}

TEST_F(DspShellCommand, ShowDspPrintsTheCapabilityReport) {
  // A known text is put in the buffer the command prints from. The command adds the newline and
  // sends the DSP nothing.
  std::snprintf(dsp_info_str, sizeof dsp_info_str, "%s", "TNET1050 C5510 codecs G711 G729");
  sim::ConsoleCapture con;
  type("dsp show dsp");
  EXPECT_EQ(con.text(), "TNET1050 C5510 codecs G711 G729\n");
  EXPECT_TRUE(sent().empty());
}

TEST_F(DspShellCommand, TheSweepPlaysEachHundredForOneSecond) {
  // Both ends are rounded down to a hundred and both are played: 250 to 420 gives 200, 300 and
  // 400, each an on and an off message, six in all.
  type("dsp tonesweep tele 250 420 -100");
  auto fs = sent();
  ASSERT_EQ(fs.size(), 6u);
  const int freqs[] = {200, 300, 400};
  for (int k = 0; k < 3; ++k) {
    // Even entries switch a tone on and the odd entry after each switches it off.
    const auto& on = fs[size_t(2 * k)];
    const auto& off = fs[size_t(2 * k + 1)];
    ASSERT_EQ(on.id, 10);
    EXPECT_EQ(on.payload.at(0), freqs[k]);
    EXPECT_EQ(on.payload.at(8), 0x1001);
    EXPECT_EQ(on.payload.at(4), dimp_tdb_to_pf16(-100));
    ASSERT_EQ(off.id, 9);
    // a second of clock ticks, give or take the tick the sleep began in
    EXPECT_NEAR(double(off.at - on.at), 1e9, tick_ns()) << freqs[k];
  }
  // any word but "tele" and "net" plays both ways
  sim::dsp_clear_frames();
  // Equal start and end frequencies are accepted and play one tone, hence two messages. The plain
  // tone command, by contrast, answers an unknown direction with the usage text.
  type("dsp tonesweep upward 100 100 0");
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[0].payload.at(8), 0x1003);
}

TEST_F(DspShellCommand, TheOctaveWalks) {
  type("dsp octave3 net -60", 20);
  EXPECT_EQ(tone_frequencies(),
            (std::vector<uint16_t>{100, 125, 160, 200, 250, 315, 400, 500, 630, 800, 1000}));
  // One tone-off for each tone-on, so no step of the walk is left without its stop.
  EXPECT_EQ(sim::dsp_frames_to_dsp(9).size(), 11u);
  for (auto& f : sim::dsp_frames_to_dsp(10)) EXPECT_EQ(f.payload.at(8), 0x1002);
  sim::dsp_clear_frames();
  type("dsp octave12 net -60", 50);
  auto f = tone_frequencies();
  // The size must hold before the loop indexes the list; the loop then checks the walk against the
  // firmware's own table.
  ASSERT_EQ(f.size(), 41u);
  for (int i = 0; i < DSP_OCTAVE_FREQUENCIES; ++i) EXPECT_EQ(f[size_t(i)], Octave_Frequencies[i]);
  EXPECT_EQ(sim::dsp_frames_to_dsp(9).size(), 41u);
}

TEST_F(DspShellCommand, TheSidetoneWord) {
  struct Case { const char* line; uint32_t reg; };
  // on: sidetone_enable(4, 0); off: sidetone_enable(0, 0)
  const Case cases[] = {
      {"dsp sidetone on", (7 - 4) * 8 | 7 | 0x80},  {"dsp sidetone Off", 7 * 8 | 7 | 0x80},
      {"dsp sidetone 1", (7 - 4) * 8 | 7 | 0x80},   {"dsp sidetone 0", 7 * 8 | 7 | 0x80},
      {"dsp sidetone maybe", (7 - 4) * 8 | 7 | 0x80},
  };
  for (const Case& c : cases) {
    // The write count is cumulative, so the test compares it with the value before the line and
    // expects exactly one more write.
    uint32_t before = sim::dsp_register_writes(DSP_SIDETONE_REG_A);
    type(c.line);
    EXPECT_EQ(sim::dsp_register_writes(DSP_SIDETONE_REG_A), before + 1) << c.line;
    EXPECT_EQ(sim::dsp_register(DSP_SIDETONE_REG_A), c.reg) << c.line;
  }
}

TEST_F(DspShellCommand, TheLoudnessTestsWalkTheAnalogGains) {
  sim::ConsoleCapture con;
  // This is a shell command of its own, not a sub-command of "dsp". It takes 108 steps of half a
  // second, about 54 simulated seconds, which fits the limit of 60.
  type("dsp_slr_test", 60);
  auto g = sim::dsp_frames_to_dsp(62);
  ASSERT_EQ(g.size(), 108u);
  // The transmit walk has 4 in word 0 and its gain in word 3, rising from 0 to 107. The first
  // message is compared whole, so the other gains must be zero.
  EXPECT_EQ(describe(62, g[0].payload), describe(62, {4, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(g[107].payload.at(3), 107);
  EXPECT_NEAR(double(g[1].at - g[0].at), 5e8, tick_ns());
  std::string out = con.text();
  // rfind with position 0 can match only at the start, so this asks that the output begins with
  // these lines.
  EXPECT_EQ(out.rfind("dsp_slr_test() - Start \ndsp_slr_test() - Tx gain = 0 \n", 0), 0u) << out;
  EXPECT_NE(out.find("dsp_slr_test() - Tx gain = 107 \ndsp_slr_test() - End \n"), std::string::npos);

  // Without clearing both logs, the second walk's indexes and opening line would be those of the
  // first.
  sim::dsp_clear_frames();
  con.clear();
  type("dsp_rlr_test", 60);
  g = sim::dsp_frames_to_dsp(62);
  ASSERT_EQ(g.size(), 108u);
  // The receive walk has 8 in word 0 and its gain in word 4, falling from 0 to -107.
  EXPECT_EQ(g[0].payload.at(0), 8);
  EXPECT_EQ(g[107].payload.at(4), w(-107));
  out = con.text();
  EXPECT_EQ(out.rfind("dsp_rlr_test() - Start \ndsp_rlr_test() - Rx gain = 0\n", 0), 0u) << out;
  EXPECT_NE(out.find("dsp_rlr_test() - Rx gain = -107\ndsp_rlr_test() - End \n"), std::string::npos);
}

TEST_F(DspShellCommand, TheHarmonicSeries) {
  type("dsp_harmonic_test", 130);
  auto tones = sim::dsp_frames_to_dsp(10);
  // Three runs of 34 tones, one per level, come first, followed by three groups of four low tones:
  // 102 + 12 = 114.
  ASSERT_EQ(tones.size(), 34u * 3 + 12);
  EXPECT_EQ(sim::dsp_frames_to_dsp(9).size(), tones.size());
  const int16_t levels[] = {0, -30, -60};
  for (int l = 0; l < 3; ++l) {
    // Each run is checked at its ends only. For l = 1 these are entries 34 and 67, holding 100 and
    // 3400.
    EXPECT_EQ(tones[size_t(34 * l)].payload.at(0), 100);
    EXPECT_EQ(tones[size_t(34 * l + 33)].payload.at(0), 3400);
    EXPECT_EQ(tones[size_t(34 * l)].payload.at(4), dimp_tdb_to_pf16(levels[l]));
    const uint16_t low[] = {160, 200, 250, 315};
    for (int k = 0; k < 4; ++k) {
      // The low groups start after the 102 tones of the runs; for l = 1 the group is entries 106
      // to 109.
      const auto& t = tones[size_t(102 + 4 * l + k)];
      EXPECT_EQ(t.payload.at(0), low[k]);
      EXPECT_EQ(t.payload.at(4), dimp_tdb_to_pf16(levels[l]));
    }
  }
  for (auto& t : tones) EXPECT_EQ(t.payload.at(8), 0x1001);
}

}  // namespace
