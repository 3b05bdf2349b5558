// Tones and rings: the PBX's call-progress tones sound on the DSP model's
// tone log with their table's on and off times to the millisecond on the
// manual clock, repeat as their count says, ring cadences become the
// programs of their table, and a closed channel takes no tone request.
#include <gtest/gtest.h>

#include "dsp_world.h"
#include "pform/application/dsp/dsp_tone.h"
#include "pform/application/main/appmain.h"
#include "sim/dsp_voice.h"

namespace {

class Tones : public BootedDsp {
 protected:
  void SetUp() override {
    BootedDsp::SetUp();
    run([] {
      dsptone_task_create();
      app_close_channel(0);
      app_open_channel(0, 3, 20);
    });
    advance_ms(10);
    sim::dsp_clear_tone_log();
    sim::dsp_clear_frames();
  }
  // The log as (ms since the first entry, sounding or not), for channel 0.
  static std::vector<std::pair<uint64_t, bool>> cadence() {
    std::vector<std::pair<uint64_t, bool>> v;
    uint64_t t0 = 0;
    for (const sim::DspTone& t : sim::dsp_tone_log()) {
      if (t.tcid != 0) continue;
      if (v.empty()) t0 = t.at;
      v.push_back({(t.at - t0) / sim::kMs, !t.freqs.empty()});
    }
    return v;
  }
  static std::vector<std::vector<uint16_t>> programs() {
    std::vector<std::vector<uint16_t>> v;
    for (auto& f : sim::dsp_frames_to_dsp(10)) v.push_back(f.payload);
    return v;
  }
};

// Every call-progress tone of the PBX (codes 0x10-0x1F) through the
// platform's tone request, two cadence cycles each.
TEST_F(Tones, EachPbxToneSoundsWithItsTableTimes) {
  struct Want { uint16_t f1, f2, on1, off1, on2, off2; };
  static const Want kTable[16] = {
      {350, 440, 1000, 250, 1000, 250}, {480, 620, 500, 500, 500, 500},   {480, 620, 250, 250, 250, 250},
      {350, 440, 100, 100, 100, 100},   {350, 620, 1000, 250, 1000, 250}, {350, 440, 1000, 250, 1000, 250},
      {440, 480, 1000, 3000, 1000, 3000}, {480, 0, 2000, 4000, 2000, 4000}, {350, 440, 50, 50, 50, 50},
      {440, 0, 500, 3500, 500, 3500},   {480, 0, 2000, 4000, 2000, 4000}, {480, 0, 250, 250, 250, 250},
      {300, 0, 1000, 3000, 1000, 3000}, {400, 0, 250, 250, 250, 250},     {440, 0, 250, 250, 250, 250},
      {620, 0, 250, 250, 250, 250},
  };
  for (int n = 0; n < 16; ++n) {
    SCOPED_TRACE("tone " + std::to_string(n));
    const Want& w = kTable[n];
    uint64_t cycle = w.on1 + w.off1 + w.on2 + w.off2;
    sim::dsp_clear_tone_log();
    run([n] { cm_send_to_dsp_message(1, uint32_t(0x10 + n), 0); });
    advance_ms(2 * cycle + 5);
    run([] { cm_send_to_dsp_message(1, 0, 0); });
    advance_ms(5);
    std::vector<std::pair<uint64_t, bool>> want = {
        {0, true}, {w.on1, false}, {w.on1 + w.off1, true}, {w.on1 + w.off1 + w.on2, false},
        {cycle, true}, {cycle + w.on1, false}, {cycle + w.on1 + w.off1, true}, {cycle + w.on1 + w.off1 + w.on2, false},
    };
    std::vector<std::pair<uint64_t, bool>> got = cadence();
    ASSERT_GE(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "entry " << i;
    auto log = sim::dsp_tone_log();
    ASSERT_FALSE(log.empty());
    std::vector<int> f = {w.f1};
    if (w.f2) f.push_back(w.f2);
    EXPECT_EQ(log.front().freqs, f);
  }
}

TEST_F(Tones, TheCountSaysHowOftenTheCadenceRuns) {
  struct Case { int count; int cycles; };   // cycles heard in 20 s of tone 3 (400 ms a cycle)
  static const Case kCases[] = {{1, 1}, {2, 1}, {3, 2}, {5, 4}, {0, 50}, {255, 50}};
  for (const Case& c : kCases) {
    SCOPED_TRACE("count " + std::to_string(c.count));
    sim::dsp_clear_tone_log();
    run([&] { kp_tone_on(0, 3, c.count); });
    advance_ms(19950);
    run([] { kp_tone_off(0); });
    advance_ms(5);
    int ons = 0;
    for (auto& e : cadence()) ons += e.second ? 1 : 0;
    EXPECT_EQ(ons, 2 * c.cycles);
  }
}

TEST_F(Tones, ProgramsFollowTheTables) {
  uint16_t w[16];
  int n = kp_tone_program(0, 0, w);
  EXPECT_EQ(std::vector<uint16_t>(w, w + n), (std::vector<uint16_t>{0x13C8, 0x1032, 0x13C8, 0x1032, 0x3000, 0x5000, 0}));
  EXPECT_EQ(kp_repeat_time(2, 0), 2500);
  EXPECT_EQ(kp_repeat_time(4, 2), 5000);

  // ring type 0 on cadence 2: three programs, the first restarting the generator
  run([] { kp_gen_ring_on(0, 0, 2, 0, 0); });
  auto p = programs();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0][8], 0x1001);
  EXPECT_EQ(p[1][8], 1);
  EXPECT_EQ(std::vector<uint16_t>(p[0].begin() + 9, p[0].begin() + 14),
            (std::vector<uint16_t>{0x1109, 0x1209, 0x3001, 0x1028, 0}));
  EXPECT_EQ(std::vector<uint16_t>(p[2].begin() + 12, p[2].begin() + 14), (std::vector<uint16_t>{0x10CB, 0}));
  EXPECT_EQ(p[0][0], 300);
  EXPECT_EQ(p[0][1], 400);

  // a PBX tone record with its continuous byte: one second on, no off time
  uint8_t table[160] = {};
  for (int i = 0; i < 16; ++i) {
    table[i * 10 + 4] = i == 0 ? 1 : 0;
    table[i * 10 + 6] = 40;
    table[i * 10 + 7] = i == 0 ? 0 : 45;
  }
  set_tonetable(table);
  n = kp_tone_program(0, 0, w);
  EXPECT_EQ(std::vector<uint16_t>(w, w + n), (std::vector<uint16_t>{0x11C8, 0x3000, 0x5000, 0}));
  EXPECT_EQ(def_tone_table[0].f1, 400);
  EXPECT_EQ(def_tone_table[1].n, 2);
  dsptone_tables_reset();
}

TEST_F(Tones, AClosedChannelTakesNoToneRequest) {
  EXPECT_EQ(kp_tone_on(2, 0, 0), 0);
  EXPECT_EQ(kp_ring_on(1, 0, 0), 0);
  advance_ms(100);
  EXPECT_TRUE(sim::dsp_frames_to_dsp(10).empty());
  EXPECT_TRUE(cadence().empty());
}

TEST(ToneLevels, TenthsOfADecibelToAmplitude) {
  struct Case { int16_t t; uint16_t v; };
  static const Case kCases[] = {{0, 23197}, {30, 32767}, {-800, 2}, {-1000, 2}, {100, 32767}, {-60, 11626}};
  for (const Case& c : kCases) EXPECT_EQ(dimp_tdb_to_pf16(c.t), c.v) << c.t;
}

}  // namespace
