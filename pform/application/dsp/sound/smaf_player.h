// The ring-tone player on the synthesizer chip: plays a SMAF or MIDI image
// from memory or one of the 26 built-in melodies through the sound
// middleware, one playback at a time, sets the chip's volume, undoes a failed
// set-up from the middleware's state, and stops by a soft reset of the chip.
// The sound API of the call manager and the start-up and diagnostic menus
// call it; the chip's port is in ma3_port.h.
#pragma once
#include <cstdint>

constexpr int MUSIC_COUNT = 26;
constexpr int MUSIC_POWER_UP = 20;
constexpr int MUSIC_CALL_RELEASE = 23;
constexpr int MUSIC_CALL_CONNECT = 24;
// The built-in melodies (SMAF images compiled into the program) and their sizes.
extern const uint8_t* const MusicArray[MUSIC_COUNT];
extern const uint32_t MusicSize[MUSIC_COUNT];

// Every image played from memory is copied here first.
constexpr uint32_t MUSIC_PLAY_FILE_BYTES = 150000;
extern uint8_t music_play_file[MUSIC_PLAY_FILE_BYTES];

// Kinds of New_Play_Music.
constexpr int PLAY_KIND_KEYTONE = 0;  // only while key tones are allowed and no ring sounds
constexpr int PLAY_KIND_NO_RING = 1;  // only while no ring sounds
constexpr int PLAY_KIND_ALWAYS = 255;

// volume on the chip scale (1-31; 0 or less plays nothing); repeat 0 plays
// once, any other value until stopped. Data larger than the play buffer is
// refused (remote log line) and plays nothing.
void Play_Music(const uint8_t* data, uint32_t length, int volume, int repeat);
void New_Play_Music(const uint8_t* data, uint32_t length, int volume, int repeat, int kind);
// A built-in melody, only in the diagnostic boot mode (1): volume level a
// small user level; plays the number of passes, 0 = until stopped. 0.
int Smaf_Play(int melody, int level, int plays);
// Stops any playback (soft reset of the chip); 0.
int Smaf_Release();
// Starts the middleware afresh; 0, or the middleware's failure.
int Smaf_Init();
// Orderly end of the current playback.
void Smaf_Release_in_Play_Music();
void Smaf_Release1();

// The middleware's load callback: 0x7E and 0x7F end a pass; answers 0.
int masmw_cbfunc(uint8_t event);
// Undoes a set-up from the middleware's state of the playback.
void masmw_error_handler(int func, int file);
void midiErrorLog(int code);
// 1 after an event 0x7E (or phrase -1), 2 after 0x7F (phrase -2), else 0.
int smaf_end_flag();

// The chip's reset line (GPIO 3): high, 10 ticks low, high again.
void gpio_reset();
void gpio_reset_config();
void gpio_reset_on();
void gpio_reset_release();

// Test players for the shell: 0, or -1.
int masmw_main(int melody);
int test_midi();
int phrase_main(const uint8_t* data, uint32_t length);
void phrase_cbfunc(int event);
void phrase_error_handler(int channel);
int test_write(uint32_t reg, uint8_t value);
int test_read(uint32_t reg);

// The sound API's state the player reads (key tones allowed, a ring
// sounding); until the call manager registers it, key tones are allowed and
// no ring sounds. Null entries keep that.
struct SmafSoundState {
  int (*keytone_enable)();
  int (*ring_on)();
};
void smaf_register_sound_state(const SmafSoundState* state);
