// The key-tone part of the call manager's sound API: which key-tone set and
// volume are selected, whether key tones sound, and the key tone of a key.
#pragma once
#include <cstdint>

void pm_keytone_disable();
void pm_keytone_enable();
// Selects key-tone set `set` at `volume`; `flag` 1 takes it at once.
void pm_keytone_set(int set, int volume, int flag);
// The key tone of a digit (0-9, 10 '*', 11 '#') or the general key tone.
void pm_keytone_play_start_numkey(int digit);
void pm_keytone_play_start();
void pm_ring_off();
// Stops any playback on the synthesizer chip; 0.
int maStop();

struct PmKeytoneState {
  int enabled;
  int set;
  int volume;
  uint32_t played;       // key tones asked for since start-up
  int last_digit;        // -1 for the general key tone
};
PmKeytoneState pm_keytone_state();

// The key-tone volume of /configs/keytonevol.dat (decimal text), or the
// start value 2 when the file is missing or holds no number.
int load_keytone_vol_data();
