// Tones and rings: the tables the DSP's tone programs are built from (the
// call-progress tones, which the PBX may replace, the beep, the key tone,
// the ring sounds and cadences, the amplitudes by volume level), the
// builders of the tone_on2 programs, and the TONE task that takes every tone
// request in turn, times the cadences with its timer and repeats a tone as
// often as it was asked.
#pragma once
#include <cstdint>

constexpr int TONE_TABLE_ENTRIES = 18;
constexpr int TONE_BEEP = 16;
constexpr int TONE_KEY = 17;
constexpr int TONEQ_RING = 30;

enum : uint8_t {
  KPEVENT_TIMER = 0, KPEVENT_TONE_OFF = 1, KPEVENT_TONE_ON = 2, KPEVENT_RING_OFF = 3, KPEVENT_RING_ON = 4,
  KPEVENT_BEEP_ON = 5, KPEVENT_KEYTONE = 7,
};

// One request as it waits in TONEQ.
struct tone_request {
  uint16_t tcid;
  uint8_t event;
  uint8_t p1;
  uint8_t number;
  uint8_t count;
  uint8_t pad[2];
};

// Entries of the tone table: frequencies, both 1 or 2, level, on/off times.
struct tone_entry { uint16_t n, f1, f2, level, on1, off1, on2, off2; };
extern tone_entry def_tone_table[TONE_TABLE_ENTRIES];

void dsptone_task_create();
void dsptone_task(intptr_t);
int dsptone_event_report(int tcid, int event, int p1, int number, int count);

int kp_tone_off(int tcid);
int kp_tone_on(int tcid, int tone, int count);
int kp_ring_off(int tcid);
int kp_ring_on(int tcid, int cadence, int count);
int kp_offhook_ring_on(int tcid, int cadence, int count);
int kp_beep_on(int tcid, int count);
int kp_tone_dtmf(int tcid, int on);

int kp_gen_tone_on(int tcid, int tone, int repeat, int level);
int kp_gen_ring_on(int tcid, int ring_type, int cadence, int continuous, int offhook);
int kp_gen_beep_on(int tcid, int repeat, int volume_level);
int kp_gen_keytone_on(int tcid, int volume_level);
int get_keytone_onoff();
void set_keytone_onoff(int flag);
// 16 records of 10 bytes from the PBX.
void set_tonetable(const uint8_t* records);
void show_tonetable();
int disable_recording();
struct sim_xtmr;
int tonetimer_start(sim_xtmr* timer, int milliseconds, const char* name, int);
int tonetimer_abort(sim_xtmr* timer, const char* name);
uint16_t dimp_tdb_to_pf16(int16_t tenths_db);

// The program words of a table tone (for the tests and the shell): fills
// `words` (at most 16) and returns their count.
int kp_tone_program(int tone, int repeat, uint16_t* words);
// The repeat time in ms the TONE task uses for a tone (2) or a ring (4).
int kp_repeat_time(int type, int number);
// Back to the start tables (the PBX's table forgotten).
void dsptone_tables_reset();
