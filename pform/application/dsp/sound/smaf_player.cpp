// The ring-tone player (see smaf_player.h): the middleware's set-up and
// tear-down around each playback, serialised by one semaphore.
#include "pform/application/dsp/sound/smaf_player.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "ma_sound.h"
#include "pform/application/dsp/sound/ma3_port.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/main_mcb.h"
#include "target/board.h"
#include "target/boot.h"
#include "vxworks.h"

// Plays melodies by taking the sound middleware through initialise, create, load, open, volume,
// standby and start, in that order. Play_Music and New_Play_Music copy the caller's image into
// this one buffer while holding the semaphore, and return once playback has started. The
// middleware reports the end through a callback that sets g_end_flag. The function and file ids of
// the last play are kept for Smaf_Release_in_Play_Music, which takes the playback down again. The
// test players instead wait for the end and clean up themselves.
uint8_t music_play_file[MUSIC_PLAY_FILE_BYTES];

namespace {

constexpr int kAmpGpio = 41;    // the synthesizer's amplifier
constexpr int kResetGpio = 3;   // the chip's reset line
constexpr int kFirstStartTicks = 10;

SEM_ID g_sem = nullptr;          // sem_midi_unable
// 0 until an end event arrives, then 1 or 2 depending on the event. It is atomic because the
// callback sets it while a test player may be polling it.
std::atomic<int> g_end_flag{0};
int g_func_id = -1, g_file_id = -1;
// Play_Music and New_Play_Music each have their own pair, so each goes through the first-time
// steps once.
bool g_play_first = true, g_new_play_first = true;
bool g_play_started = false, g_new_play_started = false;

std::atomic<int (*)()> g_keytone_enable{nullptr};
std::atomic<int (*)()> g_ring_on{nullptr};

// The bool exists only so that its initialiser registers the hook before main runs. Without the
// hook, sem() would go on returning a semaphore from before the reset.
const bool g_reset_hook = [] {
  sim::add_reset_hook([] {
    g_sem = nullptr;  // the kernel forgot it
    g_end_flag = 0;
    g_func_id = g_file_id = -1;
    g_play_first = g_new_play_first = true;
    g_play_started = g_new_play_started = false;
  });
  return true;
}();

SEM_ID sem() {
  // Created full on first use; the start-up's first player call runs before
  // any other task plays.
  if (!g_sem) g_sem = semBCreate(SEM_Q_PRIORITY, SEM_FULL);
  return g_sem;
}

bool keytones_allowed() {
  // The pointer is loaded once, so it cannot become null between the test and the call. With no
  // hook registered, key tones are allowed and, below, the ring counts as silent.
  auto f = g_keytone_enable.load();
  return f ? f() != 0 : true;
}
bool ring_sounds() {
  auto f = g_ring_on.load();
  return f ? f() != 0 : false;
}

void amp_on() {
  tnetv1050_gpio_ctrl(kAmpGpio, GPIO_PIN, GPIO_OUTPUT_PIN);
  tnetv1050_gpio_out(kAmpGpio, 0);
}

// Steps 5 to 10 of a memory play; the semaphore is held by the caller.
void play_locked(const uint8_t* data, uint32_t length, int level, int repeat, bool& first, bool& started) {
  // Cleared before the start, so that an end event from this playback cannot be lost.
  g_end_flag = 0;
  Smaf_Init();
  Ma3_PowerUp();
  if (first) {
    // Set before the steps that can fail, so a failed first play does not repeat the power step.
    // The started flag below is set only after a successful start.
    first = false;
    MaDevDrv_PowerManagement(3);
  }
  if (MaSound_DeviceControl(2, 0x1F, 0, 0) < 0 || MaSound_DeviceControl(4, 0x1F, 0, 0) < 0 ||
      MaSound_DeviceControl(3, 0, 0x1F, 0x1F) < 0) {
    midiErrorLog(1);
    return;
  }
  int func = MaSound_Create(1);
  if (func < 0) {
    midiErrorLog(2);
    return;
  }
  g_func_id = func;
  // Stays -1 until the load succeeds, so the id of an earlier file is not left beside the new
  // function id.
  g_file_id = -1;
  std::memset(music_play_file, 0, sizeof music_play_file);
  // The length is not checked here; callers must have passed it through fits() first.
  std::memcpy(music_play_file, data, length);
  int file = MaSound_Load(func, music_play_file, length, 1, masmw_cbfunc, nullptr);
  int code = 0;
  if (file < 0) code = 3;
  else {
    g_file_id = file;
    if (MaSound_Open(func, file, 0, nullptr) < 0) code = 4;
    else if (MaDevDrv_DeviceControl(4, level, 0, 0) < 0) code = 5;
    else if (MaSound_Standby(func, file, nullptr) < 0) code = 6;
    else {
      // Connected before the start, so the chip's first interrupt already finds its handler.
      machdepSetIrqVector();
      // A play count of 0 stands for repeating, 1 for a single play.
      if (MaSound_Start(func, file, repeat ? 0 : 1, nullptr) < 0) code = 7;
    }
  }
  if (code) {
    midiErrorLog(code);
    masmw_error_handler(func, file);
    return;
  }
  if (!started) {
    started = true;
    // Ten ticks, 20 ms at 500 Hz, pass before the amplifier is switched on for the first time.
    taskDelay(kFirstStartTicks);
  }
  // Reached only after a successful start; a failed play leaves the amplifier pin as it was.
  amp_on();
}

bool fits(const uint8_t* data, uint32_t length, const char* who) {
  if (data && length > 0 && length <= MUSIC_PLAY_FILE_BYTES) return true;
  char line[120];
  snprintf(line, sizeof line, "[%s] %u bytes do not fit the %u-byte play buffer, so return !!", who,
           (unsigned)length, (unsigned)MUSIC_PLAY_FILE_BYTES);
  send_syslog_error(line);
  return false;
}

}  // namespace

void smaf_register_sound_state(const SmafSoundState* state) {
  g_keytone_enable = state ? state->keytone_enable : nullptr;
  g_ring_on = state ? state->ring_on : nullptr;
}

int smaf_end_flag() { return g_end_flag; }

void Play_Music(const uint8_t* data, uint32_t length, int volume, int repeat) {
  SEM_ID s = sem();
  semTake(s, WAIT_FOREVER);
  if (volume <= 0 || !fits(data, length, "Play_Music")) {
    semGive(s);
    return;
  }
  // Volumes 1 to 4 all give level 1, 5 gives 2 and 8 gives 5.
  int level = volume - 3 < 1 ? 1 : volume - 3;
  play_locked(data, length, level, repeat, g_play_first, g_play_started);
  semGive(s);
}

void New_Play_Music(const uint8_t* data, uint32_t length, int volume, int repeat, int kind) {
  SEM_ID s = sem();
  semTake(s, WAIT_FOREVER);
  // A key tone needs both key tones allowed and no ring sounding. PLAY_KIND_NO_RING yields only to
  // a ring, and other kinds are not checked.
  if (kind == PLAY_KIND_KEYTONE && !(keytones_allowed() && !ring_sounds())) {
    send_syslog_error("[New_Play_Music] flag_0 does not proper, so return !!");
    semGive(s);
    return;
  }
  if (kind == PLAY_KIND_NO_RING && ring_sounds()) {
    send_syslog_error("[New_Play_Music] flag_1 does not proper, so return !!");
    semGive(s);
    return;
  }
  // a refused image leaves what sounds alone
  if (volume <= 0 || !fits(data, length, "New_Play_Music")) {
    semGive(s);
    return;
  }
  int level = volume - 3 < 1 ? 1 : volume - 3;
  midi_soft_reset();
  play_locked(data, length, level, repeat, g_new_play_first, g_new_play_started);
  semGive(s);
}

// Returns 0 in every case, so the caller cannot tell a refusal or a failure from a start.
int Smaf_Play(int melody, int level, int plays) {
  if (get_bootMode() != 1) return 0;
  if (melody < 0 || melody >= MUSIC_COUNT) return 0;
  g_end_flag = 0;
  Smaf_Init();
  Ma3_PowerUp();
  if (MaSound_DeviceControl(2, 0x1F, 0, 0) < 0 || MaSound_DeviceControl(4, 0x1F, 0, 0) < 0 ||
      MaSound_DeviceControl(3, 0, 0x1F, 0x1F) < 0) {
    midiErrorLog(1);
    return 0;
  }
  int func = MaSound_Create(1);
  if (func < 0) {
    midiErrorLog(2);
    return 0;
  }
  g_func_id = func;
  int file = MaSound_Load(func, MusicArray[melody], MusicSize[melody], 1, masmw_cbfunc, nullptr);
  g_file_id = file;
  // Level 3 gives 66. The release and connect melodies ignore the level and use 26, the same as
  // level 1.
  uint8_t vol = melody == MUSIC_CALL_RELEASE || melody == MUSIC_CALL_CONNECT ? 26 : (uint8_t)(level * 20 + 6);
  int code = 0;
  if (file < 0) code = 3;
  else if (MaSound_Open(func, file, 0, nullptr) < 0) code = 4;
  else if (MaSound_Control(func, file, 0, &vol, nullptr) < 0) code = 5;
  else if (MaSound_Standby(func, file, nullptr) < 0) code = 6;
  else {
    machdepSetIrqVector();
    if (MaSound_Start(func, file, plays, nullptr) < 0) code = 7;
  }
  if (code) {
    midiErrorLog(code);
    masmw_error_handler(func, file);
  }
  return 0;
}

int Smaf_Release() {
  SEM_ID s = sem();
  semTake(s, WAIT_FOREVER);
  midi_soft_reset();
  semGive(s);
  return 0;
}

int Smaf_Init() {
  // The port must be registered first, because the middleware reaches the chip through it.
  ma3_port_register();
  int rc = MaSound_Initialize();
  Ma3_PowerDown();
  return rc < 0 ? rc : 0;
}

void Smaf_Release_in_Play_Music() {
  int func = g_func_id, file = g_file_id;
  // The chain stops at the first step that fails; the error handler then releases what the
  // middleware's state says is still held.
  if (MaSound_Stop(func, file, nullptr) < 0 || MaSound_Close(func, file, nullptr) < 0 ||
      MaSound_Unload(func, file, nullptr) < 0 || MaSound_Delete(func) < 0) {
    masmw_error_handler(func, file);
    return;
  }
  machdepResetIrqVector();
  Ma3_PowerDown();
}

void Smaf_Release1() {}

int masmw_cbfunc(uint8_t event) {
  if (event == 0x7E) g_end_flag = 1;
  if (event == 0x7F) g_end_flag = 2;
  return 0;
}

// Undoes only what was reached: state 4 or 5 means stop, close, unload and delete, 2 or 3 starts
// at close, 1 at unload, and 0 only deletes. With a state outside 0 to 5 nothing is released.
void masmw_error_handler(int func, int file) {
  int state = MaSound_Control(func, file, 6, nullptr, nullptr);
  if (state < 0 || state > 5) return;
  if (state == 4 || state == 5) MaSound_Stop(func, file, nullptr);
  if (state >= 2) MaSound_Close(func, file, nullptr);
  if (state >= 1) MaSound_Unload(func, file, nullptr);
  MaSound_Delete(func);
}

void midiErrorLog(int) {}

void gpio_reset_config() { tnetv1050_gpio_ctrl(kResetGpio, GPIO_PIN, GPIO_OUTPUT_PIN); }
void gpio_reset_on() { tnetv1050_gpio_out(kResetGpio, 0); }
void gpio_reset_release() { tnetv1050_gpio_out(kResetGpio, 1); }

// The line is high for 10 ticks, low for 10, then left high, which is the released level. The pin
// must be made an output first.
void gpio_reset() {
  gpio_reset_config();
  gpio_reset_release();
  taskDelay(10);
  gpio_reset_on();
  taskDelay(10);
  gpio_reset_release();
}

namespace {
// The test players wait for the end of the sequence, but not for ever.
bool wait_end_flag(int ticks_max) {
  for (int t = 0; t < ticks_max; ++t) {
    if (g_end_flag) return true;
    taskDelay(1);
  }
  return g_end_flag != 0;
}
constexpr int kTestWaitTicks = 500 * 600;  // ten minutes at 500 Hz
}  // namespace

int masmw_main(int melody) {
  if (melody < 0 || melody >= MUSIC_COUNT) return -1;
  g_end_flag = 0;
  if (Smaf_Init() < 0) return -1;
  Ma3_PowerUp();
  int func = MaSound_Create(1);
  if (func < 0) return -1;
  int file = MaSound_Load(func, MusicArray[melody], MusicSize[melody], 1, masmw_cbfunc, nullptr);
  uint8_t vol = 0x7F;
  // The comma expression connects the interrupt between standby and start, and only if the steps
  // before it succeeded.
  if (file < 0 || MaSound_Open(func, file, 0, nullptr) < 0 || MaSound_Control(func, file, 0, &vol, nullptr) < 0 ||
      MaSound_Standby(func, file, nullptr) < 0 || (machdepSetIrqVector(), MaSound_Start(func, file, 1, nullptr) < 0)) {
    masmw_error_handler(func, file);
    return -1;
  }
  // A time-out is not treated as an error: the playback is taken down in the same way.
  wait_end_flag(kTestWaitTicks);
  if (MaSound_Stop(func, file, nullptr) < 0 || MaSound_Close(func, file, nullptr) < 0 ||
      MaSound_Unload(func, file, nullptr) < 0 || MaSound_Delete(func) < 0) {
    masmw_error_handler(func, file);
    return -1;
  }
  machdepResetIrqVector();
  return 0;
}

int test_midi() { return masmw_main(0); }

// Maps the phrase player's events to the same end values as masmw_cbfunc, so wait_end_flag serves
// both.
void phrase_cbfunc(int event) {
  if (event == -1) g_end_flag = 1;
  if (event == -2) g_end_flag = 2;
}

void phrase_error_handler(int channel) {
  // Only the low four bits hold the state used here. 3 and 5 need a stop first, 2 to 5 hold data
  // to remove, and 1 to 5 need the terminate.
  int st = Phrase_GetStatus(channel) & 0xF;
  if (st == 3 || st == 5) Phrase_Stop(channel);
  if (st >= 2 && st <= 5) Phrase_RemoveData(channel);
  if (st >= 1 && st <= 5) Phrase_Terminate();
}

int phrase_main(const uint8_t* data, uint32_t length) {
  g_end_flag = 0;
  ma3_port_register();
  if (Phrase_Initialize() < 0) return -1;
  if (Phrase_SetEvHandler(phrase_cbfunc) < 0 || Phrase_SetData(0, data, length, 1) < 0 ||
      (machdepSetIrqVector(), Phrase_Play(0, 1) < 0)) {
    phrase_error_handler(0);
    return -1;
  }
  wait_end_flag(kTestWaitTicks);
  if (Phrase_RemoveData(0) < 0 || Phrase_Terminate() < 0) {
    phrase_error_handler(0);
    return -1;
  }
  return 0;
}

namespace {
// One direct write packet: the register's address in 7-bit groups, then its
// value with bit 7 set.
int write_register(uint32_t reg, uint8_t value) {
  uint8_t p[4];
  int n = 0;
  // Runs at least once, so register 0 still sends an address byte. Register 0x1234 with value 0x45
  // gives 0x34, 0xA4, 0xC5.
  do {
    p[n++] = (uint8_t)(reg & 0x7F);
    // The limit of three groups keeps the packet within four bytes; address bits above the 21st
    // are dropped.
    reg >>= 7;
  } while (reg && n < 3);
  p[n - 1] |= 0x80;
  p[n++] = (uint8_t)(0x80 | (value & 0x7F));
  ma3_port_register();
  return MaDevDrv_SendDirectPacket(p, (size_t)n);
}
}  // namespace

int test_write(uint32_t reg, uint8_t value) { return write_register(reg, value); }
int test_read(uint32_t reg) { return MaDevDrv_ReceiveData(reg, 0); }
