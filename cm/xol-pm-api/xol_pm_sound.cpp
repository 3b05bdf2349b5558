// The call manager's sound API (see xol_pm_sound.h). The state flags are kept
// under one lock; every play goes to the ring-tone player outside it, and the
// player serialises the playback itself.
#include "cm/xol-pm-api/xol_pm_sound.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "mxp.h"
#include "pform/application/dsp/sound/smaf_player.h"
#include "target/boot.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"
#include "vx_io.h"

// Plays rings, previews, alarms and key tones by mapping a number to a file, loading it into
// memory and handing the bytes to New_Play_Music. pm_sound_start sets this up: it gives the player
// callbacks for the ring and key-tone state, registers the file ring player and then loads the key
// tones. g_mx guards g_state, g_ring, g_player and the loaded key-tone files, and is released
// before anything is played. While g_ring.on is set, key tones and new previews are turned away.
const char* const FILE_ID[6] = {"NULL", "MMMD", "NULL", "NULL", "NULL", "MThd"};
namespace {
// A constant copy of the start values, needed because cnv_vol8_table itself is rewritten at run
// time.
constexpr uint8_t kVol8PowerOn[9] = {0, 4, 8, 12, 15, 18, 22, 26, 31};
}
uint8_t cnv_vol8_table[9] = {0, 4, 8, 12, 15, 18, 22, 26, 31};
const uint8_t org_vol12_table[13] = {0, 4, 7, 10, 13, 16, 19, 22, 25, 28, 30, 32, 34};
namespace {
// Registered during static initialisation; the comma expression only gives the hook call a bool to
// initialise. The hook undoes run-time changes to the table on a reset.
const bool g_vol8_reset = (sim::add_reset_hook([] {
                             for (int i = 0; i < 9; ++i) __atomic_store_n(&cnv_vol8_table[i], kVol8PowerOn[i], __ATOMIC_RELAXED);
                           }),
                           true);
}

void pm_set_vol8_entry(int level, int volume) {
  // the call manager's task reads the table while the APP task writes it
  if (level >= 1 && level <= 8) __atomic_store_n(&cnv_vol8_table[level], (uint8_t)volume, __ATOMIC_RELAXED);
}
const uint8_t cnv_vol16_table[17] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 31};
int fd_ma3 = 0;  // nothing opens the sound-control device

namespace {

constexpr int kKeySamples = 13;
constexpr int kMaxKeytoneNumber = 6;
constexpr int kMaxAlarmNumber = 4;
const char kKeytoneVolFile[] = "/configs/keytonevol.dat";
constexpr int kDefaultKeytoneVolume = 2;
const char* const kAlarmFiles[5] = {"call_remote.mmf", "connect_browser.mmf", "disconnect_browser.mmf",
                                    "receive_sms.mmf", "send_sms.mmf"};
// The index is the key code, so the order matters: 10 is hash, 11 is star. The null at 12 makes
// load_samples take the common file 1.mmf.
const char* const kSampleNames[kKeySamples] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "hash", "star",
                                               nullptr};

QKernelMutex g_mx;
// The start volume 15 is on the chip scale and equals user level 4 in the power-on table.
PmKeytoneState g_state{1, 1, 15, 0, -1};  // enabled, keytonenum, keytonevol
int g_sys_keytone_enable = 1;
PmRingPlayer g_player{};
PmRingState g_ring{0, 255, 0};
MaFile g_ma_keytone_file{};
MaFile g_ma_keytone_piano_file[kKeySamples]{};
MaFile g_ma_keytone_elec_file[kKeySamples]{};
bool g_samples_loaded = false;

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 299 characters is cut. The finished line goes on as an argument of "%s", so a
// percent sign in a file name is not read as a format.
void trace(const char* format, ...) {
  char line[300];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  maPrint(1, "%s", line);
}

// The answer is a snapshot: another task may start or stop a ring as soon as the lock is released.
int ring_on_now() {
  std::lock_guard<QKernelMutex> lk(g_mx);
  return g_ring.on;
}
int keytone_enable_now() {
  std::lock_guard<QKernelMutex> lk(g_mx);
  return g_state.enabled;
}

// A copy of a loaded file, so that it may be played outside the lock while
// another task replaces the original.
struct Held {
  uint8_t* p = nullptr;
  uint32_t size = 0;
  ~Held() { std::free(p); }
  // Call it once per object, since a second call would lose the first buffer. On an empty file or
  // a failed allocation p stays null and the destructor has nothing to free.
  bool take(const MaFile& f) {
    if (!f.p || !f.size) return false;
    p = static_cast<uint8_t*>(std::malloc(f.size));
    if (!p) return false;
    std::memcpy(p, f.p, f.size);
    size = f.size;
    return true;
  }
};

// The file is reached by reference but read only inside the inner block. Playing after that block
// keeps g_mx free for the player's state callbacks, which take it too.
void play_held(const MaFile& f, int volume, int kind) {
  Held h;
  {
    std::lock_guard<QKernelMutex> lk(g_mx);
    if (!h.take(f)) return;
  }
  New_Play_Music(h.p, h.size, volume, 0, kind);
}

// Mode 0 makes the ring repeat, so it sounds until pm_ring_off or another ring stops it.
int file_ring_play(int ring, int level) { return maRingSndPlay(ring, pm_cnv_vol8(level), 0); }
int file_ring_stop() { return 0; }  // pm_ring_off and pm_ring_on stop the chip themselves
const PmRingPlayer kFileRingPlayer = {file_ring_play, file_ring_stop};

int ring_flag() { return ring_on_now(); }
int keytone_flag() { return keytone_enable_now(); }

}  // namespace

// ---------------------------------------------------------------- conversions

const char* pm_cnv_ring_filename(int ring, char* name) {
  if (!name) return nullptr;
  int file = 0;
  if (ring >= 0 && ring <= 4) file = ring + 1;           // basic rings
  else if (ring >= 5 && ring <= 19) file = ring + 46;    // melodies 51-65
  else if (ring >= 20 && ring <= 22) file = ring + 81;   // the PC link's user rings 101-103
  // A ring number outside 0 to 22 still gets a name, 0.mmf, so a bad number shows up when the file
  // is loaded and not here.
  snprintf(name, PM_FILENAME_BYTES, "/configs/sound_ring/%d.mmf", file);
  return name;
}

const char* pm_cnv_keytone_filename(int number, char* name) {
  if (!name) return nullptr;
  if (!q_assert(number >= 0 && number <= kMaxKeytoneNumber)) return nullptr;
  // Sets 0 and 1 have a sample per key and are represented here by their star sample. The others
  // have one file each, numbered one higher: 2 gives 3.mmf and 6 gives 7.mmf.
  if (number == 0) snprintf(name, PM_FILENAME_BYTES, "/configs/sound_key/keytone1_star.mmf");
  else if (number == 1) snprintf(name, PM_FILENAME_BYTES, "/configs/sound_key/keytone2_star.mmf");
  else snprintf(name, PM_FILENAME_BYTES, "/configs/sound_key/%d.mmf", number + 1);
  return name;
}

const char* pm_cnv_alarm_filename(int number, char* name) {
  if (!name) return nullptr;
  if (!q_assert(number >= 0 && number <= kMaxAlarmNumber)) return nullptr;
  snprintf(name, PM_FILENAME_BYTES, "/configs/sound_music/%s", kAlarmFiles[number]);
  return name;
}

int pm_cnv_vol8(int vol8) {
  // The level is clamped after the assertion, so the index stays inside the table: -1 becomes 0
  // and 12 becomes 8.
  if (!q_assert(vol8 >= 0 && vol8 <= 8)) vol8 = vol8 < 0 ? 0 : 8;
  return cnv_vol8_table[vol8];
}

int pm_cnv_vol16(int vol16) {
  if (!q_assert(vol16 >= 0 && vol16 <= 16)) vol16 = vol16 < 0 ? 0 : 16;
  return cnv_vol16_table[vol16];
}

uint32_t maGetSoundFileType(const uint8_t* data, size_t length) {
  if (!data || length < 4) return MA_FILE_INVALID;
  // Starts at 1 because index 0 means invalid. With no match i ends at 6 and fails the assertion;
  // data that literally begins with "NULL" matches entry 2 and is rejected further down.
  int i = 1;
  for (; i <= 5; ++i)
    if (!std::memcmp(FILE_ID[i], data, 4)) break;
  if (!q_assert(i <= 5)) return MA_FILE_INVALID;
  if (!std::strcmp(FILE_ID[i], "NULL")) {
    trace("[MaApp] : File type is invalid!.");
    return MA_FILE_INVALID;
  }
  return (uint32_t)i;
}

long maGetFileSize(const char* path) {
  QIoStat st;
  int status = path ? q_io_fs_stat(path, &st) : -1;
  if (status != 0) {
    trace("maGetFileSize() failed. status: 0x%x", (unsigned)status);
    return -1;
  }
  return (long)st.st_size;
}

// The target is cleared first and filled only after every check, so after a failure its p is null.
// Pass an empty or already freed MaFile, as a buffer it still held would be lost.
int maLoadMaFile(const char* path, MaFile* f) {
  if (!q_assert(f)) return -1;
  *f = MaFile{};
  int fd = path ? q_io_fs_open(path, Q_IO_O_RDONLY, 0) : -1;
  if (fd < 0) {
    trace("[MaApp] : file(%s) open Error", path ? path : "(null)");
    return -1;
  }
  trace("[MaApp] file(%s) opened.", path);
  long size = maGetFileSize(path);
  // An empty file is refused together with a failed stat, so malloc is never asked for zero bytes.
  if (size <= 0) {
    trace("[MaApp] : file size Error");
    q_io_fs_close(fd);
    return -1;
  }
  uint8_t* p = static_cast<uint8_t*>(std::malloc((size_t)size));
  if (!p) {
    trace("[MaApp] Memory Allocation Error!");
    q_io_fs_close(fd);
    return -1;
  }
  int got = q_io_fs_read(fd, p, (int)size);
  q_io_fs_close(fd);
  // A short read counts as a failure, because the size handed to the player must match the bytes
  // really loaded.
  if (got != (int)size) {
    trace("[MaApp] : file read Error");
    std::free(p);
    return -1;
  }
  uint32_t type = maGetSoundFileType(p, (size_t)size);
  if (type == MA_FILE_INVALID) {
    trace("[MaApp] : file type Error");
    std::free(p);
    return -1;
  }
  f->type = type;
  f->size = (uint32_t)size;
  // Ownership of the buffer passes to the caller here, who releases it with maFreeMaFile or free.
  f->p = p;
  return 0;
}

// An empty MaFile is reported as an error and not ignored, so callers that may hold one test p
// first.
void maFreeMaFile(MaFile* f) {
  if (!f || !f->p) {
    q_assert_text("pMaFile && pMaFile->p");
    vx::printf(!f ? "maFreeMaFile NULL\n\n\n" : "maFreeMaFile ->p NULL\n\n\n");
    return;
  }
  std::free(f->p);
  *f = MaFile{};
}

// ---------------------------------------------------------------- playing

int maPlayFile(const char* path, int volume, int mode) {
  MaFile f{};
  // freed on every way out, also when the task is stopped while it plays
  struct Owner {
    MaFile* f;
    ~Owner() {
      if (f->p) maFreeMaFile(f);
    }
  } owner{&f};
  if (maLoadMaFile(path, &f) != 0) {
    trace("[MaApp] : file(%s) open Error", path ? path : "(null)");
    return -1;
  }
  trace("[MaApp] : pointer=0x%x, file_type=%d, size=%d", (unsigned)(uintptr_t)f.p, (int)f.type, (int)f.size);
  // The player's repeat flag is the reverse of mode: mode 0 passes 1 and any other mode passes 0.
  New_Play_Music(f.p, f.size, volume, mode == 0 ? 1 : 0, PLAY_KIND_ALWAYS);
  // This also nulls f.p, so the owner's destructor finds nothing left and the buffer is not freed
  // twice.
  maFreeMaFile(&f);  // the player has its own copy
  return 0;
}

int maRingSndPlay(int ring, int volume, int mode) {
  trace("[MaApp] maRingPlay ringNum=%d, vol=%d, mode=%d", ring, volume, mode);
  char name[PM_FILENAME_BYTES];
  const char* file = pm_cnv_ring_filename(ring, name);
  if (!q_assert(file)) return -1;
  return maPlayFile(file, volume, mode);
}

int maAlarmSndPlay(int number, int volume, int mode) {
  trace("[MaApp] pm_util_alarm_play alarmNum=%d, vol=%d, mode=%d", number, volume, mode);
  char name[PM_FILENAME_BYTES];
  const char* file = pm_cnv_alarm_filename(number, name);
  if (!file) return -1;
  return maPlayFile(file, volume, mode);
}

int maKeyToneSndPlay(int number, int volume, int mode) {
  // A switched-off key tone answers 0 just like a played one, so the caller cannot tell them
  // apart.
  if (!get_system_keytone_enable()) {
    vx::printf("sys_keyton_enable is OFF!--maKeyToneSndPlay\n\n");
    return 0;
  }
  trace("[MaApp] pm_util_keytome_play alarmNum=%d, vol=%d, mode=%d", number, volume, mode);
  char name[PM_FILENAME_BYTES];
  // A preview reads its file from storage, so it works for a set that is not selected. Sets 0 and
  // 1 are heard through their "0" key sample.
  const char* file = number == 0   ? "/configs/sound_key/keytone1_0.mmf"
                     : number == 1 ? "/configs/sound_key/keytone2_0.mmf"
                                   : pm_cnv_keytone_filename(number, name);
  if (!file) return -1;
  return maPlayFile(file, volume, mode);
}

int maKeyTonePlay() {
  if (!get_system_keytone_enable()) {
    vx::printf("sys_keyton_enable is OFF!--maKeyTonePlay\n\n");
    return 0;
  }
  int volume;
  {
    // The permission and the volume are taken under one lock, so they belong to the same state.
    std::lock_guard<QKernelMutex> lk(g_mx);
    if (!g_state.enabled || g_ring.on) return 0;
    volume = g_state.volume;
  }
  play_held(g_ma_keytone_file, volume, PLAY_KIND_KEYTONE);
  return 0;
}

// Uses the caller's volume and ignores g_state.enabled; only the system switch and a sounding ring
// silence it.
int maKeySoundPlay(int volume) {
  if (!get_system_keytone_enable()) {
    vx::printf("sys_keyton_enable is OFF!--maKeysoundPlay\n\n");
    return 0;
  }
  if (ring_on_now()) return 0;
  play_held(g_ma_keytone_file, volume, PLAY_KIND_NO_RING);
  return 0;
}

int maStop() {
  Smaf_Release();
  return 0;
}

// ---------------------------------------------------------------- key tones

namespace {
void load_samples() {
  char name[PM_FILENAME_BYTES];
  // File set 1 is the piano and 2 the electronic one, while g_state.set counts the same two as 0
  // and 1.
  for (int set = 1; set <= 2; ++set) {
    MaFile* files = set == 1 ? g_ma_keytone_piano_file : g_ma_keytone_elec_file;
    for (int k = 0; k < kKeySamples; ++k) {
      if (kSampleNames[k]) snprintf(name, sizeof name, "/configs/sound_key/keytone%d_%s.mmf", set, kSampleNames[k]);
      else snprintf(name, sizeof name, "/configs/sound_key/1.mmf");
      MaFile f{};
      maLoadMaFile(name, &f);  // a missing sample stays silent
      // The slow file read is done before the lock is taken, and each sample is swapped in
      // separately, so a key pressed meanwhile finds either the old or the new buffer whole.
      std::lock_guard<QKernelMutex> lk(g_mx);
      if (files[k].p) std::free(files[k].p);
      files[k] = f;
    }
  }
}

// Loads the single key-tone file of `number` in place of the loaded one.
int load_keytone_file(int number) {
  char name[PM_FILENAME_BYTES];
  const char* file = pm_cnv_keytone_filename(number, name);
  MaFile f{};
  int rc = file ? maLoadMaFile(file, &f) : -1;
  if (rc == 0)
    trace("[MaApp] : pointer=0x%x, file_type=%d, size=%d", (unsigned)(uintptr_t)f.p, (int)f.type, (int)f.size);
  else
    trace("[MaApp] : file(%s) open Error", file ? file : "(none)");
  std::lock_guard<QKernelMutex> lk(g_mx);
  if (g_ma_keytone_file.p) std::free(g_ma_keytone_file.p);
  // Stored even when loading failed. f is then empty, so the new choice stays silent and does not
  // sound with the previous set's tone.
  g_ma_keytone_file = f;
  return rc;
}
}  // namespace

int ma_open() {
  if (XspyFind("MA") < 0) gg_spy_table_add_entry("MA", 6);
  bool first;
  {
    // The flag is claimed before loading, so two callers cannot both load the samples. A second
    // caller may therefore go on while the first is still reading them.
    std::lock_guard<QKernelMutex> lk(g_mx);
    first = !g_samples_loaded;
    g_samples_loaded = true;
  }
  if (first) load_samples();
  int number = (int)q_confs_get(Q_CONFS_KEY_SOUND);
  // The samples do not affect the result; only the configured key-tone file decides between 0 and
  // -1.
  return load_keytone_file(number) == 0 ? 0 : -1;
}

// Frees the single key-tone file only. The samples stay in memory, which matches g_samples_loaded
// staying true for the next ma_open. A second call does no harm.
void ma_close() {
  std::lock_guard<QKernelMutex> lk(g_mx);
  if (g_ma_keytone_file.p) std::free(g_ma_keytone_file.p);
  g_ma_keytone_file = MaFile{};
}

int maKeyToneSet(int number, int volume, int) {
  {
    std::lock_guard<QKernelMutex> lk(g_mx);
    g_state.volume = volume;
    g_state.set = number;
  }
  load_keytone_file(number);  // a failure is traced; the set stays chosen
  return 0;
}

void pm_keytone_disable() {
  bool changed;
  {
    std::lock_guard<QKernelMutex> lk(g_mx);
    // The device is asked only on a real change, and after the lock is released.
    changed = g_state.enabled != 0;
    g_state.enabled = 0;
  }
  if (changed) maKeyToneDisable();
}

void pm_keytone_enable() {
  bool changed;
  {
    std::lock_guard<QKernelMutex> lk(g_mx);
    changed = g_state.enabled != 1;
    g_state.enabled = 1;
  }
  if (changed) maKeyToneEnable();
}

// Only the low byte of the volume counts: 0x10F is stored as 15.
void pm_keytone_set(int set, int volume, int flag) { maKeyToneSet(set, volume & 0xFF, flag); }

void pm_keytone_play_start_numkey(int key) {
  int set, volume;
  bool allowed;
  {
    std::lock_guard<QKernelMutex> lk(g_mx);
    // Counted before the checks, so a key press that stays silent is recorded as well.
    ++g_state.played;
    g_state.last_digit = key;
    set = g_state.set;
    volume = g_state.volume;
    allowed = g_state.enabled && !g_ring.on;
  }
  // This call takes g_mx itself, so it stands outside the block above.
  if (!get_system_keytone_enable()) {
    vx::printf("sys_keyton_enable is OFF!-- pm_keytone_play_start_numkey\n\n");
    return;
  }
  if (!allowed) return;
  // Only sets 0 and 1 have a sample per key. Another set, or a key outside 0 to 12, falls through
  // to the general key tone.
  if ((set == 0 || set == 1) && key >= 0 && key < kKeySamples) {
    play_held(set == 0 ? g_ma_keytone_piano_file[key] : g_ma_keytone_elec_file[key], volume, PLAY_KIND_KEYTONE);
    return;
  }
  maKeyTonePlay();
}

void pm_keytone_play_start() {
  {
    std::lock_guard<QKernelMutex> lk(g_mx);
    ++g_state.played;
    g_state.last_digit = -1;
    if (!g_state.enabled || g_ring.on) return;
  }
  maKeyTonePlay();
}

void pm_keytone_volume(int volume) {
  {
    std::lock_guard<QKernelMutex> lk(g_mx);
    g_state.volume = volume;
  }
  maKeyToneVolumeSet(volume);
}

int getKeyToneVolume() {
  std::lock_guard<QKernelMutex> lk(g_mx);
  return g_state.volume;
}

int getKeyToneVolumelevel() {
  int v = getKeyToneVolume();
  // Searches the live table from below, so the lowest level wins if two entries are equal. With
  // the power-on values, 15 gives level 4, while 16 matches nothing and gives 2.
  for (int level = 0; level <= 8; ++level)
    if (cnv_vol8_table[level] == v) return level;
  return 2;
}

int pm_is_keytone_enable() { return maKeyToneStateGet(); }

void set_system_keytone_enable(int on) {
  std::lock_guard<QKernelMutex> lk(g_mx);
  g_sys_keytone_enable = on ? 1 : 0;
}

int get_system_keytone_enable() {
  std::lock_guard<QKernelMutex> lk(g_mx);
  return g_sys_keytone_enable;
}

PmKeytoneState pm_keytone_state() {
  std::lock_guard<QKernelMutex> lk(g_mx);
  return g_state;
}

int load_keytone_vol_data() {
  int fd = q_io_fs_fopen(kKeytoneVolFile, "r");
  if (fd <= 0) return kDefaultKeytoneVolume;
  // One zeroed byte more than is read, so strtol finds an end even in a full 32-byte read.
  char text[33] = {0};
  int n = q_io_fs_read(fd, text, 32);
  q_io_fs_close(fd);
  if (n <= 0) return kDefaultKeytoneVolume;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // Text after the number is ignored, so "12abc" gives 12. If strtol consumed nothing there was no
  // number, and the start value is used.
  return end == text ? kDefaultKeytoneVolume : (int)v;
}

// ---------------------------------------------------------------- rings and music

void pm_register_ring_player(const PmRingPlayer* player) {
  std::lock_guard<QKernelMutex> lk(g_mx);
  // Kept by value, so the caller's structure need not outlive the call. Null leaves both function
  // pointers empty, which pm_ring_on and pm_ring_off test for.
  g_player = player ? *player : PmRingPlayer{};
}

const PmRingPlayer* pm_file_ring_player() { return &kFileRingPlayer; }

void pm_ring_on(int ring) {
  std::unique_lock<QKernelMutex> lk(g_mx);
  if (g_ring.on && g_ring.id == ring) return;  // that ring sounds already
  // The player is copied and the ring state set under the lock, then the callbacks run without it.
  // The ring is thus visible to other tasks before its sound starts, and the playing code can read
  // the state without blocking on g_mx.
  PmRingPlayer p = g_player;
  bool replace = g_ring.on != 0;
  g_ring.on = 1;
  g_ring.id = ring;
  if (!p.play) ++g_ring.unplayed;
  lk.unlock();
  dbg_cmPrint(__FILE__, __LINE__, 3, "[PM] ring on %d", ring);
  // The old ring must be silenced before the new one starts. The file player's own stop does
  // nothing, so maStop does the work for it.
  if (replace) {
    if (p.stop) p.stop();
    maStop();
  }
  if (p.play) p.play(ring, (int)get_cm_phone_setup_ring_vol());
}

void pm_ring_off() {
  std::unique_lock<QKernelMutex> lk(g_mx);
  bool sounding = g_ring.on != 0;
  g_ring.on = 0;
  g_ring.id = 255;
  PmRingPlayer p = g_player;
  lk.unlock();
  dbg_cmPrint(__FILE__, __LINE__, 3, "[PM] ring off");
  // Without a sounding ring nothing is stopped, so a stray ring-off does not cut a preview or key
  // tone.
  if (!sounding) return;
  if (p.stop) p.stop();
  maStop();
}

PmRingState pm_ring_state() {
  std::lock_guard<QKernelMutex> lk(g_mx);
  return g_ring;
}

int pm_music_file_play(const char* path, int volume, int mode) {
  if (get_cm_is_upgrading() == 1 || ring_on_now()) return 0;
  return maPlayFile(path, volume, mode);
}

int pm_music_ring_play(int ring, int volume, int mode) {
  if (ring_on_now()) return 0;
  return maRingSndPlay(ring, volume, mode);
}

int pm_music_keytone_play(int number, int volume, int mode) {
  if (ring_on_now()) return 0;
  return maKeyToneSndPlay(number, volume, mode);
}

int pm_music_alarm_play(int number, int volume, int mode) {
  int ring = ring_on_now();
  // The flag read at the start is returned, so the answer fits the decision even if the ring ends
  // meanwhile.
  if (ring) return ring;
  return maAlarmSndPlay(number, volume, mode);
}

void pm_music_play_stop() {
  if (!ring_on_now()) maStop();
}

int pm_music_volume(int volume) { return maVolumeSet(volume); }

// ---------------------------------------------------------------- control requests

namespace {
// The requests of the sound-control device. None is opened on this board,
// so each answers -1 without touching descriptor 0 (which is the console's).
int ma_request(unsigned code, intptr_t argument) {
  if (fd_ma3 <= 0) return -1;
  return q_io_fs_ioctl(fd_ma3, (int)code, argument);
}
}  // namespace

int maReset() { return ma_request(0x20006D01, 0); }
int maVolumeSet(int volume) { return ma_request(0x20006D1E, volume); }
int maKeyToneVolumeSet(int volume) {
  {
    std::lock_guard<QKernelMutex> lk(g_mx);
    // Stored whatever the request answers, because key tones take their volume from g_state and
    // not from the device.
    g_state.volume = volume;
  }
  return ma_request(0x20006D33, volume);
}
int maKeyToneEnable() { return ma_request(0x20006D35, 0); }
int maKeyToneDisable() { return ma_request(0x20006D36, 0); }
int maKeyToneStateGet() { return ma_request(0x20006D37, 0); }

void maPrint(int kind, const char* format, ...) {
  // One buffer per thread keeps traces of different tasks from mixing. The body holds at most 1899
  // characters and the longest prefix adds 13, so the joined line fits.
  static thread_local char buffer[2048];
  char body[1900];
  va_list ap;
  va_start(ap, format);
  vsnprintf(body, sizeof body, format, ap);
  va_end(ap);
  const char* prefix = kind == 1      ? "MA_PRN_ERR, %s"
                       : kind == 2    ? "MA_PRN_API, %s"
                       : kind == 4    ? "MA_PRN_SMAF, %s"
                       : kind == 8    ? "MA_PRN_MMS, %s"
                       : kind == 0x10 ? "MA_PRN_LVL1, %s"
                       : kind == 0xFF ? "MA_PRN_ALL, %s"
                                      : "%s";
  snprintf(buffer, sizeof buffer, prefix, body);
  int key = XspyFind("MA");  // the key table starts afresh with the kernel
  if (key < 0) key = gg_spy_table_add_entry("MA", 6);
  Xspy(key, 1, "%s", buffer);
}

void pm_sound_start() {
  static const SmafSoundState kState = {keytone_flag, ring_flag};
  smaf_register_sound_state(&kState);
  // Registered before the files are loaded, so a ring that arrives during the slow load is played
  // and not just counted as unplayed.
  pm_register_ring_player(pm_file_ring_player());
  ma_open();
}
