// Writes the hangul tables of the text input's automata: the 2350 syllables
// of KS X 1001 (rows 0xB0..0xC8) in their KS X 1001 order, each as its 16-bit
// combination (johab) code, and the 33 lone jamo the automata show while a
// syllable is still being typed, each as (johab code, KS X 1001 code). The
// codes come from the C library's iconv (EUC-KR to JOHAB); nothing is typed
// here by hand but the list of which jamo are wanted.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

iconv_t g_cd;

// The johab code of one EUC-KR character, or 0 when iconv has none.
uint16_t johab_of(uint8_t lead, uint8_t trail) {
  char in[2] = {(char)lead, (char)trail};
  unsigned char out[8];
  char* ip = in;
  char* op = (char*)out;
  size_t il = 2, ol = sizeof out;
  iconv(g_cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(g_cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0 || sizeof out - ol != 2) return 0;
  return (uint16_t)(out[0] << 8 | out[1]);
}

int field(uint16_t j, int shift) { return (j >> shift) & 31; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hangulgen OUT.cpp\n");
    return 2;
  }
  g_cd = iconv_open("JOHAB", "EUC-KR");
  if (g_cd == (iconv_t)-1) {
    std::fprintf(stderr, "hangulgen: iconv has no EUC-KR to JOHAB conversion (%s)\n", std::strerror(errno));
    return 1;
  }
  std::vector<uint16_t> syllables;
  for (int row = 0xB0; row <= 0xC8; ++row)
    for (int col = 0xA1; col <= 0xFE; ++col) {
      uint16_t j = johab_of((uint8_t)row, (uint8_t)col);
      if (!j || !(j & 0x8000) || field(j, 10) < 2) {
        std::fprintf(stderr, "hangulgen: no johab syllable for KS X 1001 %02X%02X\n", row, col);
        return 1;
      }
      if (!syllables.empty() && j <= syllables.back()) {
        std::fprintf(stderr, "hangulgen: the syllables are not in ascending johab order at %02X%02X\n", row, col);
        return 1;
      }
      syllables.push_back(j);
    }
  // the compatibility jamo of the 19 initial consonants and the 14 vowels
  // the automata show alone (row 0xA4 of KS X 1001)
  const uint8_t consonants[19] = {0xA1, 0xA2, 0xA4, 0xA7, 0xA8, 0xA9, 0xB1, 0xB2, 0xB3, 0xB5,
                                  0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE};
  const uint8_t vowels[14] = {0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xCB, 0xCC, 0xD0, 0xD1, 0xD3};
  std::vector<std::pair<uint16_t, uint16_t>> single;
  for (uint8_t c : consonants) {
    uint16_t j = johab_of(0xA4, c);
    // a lone initial: the medial and the final are fill values
    if (!j || field(j, 10) < 2 || field(j, 5) != 2 || field(j, 0) != 1) {
      std::fprintf(stderr, "hangulgen: A4%02X is no lone initial consonant in johab (%04X)\n", c, j);
      return 1;
    }
    single.push_back({j, (uint16_t)(0xA400 | c)});
  }
  for (uint8_t v : vowels) {
    uint16_t j = johab_of(0xA4, v);
    if (!j || field(j, 10) != 1 || field(j, 5) < 3 || field(j, 0) != 1) {
      std::fprintf(stderr, "hangulgen: A4%02X is no lone vowel in johab (%04X)\n", v, j);
      return 1;
    }
    single.push_back({j, (uint16_t)(0xA400 | v)});
  }
  iconv_close(g_cd);

  FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::fprintf(stderr, "hangulgen: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(f, "// Made by tools/hangulgen from the C library's iconv; do not edit.\n");
  std::fprintf(f, "#include \"gui/gui-widget/varesco/src/zn_automata.h\"\n\n");
  std::fprintf(f, "const uint16_t ksctbl[ZN_KSC_SYLLABLES] = {");
  for (size_t i = 0; i < syllables.size(); ++i)
    std::fprintf(f, "%s0x%04X,", i % 12 ? " " : "\n    ", syllables[i]);
  std::fprintf(f, "\n};\n\nconst uint16_t single_ph[ZN_KSC_SINGLE][2] = {");
  for (size_t i = 0; i < single.size(); ++i)
    std::fprintf(f, "%s{0x%04X, 0x%04X},", i % 6 ? " " : "\n    ", single[i].first, single[i].second);
  std::fprintf(f, "\n};\n");
  if (std::fclose(f) != 0) {
    std::fprintf(stderr, "hangulgen: cannot write %s\n", argv[1]);
    return 1;
  }
  return syllables.size() == 2350 && single.size() == 33 ? 0 : 1;
}
