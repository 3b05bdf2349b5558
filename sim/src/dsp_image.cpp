// Builds the simulated DSP's program image (see sim/dsp_image.h), field by
// field in the loader's byte order: header words big-endian, the section
// stream's 32-bit fields as two big-endian words with the low-order word first.
#include "sim/dsp_image.h"

namespace sim {
namespace {

void be16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}
void be32(std::vector<uint8_t>& v, uint32_t x) {
  be16(v, uint16_t(x >> 16));
  be16(v, uint16_t(x));
}
// 0x12000 goes out as the words 0x2000 and 0x0001, that is the bytes 20 00 00 01.
void stream32(std::vector<uint8_t>& v, uint32_t x) {
  be16(v, uint16_t(x));
  be16(v, uint16_t(x >> 16));
}

// Nine 32-bit fields make exactly 36 bytes. The layout's offsets and the lengths in
// dsp_image_build count on that size, so a field added here moves everything behind it.
void flash_header(std::vector<uint8_t>& v, uint32_t length, uint32_t options) {
  be32(v, 0xFF544E49);
  be32(v, 0);
  be32(v, 36);       // the body follows the header
  be32(v, length);
  for (int i = 0; i < 4; ++i) be32(v, 0);
  be32(v, options);
}

// A section is its word count, its address, a type word and then the data. A zero count ends the
// stream, so a section needs at least one word. The checksum is the XOR of the data words alone,
// without counts, addresses or types.
std::vector<uint8_t> core_stream(const DspImageSpec& s) {
  std::vector<uint8_t> c;
  uint16_t sum = 0;
  for (size_t i = 0; i < s.sections.size(); ++i) {
    const DspSection& sec = s.sections[i];
    stream32(c, uint32_t(sec.words.size()));
    stream32(c, sec.word_addr);
    be16(c, uint16_t(i % 2));   // code, data, code ...
    for (uint16_t w : sec.words) {
      be16(c, w);
      sum ^= w;
    }
  }
  stream32(c, 0);
  be16(c, sum);
  return c;
}

}  // namespace

DspImageSpec dsp_image_default(uint32_t words, uint32_t seed) {
  DspImageSpec s;
  // The first two sections are 0x2000 words apart, so a larger word count would make them overlap.
  const uint32_t addrs[3] = {0x1000, 0x3000, 0x12000};   // word addresses: low, middle, high window
  // One generator runs through the three sections, so the same seed gives the same image while the
  // sections differ from one another.
  uint32_t x = seed ? seed : 1;
  for (uint32_t a : addrs) {
    DspSection sec{a, {}};
    for (uint32_t i = 0; i < words; ++i) {
      x = x * 1103515245u + 12345u;
      // The upper half is taken because the low bits of such a generator repeat after a short
      // period.
      sec.words.push_back(uint16_t(x >> 16));
    }
    s.sections.push_back(sec);
  }
  std::vector<uint16_t> caps = dsp_default_capabilities();
  s.ipage.assign(25, 0);
  s.ipage[0] = caps[0];
  s.ipage[1] = 128;                 // aer_tail
  s.ipage[2] = 1;
  s.ipage[3] = 2;
  s.ipage[4] = 3;
  s.ipage[5] = 4;
  s.ipage[6] = ('S' << 8) | 'I';
  s.ipage[7] = ('M' << 8) | '1';
  s.ipage[8] = 11;                  // C5510
  s.ipage[9] = 3;                   // TNET1050
  s.ipage[10] = caps[10];
  s.ipage[12] = caps[12];
  s.ipage[13] = caps[13];
  s.ipage[20] = caps[20];
  s.ipage[21] = 0x8000 | 64;
  return s;
}

DspImageLayout dsp_image_layout(const DspImageSpec& s) {
  DspImageLayout l{};
  l.inner = 36;
  l.header = s.inner_header ? 72 : 36;
  l.overlay_table = l.header + 32;
  l.ipage = l.overlay_table + 16;
  l.description = l.ipage + 50;
  size_t desc = s.description.size() + 1;
  // The terminating zero counts towards the length: a description of 4 characters takes 5 bytes
  // and one of padding. What precedes it has an even size, so the core starts on an even offset,
  // as the size test in dsp_image_build also arranges.
  l.core = l.description + desc + (desc % 2);
  l.checksum = l.core + core_stream(s).size() - 2;
  return l;
}

std::vector<uint8_t> dsp_image_build(const DspImageSpec& s) {
  DspImageLayout l = dsp_image_layout(s);
  std::vector<uint8_t> core = core_stream(s);
  size_t total = l.core + core.size();
  std::vector<uint8_t> v;
  flash_header(v, uint32_t(total - 36), s.outer_options);
  if (s.inner_header) flash_header(v, uint32_t(total - 72), s.inner_options);
  // Offsets inside the image count from its own header, so they stay the same with or without the
  // inner flash header: 32 for the overlay table, 48 for the information page, 98 for the
  // description.
  uint32_t base = uint32_t(l.header);
  be16(v, 0x0430);
  be16(v, 0);
  be32(v, s.image_id);
  be32(v, 1);                                  // one overlay: the core code
  be32(v, uint32_t(l.overlay_table - base));
  be32(v, uint32_t(l.ipage - base));
  be32(v, 0);                                  // no micro information page
  be32(v, uint32_t(l.description - base));
  be32(v, 0);                                  // the last image
  be32(v, 0);                                  // overlay 0, the core code
  be32(v, s.core_flags);
  be32(v, uint32_t(l.core - base));
  be32(v, uint32_t(core.size()));
  // Exactly 25 words go out, padded with zeros or cut, because the layout reserves 50 bytes.
  for (int i = 0; i < 25; ++i) be16(v, i < int(s.ipage.size()) ? s.ipage[size_t(i)] : 0);
  v.insert(v.end(), s.description.begin(), s.description.end());
  v.push_back(0);
  if (v.size() % 2) v.push_back(0);
  v.insert(v.end(), core.begin(), core.end());
  return v;
}

}  // namespace sim
