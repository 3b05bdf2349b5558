// The administrator's "dsp" command of the console and telnet shell: shows
// the DSP's statistics, sets gains, AGC and echo-canceller parameters, plays
// test tones, sweeps and octave walks, and switches the sidetone, all on DSP
// channel 0; beside it the three acoustic tests the shell calls by name.
#pragma once
#include <cstdint>

// The command handler: argv[0] is "dsp". Sub-commands and words are compared
// without regard to case. Too few values send nothing; a word longer than
// DSP_SHELL_WORD_MAX characters is refused with the usage text.
int dsp_cmd_proc(int argc, char** argv);
void dsp_cmd_usage();
constexpr int DSP_SHELL_WORD_MAX = 31;

// One continuous sine tone: direction 1 toward the telephone, 2 toward the
// network, 3 both; level in tenths of a dB.
void dsp_tone_generate(int tcid, int direction, int frequency, int level);

// Twelfth-octave steps from 100 to 1000 Hz (every fourth is a third-octave step).
constexpr int DSP_OCTAVE_FREQUENCIES = 41;
extern const uint32_t Octave_Frequencies[DSP_OCTAVE_FREQUENCIES];

// Acoustic tests: sending loudness (transmit analog gain 0..107, half a
// second each), receiving loudness (receive analog gain 0..-107) and the
// harmonic tone series toward the telephone.
void dsp_slr_test();
void dsp_rlr_test();
void dsp_harmonic_test();

// Registers the acoustic tests by name on the target shell.
void dsp_acoustic_tests_init();
