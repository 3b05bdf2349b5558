// The middleware's check of SMAF and standard MIDI data: what it accepts,
// what it refuses and the length of one pass it computes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/synth.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back((uint8_t)(v >> s));
}
Bytes chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  put32(out, (uint32_t)body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One track, 480 ticks a quarter: tempo 500000, 480 ticks, tempo 250000, 960 ticks.
Bytes smf_two_tempos(const char* magic = "MThd") {
  Bytes trk = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,   // 500000
               0x83, 0x60, 0x90, 60, 100,                  // 480 ticks later: note on
               0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,   // 250000
               0x87, 0x40, 60, 0,                          // 960 ticks, running status
               0x00, 0xFF, 0x2F, 0x00};
  return cat(chunk(magic, Bytes{0, 0, 0, 1, 0x01, 0xE0}), chunk("MTrk", trk));
}

Bytes smaf(uint8_t timebase, const Bytes& seq) {
  Bytes track = {0x02, 0x00, timebase, timebase};
  track.resize(20, 0);
  track = cat(track, chunk("Mtsq", seq));
  Bytes body = cat(chunk("CNTI", Bytes{0, 0, 1, 0, 0, 'S', 'T', ':', 'x', ','}), chunk("MTR\x05", track));
  return chunk("MMMD", body);
}

TEST(Sequences, DurationsAndRefusals) {
  // two notes 100 units apart with gates of 50, at 4 ms and 20 ms
  Bytes seq = {0x00, 0x90, 60, 100, 50, 100, 0x90, 62, 100, 50, 50, 0xFF, 0x2F, 0x00};
  Bytes good_smaf = smaf(0x02, seq);
  Bytes cut_smaf = good_smaf;
  cut_smaf.pop_back();
  Bytes sized_wrong = good_smaf;
  sized_wrong[7] += 1;
  Bytes no_end = smaf(0x02, Bytes{0x00, 0x90, 60, 100, 50});
  Bytes bad_base = smaf(0x07, seq);
  Bytes smf = smf_two_tempos();
  Bytes smf_short = smf;
  smf_short.resize(smf.size() - 3);
  struct Case { const char* what; Bytes data; int type; uint64_t ms; };
  const Case cases[] = {
      {"SMAF at 4 ms", good_smaf, 1, 600},
      {"SMAF at 20 ms", smaf(0x11, seq), 1, 3000},
      {"SMAF cut short", cut_smaf, 0, 0},
      {"SMAF size field wrong", sized_wrong, 0, 0},
      {"SMAF without end of sequence", no_end, 0, 0},
      {"SMAF unknown timebase", bad_base, 0, 0},
      {"SMF with a tempo change", smf, 5, 500 + 500},  // 480 at 500 ms + 960 at 250 ms a quarter
      {"SMF id spelled Mthd", smf_two_tempos("Mthd"), 0, 0},
      {"SMF track cut short", smf_short, 0, 0},
      {"RIFF", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    sim::synth::SequenceInfo info = sim::synth::check_sequence(c.data.data(), c.data.size());
    EXPECT_EQ(info.type, c.type) << c.what << ": " << info.error;
    EXPECT_EQ(info.duration_ms, c.ms) << c.what;
    if (!c.type) {
      EXPECT_FALSE(info.error.empty()) << c.what;
    }
  }
  EXPECT_EQ(sim::synth::check_sequence(good_smaf.data(), good_smaf.size()).title, "x");
}

}  // namespace
