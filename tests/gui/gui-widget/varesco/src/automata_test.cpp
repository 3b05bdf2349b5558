// The input automata on their own: the hangul step's slot codes and results
// key by key, the syllable look-up against the C library's own conversion,
// the letter tables of the languages, the number and telephone characters,
// and random hangul sessions that never lose a stroke or hand on a NUL code.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "euc_text.h"
#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/varesco/src/zn_automata.h"

namespace {

int g_asserts = 0;
// one failed check prints a banner of three lines; its middle line counts
void count_assert(const char*, int, int, const char* format, ...) {
  if (std::strstr(format, "q_assert_failed")) ++g_asserts;
}

void append_code(std::string& s, uint16_t c) {
  if (c > 0xFF) s += (char)(c >> 8);
  if (c) s += (char)(c & 0xFF);
}

class Automata : public ::testing::Test {
 protected:
  void SetUp() override {
    g_asserts = 0;
    q_assert_set_printer(count_assert);
    get_language_index(0);
    st_ = _QAutomata{};
    q_app_AutomataInit(&st_);
  }
  void TearDown() override {
    get_language_index(0);
    q_assert_set_printer(nullptr);
  }
  // One hangul step: the slot codes as EUC-KR bytes, then "/" and the result.
  std::string han(int key) {
    uint16_t c[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    int r = q_app_HanAutomata(&st_, key, &c[0], &c[1], &c[2]);
    std::string s;
    for (uint16_t x : c) append_code(s, x);
    return s + "/" + std::to_string(r);
  }
  _QAutomata st_;
};

struct HanCase {
  const char* keys;                 // key indexes, one digit each
  std::vector<const char*> steps;   // slot codes after each key (UTF-8) and the result
};

TEST_F(Automata, HangulStepsKeyByKey) {
  const HanCase cases[] = {
      {"41", {"ㄱ/0", "기/0"}},
      {"421", {"ㄱ/0", "ㄱ·/0", "거/0"}},
      {"41241", {"ㄱ/0", "기/0", "가/0", "각/0", "가기/1"}},
      {"6125541", {"ㄷ/0", "디/0", "다/0", "단/0", "달/0", "닭/0", "달기/1"}},
      {"4444", {"ㄱ/0", "ㅋ/0", "ㄲ/0", "ㄱ/0"}},
      {"412444", {"ㄱ/0", "기/0", "가/0", "각/0", "가ㅋ/0", "가ㄲ/0"}},
      {"000", {"ㅇ/0", "ㅁ/0", " /0"}},
      {"0120000", {"ㅇ/0", "이/0", "아/0", "앙/0", "암/0", "아 /0", "앙/0"}},
      {"222", {"·/0", "‥/0", "·/0"}},
      {"122", {"ㅣ/0", "ㅏ/0", "ㅑ/0"}},
      {"322", {"ㅡ/0", "ㅜ/0", "ㅠ/0"}},
      {"24", {"·/0", "·ㄱ/1"}},
      {"11", {"ㅣ/0", "ㅣㅣ/1"}},
      // a consonant waiting after a syllable, then a new consonant
      {"4125", {"ㄱ/0", "기/0", "가/0", "간/0"}},
      {"41255", {"ㄱ/0", "기/0", "가/0", "간/0", "갈/0"}},
      {"4125500", {"ㄱ/0", "기/0", "가/0", "간/0", "갈/0", "갈ㅇ/0", "갊/0"}},
      {"41257", {"ㄱ/0", "기/0", "가/0", "간/0", "간ㅂ/0"}},
      // the final moves on when the strokes after it form a vowel
      {"4124231", {"ㄱ/0", "기/0", "가/0", "각/0", "각·/0", "가고/1", "괴/0"}},
      // a final that KS X 1001 cannot carry into the next syllable (ㅆ + ㅕ)
      // stays: the stroke stands in a slot of its own and nothing is lost
      {"412888221", {"ㄱ/0", "기/0", "가/0", "갓/0", "갛/0", "갔/0", "갔·/0", "갔‥/0", "갔‥ㅣ/2"}},
      // a space after a final: the final is kept apart, the space composes
      {"4124000", {"ㄱ/0", "기/0", "가/0", "각/0", "각ㅇ/0", "각ㅁ/0", "각 /0"}},
  };
  for (const HanCase& c : cases) {
    SCOPED_TRACE(c.keys);
    q_app_AutomataInit(&st_);
    std::string keys = c.keys;
    ASSERT_EQ(keys.size(), c.steps.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      std::string want = c.steps[i];
      size_t slash = want.rfind('/');
      EXPECT_EQ(han(keys[i] - '0'), euc(want.substr(0, slash)) + want.substr(slash)) << "after key " << i + 1;
    }
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(Automata, SyllablesAgreeWithTheCLibrary) {
  // every syllable and lone jamo the look-up gives is the character iconv
  // gives for the same combination code
  iconv_t cd = iconv_open("EUC-KR", "JOHAB");
  ASSERT_NE(cd, (iconv_t)-1);
  int found = 0;
  // 0 stands for the fill value of each position (1, 2, 1), which is skipped
  for (int c = 0; c <= 20; ++c)
    for (int m = 0; m <= 29; ++m)
      for (int f = 0; f <= 29; ++f) {
        if (c == 1 || m == 1 || m == 2 || f == 1) continue;
        uint16_t ks = searchKSC5601((uint16_t)c, (uint16_t)m, (uint16_t)f);
        if (!ks) continue;
        ++found;
        uint16_t j = combineCode((uint16_t)c, (uint16_t)m, (uint16_t)f);
        char in[2] = {(char)(j >> 8), (char)j}, out[4];
        char* ip = in;
        char* op = out;
        size_t il = 2, ol = 4;
        ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), (size_t)-1);
        EXPECT_EQ((uint8_t)out[0] << 8 | (uint8_t)out[1], ks) << c << " " << m << " " << f;
      }
  iconv_close(cd);
  EXPECT_EQ(found, 2350 + 33);
  EXPECT_EQ(searchKSC5601(0, ZN_MARK_DOT, 0), ZN_MARK_DOT);
  EXPECT_EQ(searchKSC5601(2, ZN_MARK_DOT, 0), 0) << "a mark never forms a syllable";
  EXPECT_EQ(searchKSC5601(0, 0, 0), 0);
  EXPECT_EQ(BinSrch(0x8861), 0);
  EXPECT_EQ(BinSrch(0xD3B7), 2349);
  EXPECT_EQ(BinSrch(0x8000), -1);
  EXPECT_EQ(BinSrch(0xFFFF), -1);
}

TEST_F(Automata, CompositionTables) {
  EXPECT_EQ(combineJong(6, 0), 0) << "ㄸ ends no syllable";
  EXPECT_EQ(combineJong(7, 2), 10) << "ㄹ+ㄱ";
  EXPECT_EQ(combineJong(9, 11), 20) << "ㅂ+ㅅ";
  EXPECT_EQ(combineJong(2, 2), 0);
  EXPECT_EQ(combineVowel(0, ZN_VOWEL_I), ZN_VOWEL_I);
  EXPECT_EQ(combineVowel(ZN_MARK_2DOTS, ZN_MARK_DOT), ZN_MARK_DOT);
  EXPECT_EQ(combineVowel(14, ZN_VOWEL_I), 15) << "ㅘ+ㅣ = ㅙ";
  EXPECT_EQ(combineVowel(ZN_VOWEL_I, ZN_VOWEL_I), 0);
  EXPECT_EQ(categorize(0x20), 4);
  EXPECT_EQ(categorize(ZN_MARK_DOT), 3);
  EXPECT_EQ(categorize(ZN_VOWEL_EU), 2);
  EXPECT_EQ(categorize(20), 1);
  EXPECT_EQ(g_asserts, 0);
  EXPECT_EQ(categorize(0xA3AF), 0);
  EXPECT_EQ(g_asserts, 1);
}

TEST_F(Automata, LetterCyclesOfTheLanguages) {
  struct Case {
    int language, letter_case, key, presses;
    const char* letters;   // Latin-1
    const char* results;   // the step result of each press
  };
  const Case cases[] = {
      {0, ZN_CASE_UPPER, 7, 5, "PQRSP", "10000"},
      {0, ZN_CASE_LOWER, 9, 4, "wxyz", "1000"},
      {0, ZN_CASE_UPPER, 1, 9, ".,-?!'@:.", "100000000"},
      {0, ZN_CASE_UPPER, 11, 3, "#@-", "100"},
      {2, ZN_CASE_UPPER, 3, 5, "DEF\xC8\xC9", "10000"},
      {3, ZN_CASE_UPPER, 1, 8, ".,-\xBF?\xA1!@", "10000000"},
      {4, ZN_CASE_UPPER, 7, 5, "PQRSP", "10000"},
      {4, ZN_CASE_LOWER, 7, 5, "pqrs\xDF", "10000"},
      {5, ZN_CASE_LOWER, 6, 8, "mno\xF8\xF6\xF3\xF2\xF4", "10000000"},
      {6, ZN_CASE_UPPER, 2, 8, "ABC\xC7\xC4\xC1\xC0\xC2", "10000000"},
      {7, ZN_CASE_UPPER, 0, 4, " */.", "1000"},
      {8, ZN_CASE_LOWER, 4, 6, "ghi\xEE\xEF\xED", "100000"},
      {9, ZN_CASE_UPPER, 2, 8, "ABC\xC7\xC3\xC1\xC0\xC2", "10000000"},
      {9, ZN_CASE_LOWER, 2, 7, "abc\xE3\xE1\xE0\xE2", "1000000"},
      {10, ZN_CASE_LOWER, 8, 4, "tuv\xFC", "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.language) + "/" + std::to_string(c.key));
    get_language_index(c.language);
    q_app_AutomataInit(&st_);
    for (int i = 0; i < c.presses; ++i) {
      uint8_t ch = 0;
      EXPECT_EQ(q_app_EngAutomata(&st_, c.key, c.letter_case, &ch), c.results[i] - '0') << i;
      EXPECT_EQ(ch, (uint8_t)c.letters[i]) << i;
    }
  }
  // another key starts a new character; language 1's letters are full-width
  get_language_index(1);
  q_app_AutomataInit(&st_);
  uint16_t code = 0;
  EXPECT_EQ(q_app_EngAutomataCode(&st_, 1, ZN_CASE_UPPER, &code), 1);
  EXPECT_EQ(code, 0xA3AE);
  EXPECT_EQ(q_app_EngAutomataCode(&st_, 1, ZN_CASE_UPPER, &code), 0);
  EXPECT_EQ(code, 0xA3D1) << "Ｑ";
  EXPECT_EQ(q_app_EngAutomataCode(&st_, 7, ZN_CASE_LOWER, &code), 1);
  EXPECT_EQ(code, 0xA3F0) << "ｐ";
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(Automata, NumberAndTelephoneCharacters) {
  const struct {
    int language, key;
    uint8_t number, tel;
  } cases[] = {
      {0, 0, '0', '0'}, {0, 9, '9', '9'}, {0, 10, '.', '*'}, {0, 11, '-', '#'},
      {4, 10, '.', '*'}, {1, 0, 0xB0, 0xB0}, {1, 10, 0xAA, 0xAA}, {1, 11, 0xA3, 0xA3},
  };
  for (const auto& c : cases) {
    get_language_index(c.language);
    EXPECT_EQ(q_app_AutomataNumber(&st_, c.key), c.number) << c.language << "/" << c.key;
    EXPECT_EQ(q_app_AutomataTel(&st_, c.key), c.tel) << c.language << "/" << c.key;
  }
  get_language_index(8);
  EXPECT_EQ(langSelectKey, 16);
  get_language_index(11);
  EXPECT_EQ(langSelectKey, 16) << "an unknown language keeps the tables";
  EXPECT_EQ(g_asserts, 1);
}

TEST_F(Automata, RandomHangulSessionsHandOnNoNulCode) {
  // The codes handed on are a contiguous run from slot 0, never more
  // completed than shown, and every composing slot has a code.
  std::mt19937 rng(20261226);
  for (int session = 0; session < 3000; ++session) {
    q_app_AutomataInit(&st_);
    for (int k = 0; k < 30; ++k) {
      int key = (int)(rng() % 10);
      uint16_t c[3];
      int r = q_app_HanAutomata(&st_, key, &c[0], &c[1], &c[2]);
      int n = c[2] ? 3 : c[1] ? 2 : c[0] ? 1 : 0;
      ASSERT_GE(n, 1) << session << "/" << k;
      for (int i = 0; i < n; ++i) ASSERT_NE(c[i], 0) << session << "/" << k;
      ASSERT_LT(r, n) << "the last code shown is still composing";
      ASSERT_GE(st_.index, 0);
      ASSERT_LE(st_.index, 2);
      for (int i = 0; i <= st_.index; ++i) ASSERT_NE(st_.slot[i].code, 0) << session << "/" << k;
    }
  }
  EXPECT_EQ(g_asserts, 0);
}

}  // namespace
