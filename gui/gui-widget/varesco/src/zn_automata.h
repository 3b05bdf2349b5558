// The input automata of the telephone's text entry: every character typed
// on the 12-key keypad is made here from a key index (0..9 the digits, 10
// star, 11 pound) and the keys before it: hangul syllables composed with the
// three vowel strokes (ㅣ, ·, ㅡ) and cycling consonants, multi-tap Latin
// letters of the eleven languages, and the single characters of the number
// and telephone modes. Plain functions over a state record each text field
// owns; nothing here draws or runs a timer (the field runs the 2 s timer).
#pragma once
#include <array>
#include <cstdint>

// Slot states of a character being composed.
constexpr int ZN_SLOT_RESET = 0, ZN_SLOT_COMPOSING = 1, ZN_SLOT_COMPLETE = 2;

// Stroke marks a vowel position may hold until they form a vowel.
constexpr uint16_t ZN_MARK_DOT = 0xA1A4;      // "·"
constexpr uint16_t ZN_MARK_2DOTS = 0xA1A5;    // "‥"
// Medial numbers of the vowel strokes ㅡ and ㅣ.
constexpr uint16_t ZN_VOWEL_EU = 27, ZN_VOWEL_I = 29;

// Key indexes.
constexpr int ZN_AUTOMATA_KEYS = 12;
constexpr int ZN_AUTOMATA_STAR = 10, ZN_AUTOMATA_POUND = 11;

// Letter cases of the letter step.
constexpr int ZN_CASE_UPPER = 2, ZN_CASE_LOWER = 3;

// One character still being composed: jamo numbers of the combination code
// (consonants always as initial-consonant numbers), the KS X 1001 code that
// shows it (or 0x20, or 0) and its state.
struct _QAutomataSlot {
  uint16_t cho;
  uint16_t joong;
  uint16_t jong1;
  uint16_t jong2;
  uint16_t code;
  int status;
};

struct _QAutomata {
  int tap_index;   // position in the cycle of the last key
  int last_key;    // key index of the previous step, -1 for none
  int index;       // the current slot, 0..2
  int phase;       // -1 empty, 0 consonant, 1 vowel or mark, 2 one final, 3 two finals
  _QAutomataSlot slot[3];
  int secret;      // the field hides what is typed: traces do not show the keys
};

// One key entry of a table: the cycle of codes, the number code, the taps used.
struct _QAutomataKey {
  uint16_t cycle[10];
  uint16_t number;
  uint8_t count;
};
constexpr int ZN_KEY_TABLES = 24;
typedef std::array<std::array<_QAutomataKey, ZN_AUTOMATA_KEYS>, ZN_KEY_TABLES> _QAutomataTables;
extern const _QAutomataTables skeytbl;

// The upper-case letter table of the current language (4 at start).
extern int langSelectKey;

void q_app_AutomataInit(_QAutomata* pat);
void q_app_AutomataTimerEvent(_QAutomata* pat);
void q_app_AutomataModeEvent(_QAutomata* pat, int mode);
// One hangul step: the codes of the three slots as they stand before the
// completed ones are handed on, and how many leading slots were completed.
int q_app_HanAutomata(_QAutomata* pat, int key, uint16_t* out0, uint16_t* out1, uint16_t* out2);
// One letter step: 1 when a new character begins, 0 when it replaces the last.
int q_app_EngAutomata(_QAutomata* pat, int key, int letter_case, uint8_t* out);
// The same with the table's whole code (two bytes in the tables of language 1).
int q_app_EngAutomataCode(_QAutomata* pat, int key, int letter_case, uint16_t* out);
// Number and telephone modes: the low byte of the key's number code in the
// current table, or in the table after it.
uint8_t q_app_AutomataNumber(_QAutomata* pat, int key);
uint8_t q_app_AutomataTel(_QAutomata* pat, int key);
// The whole number code of the key in table langSelectKey + offset (0 or 1).
uint16_t q_app_AutomataNumberCode(int key, int offset);
// Selects the letter tables of a language 0..10.
void get_language_index(int language);

// KS X 1001 code of a syllable or a lone jamo (jong as a final number), 0 for none.
uint16_t searchKSC5601(uint16_t cho, uint16_t joong, uint16_t jong);
// The final number of one or two consonants (initial numbers), 0 for none.
uint16_t combineJong(uint16_t first, uint16_t second);
// A vowel or mark followed by a stroke, 0 for no combination.
uint16_t combineVowel(uint16_t vowel, uint16_t stroke);
// 4 space, 3 dot, 2 vowel stroke, 1 consonant, 0 (reported) anything else.
int categorize(uint16_t code);
uint16_t combineCode(uint16_t cho, uint16_t joong, uint16_t jong);
uint16_t convert(uint16_t johab);
// Position of a johab code among the syllables, -1 when absent.
int BinSrch(uint16_t johab);

// The generated tables (tools/hangulgen): the 2350 syllables as johab codes
// in KS X 1001 order, and the 33 lone jamo as (johab, KS X 1001) pairs.
constexpr int ZN_KSC_SYLLABLES = 2350;
constexpr int ZN_KSC_SINGLE = 33;
extern const uint16_t ksctbl[ZN_KSC_SYLLABLES];
extern const uint16_t single_ph[ZN_KSC_SINGLE][2];
