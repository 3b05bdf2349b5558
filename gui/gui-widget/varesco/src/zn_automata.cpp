// The input automata of the text entry (see zn_automata.h): the key tables,
// the composition tables, the syllable look-up and the hangul, letter,
// number and telephone steps.
#include "gui/gui-widget/varesco/src/zn_automata.h"

#include <array>
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "vx_io.h"

// Turns presses on a twelve-key pad into characters. Key tables built at compile time say what
// successive taps of a key give. For hangul, q_app_HanAutomata picks the tap's letter, Step works
// it into up to three slots with the composition tables, and finished slots are then shifted out;
// the Latin step just walks a key's cycle. The state of an entry lives in the caller's _QAutomata
// and must be initialised before the first key, while langSelectKey, the chosen table, is shared
// by all entries.
int langSelectKey = 4;

namespace {

// ---- jamo numbers of the combination code ----
// initial consonants
constexpr uint16_t G = 2, GG = 3, N = 4, D = 5, DD = 6, R = 7, M = 8, B = 9, BB = 10, S = 11, SS = 12, NG = 13,
                   J = 14, JJ = 15, CH = 16, K = 17, T = 18, P = 19, H = 20;
// medial vowels
constexpr uint16_t A = 3, AE = 4, YA = 5, YAE = 6, EO = 7, E = 10, YEO = 11, YE = 12, O = 13, WA = 14, WAE = 15,
                   OE = 18, YO = 19, U = 20, WEO = 21, WE = 22, WI = 23, YU = 26, EU = 27, UI = 28, I = 29;
constexpr uint16_t DOT = ZN_MARK_DOT, DOTS = ZN_MARK_2DOTS;

// ---- key tables ----
typedef _QAutomataTables Tables;

// The cycle holds what successive taps give, and count is the number of taps before it starts
// over. skeytbl is built by constant evaluation, so a list longer than the cycle array fails to
// compile instead of overrunning.
constexpr _QAutomataKey entry(std::initializer_list<uint16_t> cycle, uint16_t number) {
  _QAutomataKey k{};
  int n = 0;
  for (uint16_t c : cycle) k.cycle[n++] = c;
  k.number = number;
  k.count = (uint8_t)n;
  return k;
}

// full-width forms (row 0xA3) of an ASCII character
constexpr uint16_t wide(char c) { return (uint16_t)(0xA380 + (uint8_t)c); }

// Latin-1 extra letters of a language, upper case, per key 2..9 (0: none);
// the sharp s (lower case only) and the lower-case exceptions apart.
struct Extras {
  int language;
  int table;              // the upper-case table; the lower-case one follows
  const char* keys[8];    // keys 2..9
  bool sharp_s;           // key 7 ends with ß in lower case
  bool wide_zero;         // key 0 cycles space * / .
  bool spanish_marks;     // key 1 has the inverted marks
  const char* lower2;     // key 2's lower-case extras when not the plain lower case
};

constexpr Extras kExtras[] = {
    {0, 4, {"", "", "", "", "", "", "", ""}, false, false, false, nullptr},
    {2, 6, {"\xC0", "\xC8\xC9", "\xCC", "", "\xD2", "", "\xD9", ""}, false, false, false, nullptr},
    {3, 20, {"\xC1\xC3\xC7", "\xC9", "\xCD", "", "\xD3\xD1", "", "\xDA\xDC", ""}, false, false, true, nullptr},
    {4, 8, {"\xC4\xC1\xC0", "\xC9\xC8", "", "", "\xD6", "", "\xDC", ""}, true, false, false, nullptr},
    {5, 10, {"\xC6\xC5\xC1\xC0\xC4", "\xC9\xC8", "", "", "\xD8\xD6\xD3\xD2\xD4", "", "\xDC", ""}, true, false, false,
     nullptr},
    {6, 12,
     {"\xC7\xC4\xC1\xC0\xC2", "\xCB\xC9\xC8\xCA", "\xCF\xCD\xCC\xCE", "", "\xD6\xD3\xD2\xD4", "", "\xDC\xDA\xDB\xD9", ""},
     true, false, false, nullptr},
    {7, 14, {"\xC4\xC5", "\xC9", "", "", "\xD6", "", "\xDC", ""}, true, true, false, nullptr},
    {8, 16, {"\xC7\xC0\xC2\xC1\xC4", "\xC9\xC8\xCA\xCB", "\xCE\xCF\xCD", "", "\xD4\xD3\xD6\xD1", "", "\xD9\xDB\xDA\xDC", ""},
     true, false, false, nullptr},
    {9, 18, {"\xC7\xC3\xC1\xC0\xC2", "\xC9\xCA", "\xCD", "", "\xD5\xD3\xD4\xD1", "", "\xDA\xDC", ""}, false, false, false,
     "\xE3\xE1\xE0\xE2"},
    {10, 22, {"\xC4\xC5", "\xC9", "", "", "\xD6", "", "\xDC", ""}, true, true, false, nullptr},
};

constexpr const char* kPlain[8] = {"ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};

constexpr uint16_t lower_of(uint16_t c) {
  // Latin-1 capitals lie 0x20 below their small letters, 0xC9 and 0xE9 for example; 0xD7, in the
  // middle of that range, is the multiplication sign and has no lower case.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return (uint16_t)(c + 0x20);
  return c;
}

constexpr void latin(Tables& t, const Extras& x) {
  for (int lower = 0; lower < 2; ++lower) {
    std::array<_QAutomataKey, ZN_AUTOMATA_KEYS>& k = t[(size_t)(x.table + lower)];
    auto fold = [lower](uint16_t c) { return lower ? lower_of(c) : c; };
    k[0] = x.wide_zero ? entry({' ', '*', '/', '.'}, '0') : entry({' '}, '0');
    k[1] = x.spanish_marks ? entry({'.', ',', '-', 0xBF, '?', 0xA1, '!', '@'}, '1')
                           : entry({'.', ',', '-', '?', '!', '\'', '@', ':'}, '1');
    for (int key = 2; key <= 9; ++key) {
      _QAutomataKey e{};
      int n = 0;
      for (const char* p = kPlain[key - 2]; *p; ++p) e.cycle[n++] = fold((uint8_t)*p);
      // lower2 replaces the folded extras. For language 9, key 2 has 3 + 5 = 8 taps in upper case
      // but 3 + 4 = 7 in lower, as that list leaves out 0xE7.
      const char* extra = (lower && key == 2 && x.lower2) ? x.lower2 : x.keys[key - 2];
      for (const char* p = extra; *p; ++p) e.cycle[n++] = (lower && key == 2 && x.lower2) ? (uint8_t)*p : fold((uint8_t)*p);
      if (lower && key == 7 && x.sharp_s) e.cycle[n++] = 0xDF;
      e.number = (uint16_t)('0' + key);
      e.count = (uint8_t)n;
      k[(size_t)key] = e;
    }
    // The number differs between the two tables: q_app_AutomataNumberCode with offset 0 gives '.'
    // and '-' on these two keys, and with offset 1 the telephone signs '*' and '#'.
    k[10] = entry({'*', '/', '.'}, lower ? '*' : '.');
    k[11] = entry({'#', '@', '-'}, lower ? '#' : '-');
  }
}

constexpr Tables build_tables() {
  Tables t{};
  // table 0: hangul
  auto& h = t[0];
  // The third tap on this key is a space, so space() meets whatever phase NG and M have left. The
  // number is the full-width digit, 0xA380 + 0x30 = 0xA3B0.
  h[0] = entry({NG, M, 0x20}, wide('0'));
  h[1] = entry({I}, wide('1'));
  h[2] = entry({DOT}, wide('2'));
  h[3] = entry({EU}, wide('3'));
  h[4] = entry({G, K, GG}, wide('4'));
  h[5] = entry({N, R}, wide('5'));
  h[6] = entry({D, T, DD}, wide('6'));
  h[7] = entry({B, P, BB}, wide('7'));
  h[8] = entry({S, H, SS}, wide('8'));
  h[9] = entry({J, CH, JJ}, wide('9'));
  h[10] = entry({wide('/')}, wide('*'));
  h[11] = entry({wide('@')}, wide('#'));
  // tables 1 and 2: the full-width letters of language 1
  for (int lower = 0; lower < 2; ++lower) {
    auto& k = t[(size_t)(1 + lower)];
    auto letter = [lower](char c) { return wide(lower ? (char)(c + 0x20) : c); };
    k[0] = entry({0xA1A1}, wide('0'));
    k[1] = entry({wide('.'), letter('Q'), letter('Z')}, wide('1'));
    const char* three[8] = {"ABC", "DEF", "GHI", "JKL", "MNO", "PRS", "TUV", "WXY"};
    for (int key = 2; key <= 9; ++key)
      k[(size_t)key] = entry({letter(three[key - 2][0]), letter(three[key - 2][1]), letter(three[key - 2][2])},
                             wide((char)('0' + key)));
    k[10] = entry({wide('/')}, wide('*'));
    k[11] = entry({wide('@')}, wide('#'));
  }
  // table 3: no letters
  for (int key = 0; key <= 9; ++key) t[3][(size_t)key] = entry({}, wide((char)('0' + key)));
  t[3][10] = entry({wide('/')}, wide('*'));
  t[3][11] = entry({wide('@')}, wide('#'));
  for (const Extras& x : kExtras) latin(t, x);
  return t;
}


// ---- composition tables ----
struct JongPair {
  uint16_t first, second, final;
};
// a single consonant's own final number (0: it cannot end a syllable)
constexpr uint16_t kJongSingle[21] = {0, 0, 2, 3, 5, 8, 0, 9, 17, 19, 0, 21, 22, 23, 24, 0, 25, 26, 27, 28, 29};
constexpr JongPair kJongPairs[] = {{G, S, 4},  {N, J, 6},  {N, H, 7},  {R, G, 10}, {R, M, 11}, {R, B, 12},
                                   {R, S, 13}, {R, T, 14}, {R, P, 15}, {R, H, 16}, {B, S, 20}};

struct VowelRule {
  uint16_t vowel, stroke, result;
};
constexpr VowelRule kVowels[] = {
    {DOT, DOT, DOTS}, {DOTS, DOT, DOT}, {DOT, I, EO}, {DOTS, I, YEO}, {DOT, EU, O},  {DOTS, EU, YO},
    {I, DOT, A},      {A, DOT, YA},     {YA, DOT, A}, {A, I, AE},     {YA, I, YAE},  {EO, I, E},
    {YEO, I, YE},     {EU, DOT, U},     {U, DOT, YU}, {YU, DOT, U},   {EU, I, UI},   {U, I, WI},
    {YU, I, WEO},     {WEO, I, WE},     {O, I, OE},   {OE, DOT, WA},  {WA, I, WAE},
};

bool is_mark(uint16_t v) { return v == DOT || v == DOTS; }
bool is_stroke(uint16_t s) { return s == DOT || s == I || s == EU; }

uint16_t KS(uint16_t cho, uint16_t joong, uint16_t jong) { return searchKSC5601(cho, joong, jong); }
uint16_t Jf(uint16_t a, uint16_t b) { return combineJong(a, b); }

void clear(_QAutomataSlot& s) { s = _QAutomataSlot{}; }

void reset(_QAutomata* pat) {
  pat->tap_index = 0;
  pat->last_key = -1;
  pat->index = 0;
  // Phase -1 is an empty composition. 0 means it ends in an initial consonant or a space, 1 in a
  // vowel or a stroke mark, 2 in one final consonant and 3 in a pair of finals.
  pat->phase = -1;
  for (_QAutomataSlot& s : pat->slot) clear(s);
}

// ---- the hangul step's parts ----
class Step {
 public:
  explicit Step(_QAutomata* pat) : p_(pat) {}

  _QAutomataSlot& cur() { return p_->slot[p_->index]; }
  _QAutomataSlot& prev() { return p_->slot[p_->index > 0 ? p_->index - 1 : 0]; }
  // The previous syllable gives up the final consonant that moved on to the
  // new one: the second of a pair (`second`), or its only one.
  void drop_moved_final(bool second) {
    if (second) {
      prev().jong2 = 0;
      prev().code = KS(prev().cho, prev().joong, Jf(prev().jong1, 0));
    } else {
      prev().jong1 = 0;
      prev().code = KS(prev().cho, prev().joong, 0);
    }
  }
  _QAutomataSlot& s(int i) { return p_->slot[i]; }

  // index + 1, and that slot starts empty; false (reported) when no slot is left
  bool next_slot() {
    // Three slots hold a syllable, a letter that could not join it and the one being opened;
    // q_app_HanAutomata shifts finished ones out after each key, which frees room.
    if (p_->index >= 2) {
      q_assert_text("pat->index < 3");
      return false;
    }
    ++p_->index;
    clear(cur());
    return true;
  }
  bool open(uint16_t c) {
    if (!next_slot()) return false;
    cur().cho = c;
    cur().code = KS(c, 0, 0);
    cur().status = ZN_SLOT_COMPOSING;
    return true;
  }
  bool open_mark(uint16_t m) {
    if (!next_slot()) return false;
    cur().joong = m;
    cur().code = KS(0, m, 0);
    cur().status = ZN_SLOT_COMPOSING;
    return true;
  }

  // repeat means the same key was tapped again, so c takes the place of the previous tap's
  // consonant instead of following it.
  void consonant(uint16_t c, bool repeat) {
    _QAutomata* p = p_;
    switch (p->phase) {
      case -1:
        if (p->index != 0) q_assert_text("pat->index == 0");
        cur().cho = c;
        cur().code = KS(c, 0, 0);
        cur().status = ZN_SLOT_COMPOSING;
        p->phase = 0;
        return;
      case 0:
        if (p->index == 0) {
          if (!repeat) {
            // A different consonant ends the lone one: after G then N, G is reported as finished
            // and N becomes slot 0.
            cur().status = ZN_SLOT_COMPLETE;
            open(c);
          } else {
            cur().cho = c;
            cur().code = KS(c, 0, 0);
          }
        } else if (p->index == 1) {
          if (!repeat) {
            p->index = 2;
            clear(s(2));
            s(2).cho = c;
            s(2).code = KS(c, 0, 0);
            s(2).status = ZN_SLOT_COMPOSING;
            s(0).status = ZN_SLOT_COMPLETE;
            s(1).status = ZN_SLOT_COMPLETE;
          } else {
            // Slot 1 holds a consonant that slot 0 could not take, but its next tap may fit. After
            // M, A, N the first tap on key 8 gives S, which forms no pair with N and opens slot 1;
            // the second gives H, N with H is final 7, and it moves back into slot 0.
            bool second = s(0).jong1 != 0;
            uint16_t f = second ? Jf(s(0).jong1, c) : Jf(c, 0);
            uint16_t k = KS(s(0).cho, s(0).joong, f);
            if (f && k) {
              clear(s(1));
              p->index = 0;
              if (second) {
                s(0).jong2 = c;
                p->phase = 3;
              } else {
                s(0).jong1 = c;
                p->phase = 2;
              }
              s(0).code = k;
            } else {
              s(1).cho = c;
              s(1).code = KS(c, 0, 0);
            }
          }
        }
        // index 2: a consonant changes nothing
        return;
      case 1:
        if (s(1).joong == 0) {
          uint16_t f = Jf(c, 0);
          uint16_t k = f ? KS(s(0).cho, s(0).joong, f) : 0;
          if (k == 0) {
            // A vowel without an initial is finished at once; a full syllable is left composing,
            // because a later tap of the same key may still fit as its final.
            bool lone = s(0).cho == 0;
            if (open(c)) {
              if (lone) prev().status = ZN_SLOT_COMPLETE;
              p->phase = 0;
            }
          } else {
            cur().jong1 = c;
            cur().code = k;
            p->phase = 2;
          }
        } else {
          if (open(c)) {
            // With a lone stroke in slot 1 the consonant opens slot 2, and both earlier slots are
            // reported together.
            for (int i = p->index - 2; i < p->index; ++i)
              if (i >= 0) s(i).status = ZN_SLOT_COMPLETE;
            p->phase = 0;
          }
        }
        return;
      case 2:
        if (!repeat) {
          uint16_t f = Jf(cur().jong1, c);
          uint16_t k = f ? KS(cur().cho, cur().joong, f) : 0;
          if (f && k) {
            cur().jong2 = c;
            cur().code = k;
            p->phase = 3;
          } else if (open(c)) {
            p->phase = 0;
          }
        } else {
          uint16_t f = Jf(c, 0);
          uint16_t k = f ? KS(cur().cho, cur().joong, f) : 0;
          if (f && k) {
            cur().jong1 = c;
            cur().code = k;
          } else if (open(c)) {
            prev().jong1 = 0;
            prev().code = KS(prev().cho, prev().joong, 0);
            p->phase = 0;
          }
        }
        return;
      case 3:
        if (!repeat) {
          if (open(c)) {
            // Both finals are taken and another key was pressed, so no later tap can change this
            // syllable.
            prev().status = ZN_SLOT_COMPLETE;
            p->phase = 0;
          }
        } else {
          // R with B is final 12 and the next tap, P, makes it 15; BB forms no pair and moves out
          // to a slot of its own, leaving R behind.
          uint16_t f = Jf(cur().jong1, c);
          uint16_t k = f ? KS(cur().cho, cur().joong, f) : 0;
          if (f && k) {
            cur().jong2 = c;
            cur().code = k;
          } else if (open(c)) {
            prev().jong2 = 0;
            prev().code = KS(prev().cho, prev().joong, Jf(prev().jong1, 0));
            p->phase = 0;
          }
        }
        return;
      default:
        q_assert_text("pat->phase");
    }
  }

  // The stroke that formed no vowel goes into a slot of its own; the slot
  // before it is complete.
  void stroke_apart(uint16_t stroke) {
    if (open_mark(stroke)) prev().status = ZN_SLOT_COMPLETE;
  }

  // A final consonant of slot 0 moves on to begin the next syllable with the
  // vowel v. When KS X 1001 has no such syllable the final stays where it is
  // and the stroke is put in a slot of its own, so nothing typed is lost.
  void final_moves(uint16_t v, uint16_t stroke, bool second) {
    uint16_t moving = second ? s(0).jong2 : s(0).jong1;
    uint16_t code = KS(moving, v, 0);
    if (code == 0) {
      s(0).status = ZN_SLOT_COMPLETE;
      stroke_apart(stroke);
      return;
    }
    p_->index = 1;
    clear(s(1));
    s(1).cho = moving;
    s(1).joong = v;
    s(1).code = code;
    s(1).status = ZN_SLOT_COMPOSING;
    if (second) {
      s(0).jong2 = 0;
      s(0).code = KS(s(0).cho, s(0).joong, Jf(s(0).jong1, 0));
    } else {
      s(0).jong1 = 0;
      s(0).code = KS(s(0).cho, s(0).joong, 0);
    }
    s(0).status = ZN_SLOT_COMPLETE;
  }

  void vowel_combination(uint16_t stroke) {
    uint16_t v = combineVowel(cur().joong, stroke);
    if (v == 0) {
      stroke_apart(stroke);
    } else if (is_mark(v)) {
      cur().joong = v;
      cur().code = v;
    } else if (s(0).jong1 == 0 && s(0).jong2 == 0) {
      // Without finals the vowel belongs to slot 0. After G, DOT, EU the dot sat in slot 1, DOT
      // with EU is O, so slot 0 becomes G with O and slot 1 is emptied. A vowel already in slot 0
      // is extended the same way.
      uint16_t r = KS(s(0).cho, v, 0);
      if (r == 0) {
        stroke_apart(stroke);
      } else {
        p_->index = 0;
        s(0).joong = v;
        s(0).code = r;
        s(1).joong = 0;
        s(1).code = 0;
        s(1).status = ZN_SLOT_RESET;
      }
    } else if (s(0).jong2 == 0) {
      final_moves(v, stroke, false);
    } else {
      final_moves(v, stroke, true);
    }
  }

  void dot(bool) {
    _QAutomata* p = p_;
    switch (p->phase) {
      case -1:
        cur().joong = DOT;
        cur().code = DOT;
        cur().status = ZN_SLOT_COMPOSING;
        p->phase = 1;
        return;
      case 0:
        if (cur().code == 0x20) cur().status = ZN_SLOT_COMPLETE;
        if (open_mark(DOT)) {
          p->phase = 1;
          // With a consonant in slot 1, finishing slot 0 makes q_app_HanAutomata shift the others
          // down, so consonant and dot end up in slots 0 and 1, where vowel_combination looks for
          // them.
          if (p->index == 2) s(0).status = ZN_SLOT_COMPLETE;
        }
        return;
      case 1:
        vowel_combination(DOT);
        return;
      case 2: {
        if (p->index < 2) {
          const _QAutomataSlot& n = s(p->index + 1);
          if (n.joong) q_assert_text("CUR_JOONG == 0");
          if (n.cho) q_assert_text("CUR_CHO == 0");
          if (n.jong1) q_assert_text("CUR_JONG1 == 0");
          if (n.jong2) q_assert_text("CUR_JONG2 == 0");
          if (n.status) q_assert_text("CUR_STATUS == RESET");
        }
        if (open_mark(DOT)) p->phase = 1;
        return;
      }
      case 3:
        if (open_mark(DOT)) p->phase = 1;
        return;
      default:
        q_assert_text("pat->phase");
    }
  }

  void vowel(uint16_t c, bool) {
    _QAutomata* p = p_;
    switch (p->phase) {
      case -1:
        cur().joong = c;
        cur().code = KS(0, c, 0);
        cur().status = ZN_SLOT_COMPOSING;
        p->phase = 1;
        return;
      case 0:
        if (cur().code == 0x20) {
          // A space cannot take a vowel, so it is closed and the vowel gets the next slot.
          cur().status = ZN_SLOT_COMPLETE;
          if (!next_slot()) return;
        }
        cur().joong = c;
        cur().code = KS(cur().cho, c, 0);
        cur().status = ZN_SLOT_COMPOSING;
        if (p->index == 1) s(0).status = ZN_SLOT_COMPLETE;
        p->phase = 1;
        return;
      case 1:
        vowel_combination(c);
        return;
      case 2:
      case 3: {
        // the (second) final moves on to the new syllable
        bool second = p->phase == 3;
        _QAutomataSlot& from = cur();
        uint16_t moving = second ? from.jong2 : from.jong1;
        uint16_t code = KS(moving, c, 0);
        if (code == 0) {
          // no such syllable: the final stays, the vowel stands alone
          from.status = ZN_SLOT_COMPLETE;
          if (open_mark(c)) p->phase = 1;
          return;
        }
        if (!next_slot()) return;
        cur().cho = moving;
        cur().joong = c;
        cur().code = code;
        cur().status = ZN_SLOT_COMPOSING;
        drop_moved_final(second);
        prev().status = ZN_SLOT_COMPLETE;
        p->phase = 1;
        return;
      }
      default:
        q_assert_text("pat->phase");
    }
  }

  void space() {
    _QAutomata* p = p_;
    switch (p->phase) {
      case 0:
        // The earlier taps on key 0 put NG and then M in this slot; the space takes their place.
        cur().cho = 0;
        cur().jong1 = 0;
        cur().code = 0x20;
        cur().status = ZN_SLOT_COMPOSING;
        return;
      case 2:
      case 3: {
        bool second = p->phase == 3;
        if (!next_slot()) return;
        cur().code = 0x20;
        cur().status = ZN_SLOT_COMPOSING;
        drop_moved_final(second);
        // Left composing, because the next tap on key 0 is NG again and can return here as a
        // final.
        prev().status = ZN_SLOT_COMPOSING;
        p->phase = 0;
        return;
      }
      default:
        q_assert_text("pat->phase == 0 || pat->phase == 2 || pat->phase == 3");
    }
  }

 private:
  _QAutomata* p_;
};

const _QAutomataKey* key_entry(int table, int key) {
  if (table < 0 || table >= ZN_KEY_TABLES || key < 0 || key >= ZN_AUTOMATA_KEYS) return nullptr;
  return &skeytbl[(size_t)table][(size_t)key];
}

}  // namespace

// The key tables, laid out at compile time.
constexpr _QAutomataTables skeytbl = build_tables();

// ---- look-ups ----
uint16_t combineCode(uint16_t cho, uint16_t joong, uint16_t jong) {
  // Absent parts get the filler numbers 1, 2 and 1, so no five-bit field is left at zero. G with A
  // and no final is 0x8000 + (2 << 10) + (3 << 5) + 1 = 0x8861.
  uint16_t c = cho ? cho : 1, m = joong ? joong : 2, f = jong ? jong : 1;
  return (uint16_t)(0x8000 | (c & 31) << 10 | (m & 31) << 5 | (f & 31));
}

int BinSrch(uint16_t johab) {
  // Needs ksctbl in ascending order. The index found is more than a hit: convert computes the row
  // and cell from it.
  int lo = 0, hi = ZN_KSC_SYLLABLES - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    if (ksctbl[mid] == johab) return mid;
    if (ksctbl[mid] < johab) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

uint16_t convert(uint16_t johab) {
  for (const auto& pair : single_ph)
    if (pair[0] == johab) return pair[1];
  int i = BinSrch(johab);
  if (i < 0) return 0;
  // A row has 94 cells, rows start at 0xB0 and cells at 0xA1: index 0 gives 0xB0A1, and index 100
  // gives row 1, cell 6, so 0xB1A7. The 0 returned above is how callers learn that a syllable does
  // not exist.
  return (uint16_t)(((i / 94 + 0xB0) << 8) + i % 94 + 0xA1);
}

uint16_t searchKSC5601(uint16_t cho, uint16_t joong, uint16_t jong) {
  if (is_mark(joong)) {
    // a stroke mark stands alone; it never forms a syllable with a consonant
    return cho == 0 && jong == 0 ? joong : 0;
  }
  return convert(combineCode(cho, joong, jong));
}

uint16_t combineJong(uint16_t first, uint16_t second) {
  if (second == 0) return first < 21 ? kJongSingle[first] : 0;
  for (const JongPair& p : kJongPairs)
    if (p.first == first && p.second == second) return p.final;
  return 0;
}

uint16_t combineVowel(uint16_t vowel, uint16_t stroke) {
  if (vowel == 0) return is_stroke(stroke) ? stroke : 0;
  for (const VowelRule& r : kVowels)
    if (r.vowel == vowel && r.stroke == stroke) return r.result;
  return 0;
}

int categorize(uint16_t code) {
  if (code == 0x20) return 4;
  if (code == DOT) return 3;
  if (code == EU || code == I) return 2;
  // Consonant and vowel numbers overlap, 3 being both GG and A, so this test holds just for codes
  // from table 0, whose strokes are I, EU and DOT.
  if (code >= G && code <= H) return 1;
  q_assert_text("categorize");
  return 0;
}

// ---- the automaton ----
void q_app_AutomataInit(_QAutomata* pat) {
  if (!pat) {
    q_assert_text("pat");
    return;
  }
  // Whether the input is secret outlives a composition; the flag keeps the key number out of the
  // trace in q_app_EngAutomataCode.
  int secret = pat->secret;
  reset(pat);
  pat->secret = secret;
}
// Clearing last_key lets the same key begin a new character afterwards. Unfinished slots are
// dropped, so the caller must already have taken their codes from the outputs.
void q_app_AutomataTimerEvent(_QAutomata* pat) { q_app_AutomataInit(pat); }
void q_app_AutomataModeEvent(_QAutomata* pat, int) { q_app_AutomataInit(pat); }

// Returns how many leading outputs are finished, 0 to 2; the ones after them are still composing.
// After a result of 1, out0 is final and out1 is the current syllable, which the next call works
// on as slot 0.
int q_app_HanAutomata(_QAutomata* pat, int key, uint16_t* out0, uint16_t* out1, uint16_t* out2) {
  if (!pat) {
    q_assert_text("pat");
    return 0;
  }
  const _QAutomataKey* e = key_entry(0, key);
  if (!e || e->count == 0) {
    q_assert_text("key < 12");
    return 0;
  }
  bool repeat = key == pat->last_key;
  // Another key starts its cycle from the first letter.
  if (!repeat || pat->tap_index >= e->count) pat->tap_index = 0;
  uint16_t c = e->cycle[pat->tap_index];
  pat->tap_index = (pat->tap_index + 1) % e->count;
  Step step(pat);
  switch (categorize(c)) {
    case 1: step.consonant(c, repeat); break;
    case 2: step.vowel(c, repeat); break;
    case 3: step.dot(repeat); break;
    case 4: step.space(); break;
    default: break;
  }
  // Copied before the shift below, so the finished syllables are still at the front.
  if (out0) *out0 = pat->slot[0].code;
  if (out1) *out1 = pat->slot[1].code;
  if (out2) *out2 = pat->slot[2].code;
  int result = 0;
  if (pat->slot[2].status == ZN_SLOT_COMPLETE) {
    q_assert_text("0");
  } else if (pat->slot[1].status == ZN_SLOT_COMPLETE) {
    pat->slot[0] = pat->slot[2];
    clear(pat->slot[1]);
    clear(pat->slot[2]);
    // The index follows its slot: 2 becomes 0, so the next key goes on with the syllable just
    // opened.
    pat->index -= 2;
    result = 2;
  } else if (pat->slot[0].status == ZN_SLOT_COMPLETE) {
    pat->slot[0] = pat->slot[1];
    pat->slot[1] = pat->slot[2];
    clear(pat->slot[2]);
    pat->index -= 1;
    result = 1;
  }
  if (pat->index < 0) pat->index = 0;
  for (int i = 1; i < 3; ++i)
    if (pat->slot[i].code == 0) clear(pat->slot[i]);
  pat->last_key = key;
  return result;
}

// Returns 1 when the code is a new character and 0 when it replaces the last one: key 2 twice in
// upper case gives 'A' with 1, then 'B' with 0.
int q_app_EngAutomataCode(_QAutomata* pat, int key, int letter_case, uint16_t* out) {
  if (!pat) {
    q_assert_text("pat");
    return 0;
  }
  vx::printf("\nq_app_EngAutomata!!!_______________________________________");
  vx::printf("\nEngAutomata: langSelectKey=%d\n", langSelectKey);
  int table;
  if (letter_case == ZN_CASE_UPPER) {
    table = langSelectKey;
  } else if (letter_case == ZN_CASE_LOWER) {
    table = langSelectKey + 1;
  } else {
    q_assert_text("letter case");
    if (out) *out = 0;
    return 0;
  }
  if (pat->secret) vx::printf("\nnot isHexMode : %s key=*\n", letter_case == ZN_CASE_UPPER ? "UENGLISH-3" : "LENGLISH-3");
  else vx::printf("\nnot isHexMode : %s key=%d\n", letter_case == ZN_CASE_UPPER ? "UENGLISH-3" : "LENGLISH-3", key);
  int is_new = key != pat->last_key;
  if (is_new) pat->tap_index = 0;
  const _QAutomataKey* e = key_entry(table, key);
  uint16_t code = 0;
  if (e && e->count) {
    // The same key in the other case may have a shorter cycle, such as 7 after 8 on key 2 of
    // language 9, so an index left at 7 starts over.
    if (pat->tap_index >= e->count) pat->tap_index = 0;
    code = e->cycle[pat->tap_index];
    pat->tap_index = (pat->tap_index + 1) % e->count;
  }
  if (out) *out = code;
  pat->last_key = key;
  return is_new;
}

int q_app_EngAutomata(_QAutomata* pat, int key, int letter_case, uint8_t* out) {
  uint16_t code = 0;
  int r = q_app_EngAutomataCode(pat, key, letter_case, &code);
  // Keeps the low byte, which is the whole code in the Latin-1 tables; the full-width 0xA3C1 would
  // come out as 0xC1.
  if (out) *out = (uint8_t)code;
  return r;
}

uint16_t q_app_AutomataNumberCode(int key, int offset) {
  const _QAutomataKey* e = key_entry(langSelectKey + offset, key);
  return e ? e->number : 0;
}

uint8_t q_app_AutomataNumber(_QAutomata*, int key) { return (uint8_t)q_app_AutomataNumberCode(key, 0); }
uint8_t q_app_AutomataTel(_QAutomata*, int key) { return (uint8_t)q_app_AutomataNumberCode(key, 1); }

void get_language_index(int language) {
  // Each entry is the language's upper-case table, with the lower-case one right after it. A
  // language out of range keeps the earlier choice.
  static const int kTable[11] = {4, 1, 6, 20, 8, 10, 12, 14, 16, 18, 22};
  if (language < 0 || language > 10) {
    q_assert_text("language <= 10");
    return;
  }
  langSelectKey = kTable[language];
}
