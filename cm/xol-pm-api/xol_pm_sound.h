// The call manager's sound API: the PBX's ring, ring previews, alarm sounds
// and key tones on the synthesizer. It maps sound numbers to the files under
// /configs/sound_ring, /configs/sound_key and /configs/sound_music, loads
// them into memory, turns user volume levels into the chip's 0-31 scale,
// keeps the state that a ring sounds (so that nothing else cuts into it) and
// hands the data to the ring-tone player.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- files in memory ----
constexpr uint32_t MA_FILE_INVALID = 0;
constexpr uint32_t MA_FILE_SMAF = 1;
constexpr uint32_t MA_FILE_MIDI = 5;
struct MaFile {
  uint32_t type;  // MA_FILE_*
  uint32_t size;  // bytes
  uint8_t* p;     // the whole file, allocated by maLoadMaFile
};
// The file id of each type (index = type); "NULL" marks an invalid type.
extern const char* const FILE_ID[6];
// User level 0-8 (0-16) to chip volume. The PBX's ring-volume indication
// rewrites entries 1 to 8 of the first from org_vol12_table (its 0..11
// levels, plus one); a restart brings back the power-on values.
extern uint8_t cnv_vol8_table[9];
extern const uint8_t org_vol12_table[13];
// Sets entry `level` (1..8) of cnv_vol8_table; another level is ignored.
void pm_set_vol8_entry(int level, int volume);
extern const uint8_t cnv_vol16_table[17];

// ---- conversions ----
// A built file name goes into the caller's buffer (PM_FILENAME_BYTES), which
// is returned; null for a number without a file.
constexpr size_t PM_FILENAME_BYTES = 256;
const char* pm_cnv_ring_filename(int ring, char* name);
const char* pm_cnv_keytone_filename(int number, char* name);
const char* pm_cnv_alarm_filename(int number, char* name);
// A level outside the table fails an assertion and is taken as the nearest end.
int pm_cnv_vol8(int level);
int pm_cnv_vol16(int level);
// The type of a file from its first four bytes; 0 when invalid.
uint32_t maGetSoundFileType(const uint8_t* data, size_t length);
// The file's size, or -1.
long maGetFileSize(const char* path);
// 0, or -1 with the file closed and nothing allocated.
int maLoadMaFile(const char* path, MaFile* file);
void maFreeMaFile(MaFile* file);

// ---- playing (volumes on the chip scale; mode 0 repeats until stopped,
// any other value plays once) ----
int maPlayFile(const char* path, int volume, int mode);
int maRingSndPlay(int ring, int volume, int mode);
int maAlarmSndPlay(int number, int volume, int mode);
int maKeyToneSndPlay(int number, int volume, int mode);
int maKeyTonePlay();
int maKeySoundPlay(int volume);
// Stops any playback on the synthesizer; 0.
int maStop();

// ---- key tones ----
// Loads the piano and electronic key samples (first call) and the configured
// key-tone file; 0 or -1.
int ma_open();
void ma_close();
int maKeyToneSet(int number, int volume, int flag);
void pm_keytone_disable();
void pm_keytone_enable();
// Selects key-tone set `set` at `volume` (its low byte); `flag` is kept for
// the callers and changes nothing.
void pm_keytone_set(int set, int volume, int flag);
// The key tone of a key (0-9 the digits, 10 '#', 11 '*', 12 the common
// sample), or the general key tone.
void pm_keytone_play_start_numkey(int key);
void pm_keytone_play_start();
void pm_keytone_volume(int volume);
int getKeyToneVolume();
// The user level 0-8 of the key-tone volume, or 2 when it is none of them.
int getKeyToneVolumelevel();
int pm_is_keytone_enable();
// The PBX's switch of the key tones (1 allowed, the start value).
void set_system_keytone_enable(int on);
int get_system_keytone_enable();

// ---- rings and music ----
// The PBX's ring: pm_ring_on(ring) sounds ring `ring` repeating until
// pm_ring_off (the same ring again changes nothing, another one replaces
// it); pm_ring_off stops a sounding ring. The sound is made by the ring
// player registered below; until one is, the ring is kept and counted.
void pm_ring_on(int ring);
void pm_ring_off();
struct PmRingPlayer {
  int (*play)(int ring, int level);  // level: the phone set-up's ring volume; repeats until stopped
  int (*stop)();
};
// Copies the player (null unregisters).
void pm_register_ring_player(const PmRingPlayer* player);
// The player of the ring files on the synthesizer.
const PmRingPlayer* pm_file_ring_player();
struct PmRingState {
  int on;             // g_pm_ring_on
  int id;             // g_pm_ring_id, 255 when none
  uint32_t unplayed;  // rings asked for while no player was registered
};
PmRingState pm_ring_state();
// Previews and alarms: nothing while a ring sounds (or, for a file, while a
// firmware upgrade runs). 0 when played or refused, -1 for a missing file;
// the alarm variant answers the ring flag when refused.
int pm_music_file_play(const char* path, int volume, int mode);
int pm_music_ring_play(int ring, int volume, int mode);
int pm_music_keytone_play(int number, int volume, int mode);
int pm_music_alarm_play(int number, int volume, int mode);
// Stops a preview, never a ring.
void pm_music_play_stop();
int pm_music_volume(int volume);

// ---- requests to the sound-control device (none is opened: they answer -1
// and change nothing) ----
extern int fd_ma3;
int maReset();
int maVolumeSet(int volume);
int maKeyToneVolumeSet(int volume);
int maKeyToneEnable();
int maKeyToneDisable();
int maKeyToneStateGet();

// Traces under the key "MA" (level 1), prefixed by kind.
void maPrint(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The telephone's sound at start: the player reads the ring and key-tone
// state from here, the ring files play the PBX's rings, and the key samples
// are loaded.
void pm_sound_start();

struct PmKeytoneState {
  int enabled;           // g_pm_keytone_enable
  int set;               // keytonenum
  int volume;            // keytonevol
  uint32_t played;       // key tones asked for since start-up
  int last_digit;        // -1 for the general key tone
};
PmKeytoneState pm_keytone_state();

// The key-tone volume of /configs/keytonevol.dat (decimal text), or the
// start value 2 when the file is missing or holds no number.
int load_keytone_vol_data();
