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
// The PBX's ring: pm_ring_on(ring) sounds ring `ring` repeating until
// pm_ring_off (the same ring again changes nothing, another one replaces
// it); pm_ring_off stops a sounding ring. The sound is made by the ring
// player registered below; until one is, the ring is kept and counted.
void pm_ring_on(int ring);
void pm_ring_off();
struct PmRingPlayer {
  int (*play)(int ring, int volume);  // repeats until stopped
  int (*stop)();
};
// Copies the player (null unregisters).
void pm_register_ring_player(const PmRingPlayer* player);
struct PmRingState {
  int on;             // g_pm_ring_on
  int id;             // g_pm_ring_id, 255 when none
  uint32_t unplayed;  // rings asked for while no player was registered
};
PmRingState pm_ring_state();
// The PBX's switch of the key tones (1 allowed, the start value).
void set_system_keytone_enable(int on);
int get_system_keytone_enable();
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
