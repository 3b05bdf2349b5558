// The DSP image loader on images the simulated DSP's program builder makes,
// sound and damaged: a damaged image is refused with its error line, and the
// start-up then reports the failed conversion and the failed download.
#include <gtest/gtest.h>

#include <chrono>

#include "dsp_world.h"

namespace {

// Stores x most significant byte first, so 0x00FFFFFF lands as 00 FF FF FF. Nothing checks the
// range: at + 3 must lie inside v, which is why the callers add small offsets to positions from
// dsp_image_layout.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x >> 24);
  v[at + 1] = uint8_t(x >> 16);
  v[at + 2] = uint8_t(x >> 8);
  v[at + 3] = uint8_t(x);
}

// One image and what dsp_init must make of it. converts is the expected return value, and line is
// only searched for as a substring, so it may be the start of a longer message; an empty line
// skips that check.
struct ImageCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  int converts;
  const char* line;   // printed on the console
};

// Returns a fresh spec on each call, so a case can edit its copy without touching the others. The
// 64 shows up again in the expected text "(64 words)" below, so the two change together.
sim::DspImageSpec base() { return sim::dsp_image_default(64); }

std::vector<ImageCase> cases() {
  return {
      {"sound", [] { return sim::dsp_image_build(base()); }, 1, ""},
      {"no inner header", [] { auto s = base(); s.inner_header = false; return sim::dsp_image_build(s); }, 1, ""},
      {"not marked as a DSP image", [] { auto s = base(); s.inner_options = 2; return sim::dsp_image_build(s); }, 1,
       "Warning: DSP Image is not marked as a DSP image\n"},
      {"compressed", [] { auto s = base(); s.inner_options = 5; return sim::dsp_image_build(s); }, 0,
       "Error: DSP Image is compressed\n"},
      {"bad image header magic",
       [] {
         auto s = base();
         auto v = sim::dsp_image_build(s);
         v[sim::dsp_image_layout(s).header + 1] = 0x31;
         return v;
       },
       0, "Error: DSP Image header does not appear correct addr="},
      {"bad checksum",
       [] {
         auto s = base();
         auto v = sim::dsp_image_build(s);
         // Flipping one bit makes the byte differ whatever it held; storing a fixed value could
         // happen to match the right checksum.
         v[sim::dsp_image_layout(s).checksum] ^= 0x40;
         return v;
       },
       0, "core code damaged: checksum"},
      {"overlapping sections",
       [] {
         auto s = base();
         // With 64 words to a section, a start 32 words after the first section leaves the two
         // sharing 32 words. The messages count sections from 1, so indices 0 and 1 are sections 1
         // and 2.
         s.sections[1].word_addr = s.sections[0].word_addr + 32;
         return sim::dsp_image_build(s);
       },
       0, "core code damaged: sections 1 and 2 overlap"},
      {"section beyond DSP memory",
       [] {
         auto s = base();
         // 64 words from 0x1FFF0 end at 0x2002F, so the section starts below 0x20000 and crosses
         // it: the end must be checked as well as the start.
         s.sections[2].word_addr = 0x1FFF0;
         return sim::dsp_image_build(s);
       },
       0, "core code damaged: section 3 at 0x0001FFF0 (64 words) lies outside DSP memory"},
      {"section longer than the code",
       [] {
         auto s = base();
         auto v = sim::dsp_image_build(s);
         // the first section's word count (low-order word first) says 0x7FFF
         size_t at = sim::dsp_image_layout(s).core;
         // Within a word the high byte comes first, so 7F FF is 0x7FFF, the 32767 of the expected
         // line. The bytes change after the build, so the stored checksum is not recomputed, yet
         // the line expected is the one about the length.
         v[at] = 0x7F;
         v[at + 1] = 0xFF;
         return v;
       },
       0, "core code damaged: section 1 (32767 words) runs past the code"},
      {"overlay table beyond the image",
       [] {
         auto s = base();
         auto v = sim::dsp_image_build(s);
         put32(v, sim::dsp_image_layout(s).header + 8, 0x00FFFFFF);
         return v;
       },
       0, "overlay table outside the image"},
      {"core code beyond the image",
       [] {
         auto s = base();
         auto v = sim::dsp_image_build(s);
         // Close to the top of the signed 32-bit range: adding a length of 16 or more passes
         // 0x7FFFFFFF, so a bounds check on a signed sum would overflow.
         put32(v, sim::dsp_image_layout(s).overlay_table + 12, 0x7FFFFFF0);
         return v;
       },
       0, "overlay 0x00000000 outside the image"},
      {"information page beyond the image",
       [] {
         auto s = base();
         auto v = sim::dsp_image_build(s);
         // Adding 0x100 or more to this offset wraps past zero in 32 bits, so an end worked out by
         // plain addition could seem to lie inside the image. Zero in the same field means no page
         // and is accepted, as a later test shows.
         put32(v, sim::dsp_image_layout(s).header + 16, 0xFFFFFF00);
         return v;
       },
       0, "information page outside the image"},
      {"next header beyond the image",
       [] {
         auto s = base();
         auto v = sim::dsp_image_build(s);
         // The first header is still sound here; the bad link to the second one is enough to
         // refuse the whole image and leave the list empty.
         put32(v, sim::dsp_image_layout(s).header + 28, 0x10000000);
         return v;
       },
       0, "Error: DSP Image header #2 does not appear correct"},
  };
}

class DspLoader : public DspWorld {};

// All cases share one fixture, so each dsp_init follows the one before. The first three convert,
// so the empty list expected after "compressed" also proves that a failed conversion leaves no
// earlier record behind.
TEST_F(DspLoader, SoundImagesConvertAndDamagedOnesAreRefused) {
  for (const ImageCase& c : cases()) {
    put_image(c.make());
    sim::ConsoleCapture con;
    // Neither 0 nor 1, so a dsp_init that never finishes cannot pass for either result.
    int ok = -1;
    run([&] { ok = dsp_init(0); });
    EXPECT_EQ(ok, c.converts) << c.name << ": " << con.text();
    if (*c.line) EXPECT_NE(con.text().find(c.line), std::string::npos) << c.name << ": " << con.text();
    if (!c.converts) EXPECT_EQ(dspld_image_list.count, 0) << c.name;
  }
}

TEST_F(DspLoader, TheRecordHoldsTheCapabilitiesAndTheCodecList) {
  auto s = base();
  // The default page has 0x0610 here, as the image display test prints it; the extra bit makes it
  // 0x0614.
  s.ipage[10] = 0x0610 | 0x4;   // ADPCM, tone detection, digit relay and the AAL1 feature
  put_image(sim::dsp_image_build(s));
  int ok = 0;
  run([&] { ok = dsp_init(0); });
  ASSERT_EQ(ok, 1);
  ASSERT_EQ(dspld_image_list.count, 1);
  const dspld_image_rec& r = dspld_image_list.images[0];
  EXPECT_EQ(r.image_id, s.image_id);
  EXPECT_EQ(r.num_channels, 2);
  EXPECT_EQ(r.tone_detect, 1);
  EXPECT_EQ(r.digit_relay, 1);
  EXPECT_EQ(r.adpcm, 1);
  EXPECT_EQ(r.overlays->count, 0);
  EXPECT_EQ(std::string(r.description).substr(0, 19), "Simulated voice DSP");
  // each codec with the encapsulations its mask and the features allow
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < r.codecs->count; ++i) got.push_back({r.codecs->elems[i].codec_type, r.codecs->elems[i].encap_type});
  // G.723, G.729 and the first G.711 entries need RTP-class features this
  // page does not have; the AAL1 feature brings the second G.711 entries,
  // and "Signaling Only" (encapsulation mask bit 3) takes all six
  std::vector<std::pair<int, int>> want = {
      {0x08, 7}, {0x09, 7}, {0xB6, 2}, {0xB6, 3}, {0xB6, 1}, {0xB6, 4}, {0xB6, 5}, {0xB6, 7},
  };
  // Compares whole vectors, so the order of the entries and any duplicates count too.
  EXPECT_EQ(got, want);
}

// A missing page is no error: dsp_init still returns 1 and lists the image. Its codecs pointer
// must be usable even then, since the count is read through it.
TEST_F(DspLoader, WithoutAnInformationPageTheRecordIsEmpty) {
  auto s = base();
  auto v = sim::dsp_image_build(s);
  put32(v, sim::dsp_image_layout(s).header + 16, 0);
  put_image(v);
  int ok = 0;
  run([&] { ok = dsp_init(0); });
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(dspld_image_list.images[0].num_channels, 0);
  EXPECT_EQ(dspld_image_list.images[0].codecs->count, 0);
}

TEST_F(DspLoader, AnImageMarkedNotForDownloadIsListedButNotWritten) {
  auto s = base();
  s.core_flags = DSPLD_CORE_NO_DOWNLOAD;
  put_image(sim::dsp_image_build(s));
  run([] {
    hwu_dsp_init();
    dsp_init(0);
  });
  // Makes sure there is a listed image for dsp_core_dl to pass over; with an empty list, zero
  // downloaded words would prove nothing.
  ASSERT_EQ(dspld_image_list.count, 1);
  run([] {
    dimhw_init_dsp();
    dsp_core_dl(dsp_image_list_ptr);
  });
  EXPECT_EQ(sim::dsp_downloaded_words(), 0u);
}

// The image itself is sound, so the refusal can only come from the DSP_SIZE setting.
TEST_F(DspLoader, ADspSizeBeyondTheSectionIsNotUsed) {
  put_image(sim::dsp_image_build(base()));
  run([] { sys_setenv("DSP_SIZE", "99999999"); });
  sim::ConsoleCapture con;
  int ok = -1;
  run([&] { ok = dsp_init(0); });
  EXPECT_EQ(ok, 0);
  EXPECT_NE(con.text().find("exceeds the DSP section"), std::string::npos) << con.text();
}

TEST_F(DspLoader, StartUpWithADamagedImageReportsBothFailures) {
  auto s = base();
  s.inner_options = 5;
  put_image(sim::dsp_image_build(s));
  sim::ConsoleCapture con;
  // The start-up goes on to the download step after the conversion has failed, which is why both
  // messages are expected from one boot.
  EXPECT_FALSE(boot());
  std::string out = con.text();
  EXPECT_NE(out.find("[BOOTMSG] DSP: Failed to convert dsp Image !!!\n"), std::string::npos);
  EXPECT_NE(out.find("[BOOTMSG] DSP: Fail to download dsp Image !!!\n"), std::string::npos);
  EXPECT_EQ(main_mcb.dsp_downloaded, 0u);
  EXPECT_EQ(sim::dsp_boot_count(), 0);
}

TEST_F(DspLoader, ADspThatNeverBootsIsTriedAHundredTimes) {
  put_default_image();
  sim::dsp_set_never_boot(true);
  int ok = -1;
  run([&] {
    hwu_dsp_init();
    dsp_init(0);
    ok = dsp_download(0, 0);
  });
  EXPECT_EQ(ok, 0);
  // every attempt downloads the whole image again
  EXPECT_EQ(sim::dsp_downloaded_words(), 100u * 3 * 256);
}

}  // namespace
