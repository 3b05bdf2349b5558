// The administrator's "dsp" command: every sub-command acts on DSP channel 0
// through the DSP message senders, in the shell's own task; the sweeps and
// the acoustic tests sleep on the task environment's clock between tones and
// so block the shell for their whole duration.
#include "pform/application/dsp/dsp_shell_cmd.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mxp.h"
#include "pform/application/dsp/dsp_boot.h"
#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/dsp/dsp_d2m.h"
#include "pform/application/dsp/dsp_tone.h"
#include "pform/application/prov/setting_validate.h"
#include "target/shell.h"
#include "vx_io.h"
#include "vxworks.h"

// Turns the typed words of a "dsp" command into requests to the DSP, and runs three timed acoustic
// tests. dsp_cmd_proc checks the words first, then picks a branch by the second one and converts
// the numbers with value_of. Single tones go through dsp_tone_generate, which starts a sound that
// lasts until it is stopped. The sweeps, the octave walks and the harmonic test therefore share
// play_second, which starts, sleeps and stops in that order. The order of the echo-canceller
// fields and the direction values go into the messages as they stand, so neither may be
// renumbered.
const uint32_t Octave_Frequencies[DSP_OCTAVE_FREQUENCIES] = {
    100, 106, 112, 118, 125, 132, 140, 150, 160, 170, 180, 190, 200, 212, 224, 236, 250, 265, 280, 300, 315,
    335, 355, 375, 400, 425, 450, 475, 500, 530, 560, 600, 630, 670, 710, 750, 800, 850, 900, 950, 1000,
};

namespace {

constexpr int kChannel = 0;
// These are bits that dsp_tone_generate ORs into the control word, which is why kBoth is 1 | 2.
// Zero stays free to mean "no direction" in the "tone" branch.
constexpr int kToPhone = 1, kToNetwork = 2, kBoth = 3;

const char* const kUsage[] = {
    " dsp show dsp\t\t\t\n",
    " dsp show error\t\t\n",
    " dsp show rxtx\t\t\n",
    " dsp show vp\t\t\t\n",
    " dsp show levels\t\t\n",
    " dsp show ec\t\t\t\n",
    " dsp show vqm\t\t\t\n",
    " dsp show mag\t\t\t\n",
    " dsp show network\t\t\n",
    " dsp show gain\t\t\n",
    " dsp show agc\t\t\t\n",
    " dsp show reset\t\t\n",
    " dsp gain [tx_dig] [rx_dig] [tx_ana(0~108(54dB))] [rx_ana(-108(-54dB)~0)]\t\t\n",
    " dsp agc [control] [sat_threshold] [sat_hangover] \n",
    " dsp aer [tail_length] [nlp_clip] [nlp_clt][tx_dig_gain] [config_bitfield]\n",
    "         [mode_field] [rx_digital_gain] [tx_analog_gain] [rx_analog_gain] \n",
    "         [rx_noise_min] [tx_noise_min] [rx_to_tx_hangover] [tx_to_rx_hangover]\n",
    "         [rx_linear_thresh] \n",
    " dsp aerc [tail_length | nlp_clip | nlp_clt | tx_dg | config_bitfield \n",
    "          | mode_field | rx_dg | tx_analog_gain | rx_analog_gain \t    \n",
    "          | rx_noise_min | tx_noise_min | rx_to_tx_hangover | tx_to_rx_hangover\n",
    "          | rx_linear_thresh] [value]\t\t\t \t\t\t\t\t\t\n",
    " dsp tone [off|tele|net|both] [freq] [amp]\t\t\t\n",
    " dsp tonesweep [tele|net|both] [start_freq] [end_freq] [amp:-80~0[dBm]]\t\t\t\n",
    " dsp octave3  [tele|net|both] [amp:-80~0[dBm]]\t\t\n",
    " dsp octave12 [tele|net|both] [amp:-80~0[dBm]]\t\t\n",
    " dsp sidetone [on|off]\n",
};

// A null on either side is no match, which lets kAerFields leave the alias of a field empty.
bool same(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// A number as atoi reads it (leading blanks, a sign, digits, the rest
// ignored), held to the range of an int instead of overflowing.
int value_of(const char* text) {
  // A word without leading digits gives 0, so a mistyped number is sent as zero and not refused.
  // strtol itself stops at the range of a long, so the two checks hold whatever the width of long.
  long v = std::strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

// Ticks of a sleep of `ms` milliseconds, rounded up.
int ticks_of_ms(int ms) { return (sysClkRateGet() * ms + 999) / 1000; }
void sleep_second() { XtSleep(ticks_of_ms(1000)); }

void tone_off() { dsp_tone_off(kChannel); }

// One tone for a second, then silence.
void play_second(int direction, int frequency, int level) {
  dsp_tone_generate(kChannel, direction, frequency, level);
  sleep_second();
  // The tone has no length of its own, so without this call the last one of a sweep would go on
  // sounding.
  tone_off();
}

// "tele", "net", anything else both (the sweeps' reading of the direction).
int sweep_direction(const char* word) {
  if (same(word, "tele")) return kToPhone;
  if (same(word, "net")) return kToNetwork;
  return kBoth;
}

// Step 1 plays all 41 entries; step 4 plays entries 0, 4, 8 and so on to 40, that is 100, 125, 160
// up to 1000 Hz, eleven tones in about eleven seconds. The step must be positive, or the loop
// would not advance.
void octave_walk(int step, int direction, int level) {
  const uint32_t last = Octave_Frequencies[DSP_OCTAVE_FREQUENCIES - 1];
  if (last == 0) return;
  for (int i = 0; i < DSP_OCTAVE_FREQUENCIES; i += step) {
    play_second(direction, int(Octave_Frequencies[i]), level);
    if (Octave_Frequencies[i] == last) break;
  }
}

void show(const char* what) {
  struct Stat { const char* name; int kinds, kinds2, reset; };
  // A row holds the arguments of dsp_stats_req after the channel: a bit in the first or the second
  // word of kinds, and the reset flag. "reset" asks for no kind at all and sets just the flag.
  static const Stat kStats[] = {
      {"error", 1, 0, 0},  {"rxtx", 2, 0, 0},    {"vp", 4, 0, 0},      {"levels", 8, 0, 0},
      {"ec", 16, 0, 0},    {"vqm", 4096, 0, 0},  {"mag", 0, 2, 0},     {"network", 0, 4, 0},
      {"reset", 0, 0, 1},
  };
  if (same(what, "dsp")) {
    XdbgPutS(dsp_info_str);
    XdbgPutS("\n");
    return;
  }
  if (same(what, "gain")) {
    dsp_get_gains(kChannel);
    return;
  }
  if (same(what, "agc")) {
    dsp_get_agc_dbgstat(kChannel, 1);
    return;
  }
  for (const Stat& s : kStats) {
    if (same(what, s.name)) {
      dsp_stats_req(kChannel, s.kinds, s.kinds2, s.reset);
      return;
    }
  }
  // an unknown word after "show" does nothing
}

// The fields of "aerc": names (with their long forms) and bits; field k
// (from 0) has bit 1 << k and is value k of dsp_aer.
struct AerField { const char* name; const char* alias; };
const AerField kAerFields[14] = {
    {"tail_length", nullptr},       {"nlp_clip", "aer_nlp_clip"}, {"nlp_clt", "aer_nlp_clt"},
    {"tx_dg", "aer_tx_dg"},         {"config_bitfield", nullptr}, {"mode_field", nullptr},
    {"rx_dg", "aer_rx_dg"},         {"tx_analog_gain", nullptr},  {"rx_analog_gain", nullptr},
    {"rx_noise_min", nullptr},      {"tx_noise_min", nullptr},    {"rx_to_tx_hangover", nullptr},
    {"tx_to_rx_hangover", nullptr}, {"rx_linear_thresh", nullptr},
};
// By the bit rule of kAerFields this is 0x1 + 0x4 + 0x40 + 0x100 + 0x200 + 0x2000. The other eight
// values travel in the array with their bits clear.
constexpr int kAerAllMask = 0x2345;   // fields 1, 3, 7, 9, 10 and 14 marked valid

}  // namespace

void dsp_cmd_usage() {
  for (const char* line : kUsage) XdbgPutS(line);
}

// Fills the same 25-word layout as send_program in dsp_tone.cpp: frequencies from word 0,
// amplitudes from word 4, control in word 8, program from word 9. One frequency is used, so words
// 1 to 3 and 5 to 7 stay zero. A level of -30, which is -3 dB, becomes the amplitude 16422.
void dsp_tone_generate(int tcid, int direction, int frequency, int level) {
  uint16_t p[25] = {};
  p[0] = uint16_t(frequency);
  p[4] = dimp_tdb_to_pf16(int16_t(level));
  p[8] = uint16_t(0x1000 | direction);
  p[9] = 0x1100;   // slot 1, until stopped
  p[10] = 0;
  dsp_tone_on2(tcid, p, 2);
}

int dsp_cmd_proc(int argc, char** argv) {
  if (argc < 2 || !argv) {
    dsp_cmd_usage();
    return 0;
  }
  // The whole line is checked before any branch runs, so a refused command has sent nothing. The
  // length limit is also what the "sidetone" copy below relies on.
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || std::strlen(argv[i]) > size_t(DSP_SHELL_WORD_MAX)) {
      dsp_cmd_usage();
      return 0;
    }
  }
  const char* sub = argv[1];
  int n = argc - 2;          // values after the sub-command
  char** v = argv + 2;

  if (same(sub, "show")) {
    if (n < 1) dsp_cmd_usage();
    else show(v[0]);
  } else if (same(sub, "gain")) {
    vx::printf("argc = %d\n", n);
    if (n == 0) dsp_cmd_usage();
    if (n < 4) return 0;
    // The mask 15 marks the four gains together, in the order of the usage text. The acoustic
    // tests use 4 and 8 to set one analog gain alone.
    dsp_gain_ctrl(kChannel, 15, int16_t(value_of(v[0])), int16_t(value_of(v[1])), int16_t(value_of(v[2])),
                  int16_t(value_of(v[3])));
  } else if (same(sub, "agc")) {
    if (n < 3) return 0;
    // The parameter change is enclosed by mode 1 before and mode 2 after, as in "aer" and "aerc".
    // The count is checked ahead of this line because a return in between would leave the channel
    // in mode 1.
    dsp_ipp_mode_control(kChannel, 1);
    dsp_agc_control(kChannel, value_of(v[0]), value_of(v[1]), value_of(v[2]));
    dsp_ipp_mode_control(kChannel, 2);
  } else if (same(sub, "aer")) {
    if (n < 14) return 0;
    int params[14];
    for (int i = 0; i < 14; ++i) params[i] = value_of(v[i]);
    dsp_ipp_mode_control(kChannel, 1);
    dsp_aer(kChannel, kAerAllMask, params);
    dsp_ipp_mode_control(kChannel, 2);
  } else if (same(sub, "aerc")) {
    if (n < 2) return 0;
    dsp_ipp_mode_control(kChannel, 1);
    // A name that matches no field sends no dsp_aer, but the closing mode 2 call still runs.
    for (int k = 0; k < 14; ++k) {
      if (same(v[0], kAerFields[k].name) || same(v[0], kAerFields[k].alias)) {
        int params[14] = {};
        params[k] = value_of(v[1]);
        // The other thirteen values are zero and go unmarked. "rx_dg" is field 6, so its value
        // goes into params[6] with the mask 0x40.
        dsp_aer(kChannel, 1 << k, params);
        break;
      }
    }
    dsp_ipp_mode_control(kChannel, 2);
  } else if (same(sub, "tone")) {
    if (n >= 1 && same(v[0], "off")) {
      tone_off();
      return 0;
    }
    // Stricter than sweep_direction: an unknown word gives 0 here and ends in the usage text
    // instead of meaning both.
    int direction = n >= 1 ? (same(v[0], "tele") ? kToPhone : same(v[0], "net") ? kToNetwork
                                                              : same(v[0], "both") ? kBoth : 0)
                           : 0;
    // a tone needs its direction, frequency and level; anything less plays nothing
    if (direction == 0 || n < 3) {
      dsp_cmd_usage();
      return 0;
    }
    dsp_tone_generate(kChannel, direction, value_of(v[1]), value_of(v[2]));
  } else if (same(sub, "tonesweep")) {
    if (n < 4) return 0;
    int direction = sweep_direction(v[0]);
    // Both ends are cut down to whole hundreds of Hz: 350 to 820 becomes 3 to 8 and plays 300, 400
    // and so on to 800, six tones in about six seconds.
    int start = value_of(v[1]) / 100, end = value_of(v[2]) / 100, level = value_of(v[3]);
    if (end < start || level > 0) {
      dsp_cmd_usage();
      return 0;
    }
    for (int f = start; f <= end; ++f) play_second(direction, f * 100, level);
  } else if (same(sub, "octave3") || same(sub, "octave12")) {
    if (n < 2) return 0;
    octave_walk(same(sub, "octave3") ? 4 : 1, sweep_direction(v[0]), value_of(v[1]));
  } else if (same(sub, "sidetone")) {
    if (n < 1) return 0;
    // Room for the longest word the check above lets through plus its terminator, so the copy is
    // not cut short.
    char word[DSP_SHELL_WORD_MAX + 1];
    std::snprintf(word, sizeof word, "%s", v[0]);   // parsed on a copy: the caller's words stay as typed
    if (util_on_off_parse_value(word) != 0) sidetone_enable(4, 0);
    else sidetone_enable(0, 0);
  } else {
    XdbgPutS("Command not recognized\n");
    XdbgPutS("use 'dsp' command\n");
  }
  return 0;
}

// Runs 108 steps of half a second, about 54 seconds. The mask 4 marks the transmit analog gain, so
// the zeros in the other places are not marked for setting.
void dsp_slr_test() {
  vx::printf("dsp_slr_test() - Start \n");
  for (int gain = 0; gain <= 107; ++gain) {
    vx::printf("dsp_slr_test() - Tx gain = %d \n", gain);
    dsp_gain_ctrl(kChannel, 4, 0, 0, gain, 0);
    XtSleep(ticks_of_ms(500));
  }
  vx::printf("dsp_slr_test() - End \n");
}

// Mirrors dsp_slr_test with mask 8, the receive analog gain, stepping downward because that gain
// runs from 0 to negative values.
void dsp_rlr_test() {
  vx::printf("dsp_rlr_test() - Start \n");
  for (int gain = 0; gain >= -107; --gain) {
    vx::printf("dsp_rlr_test() - Rx gain = %d\n", gain);
    dsp_gain_ctrl(kChannel, 8, 0, 0, 0, gain);
    XtSleep(ticks_of_ms(500));
  }
  vx::printf("dsp_rlr_test() - End \n");
}

// The levels are tenths of a dB: 0, -3 and -6 dB. The first pass plays 34 frequencies at three
// levels and the second four at three, 114 tones of one second in all.
void dsp_harmonic_test() {
  static const int kLevels[] = {0, -30, -60};
  static const int kLow[] = {160, 200, 250, 315};
  for (int level : kLevels)
    for (int f = 100; f <= 3400; f += 100) play_second(kToPhone, f, level);
  for (int level : kLevels)
    for (int f : kLow) play_second(kToPhone, f, level);
}

// The shell finds the tests under these strings, so renaming a function does not change what is
// typed.
void dsp_acoustic_tests_init() {
  sim::shell_add_symbol("dsp_slr_test", dsp_slr_test);
  sim::shell_add_symbol("dsp_rlr_test", dsp_rlr_test);
  sim::shell_add_symbol("dsp_harmonic_test", dsp_harmonic_test);
}
