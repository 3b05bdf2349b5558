// The synthesizer's sound middleware on the simulated target: the sound and
// phrase APIs over one sequencer, and the device driver layer that reaches
// the chip through the board port the firmware registered. Sequences are
// checked (synth_format.cpp) and timed by the chip's sequencer on the
// simulated clock; every playback is written to the play log tests read.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ma_sound.h"
#include "sim/sim.h"
#include "sim/synth.h"
#include "synth_impl.h"
#include "target/boot.h"
#include "target/shell.h"
#include "target/synth_chip.h"
#include "vx_io.h"

namespace sim {
namespace synth {
namespace {

// Past this many records the oldest one is dropped.
constexpr size_t kLogMax = 4096;
constexpr int kPhraseChannels = 4;

// There is one sequencer, so either the sound file or one phrase channel sounds at a time.
enum Owner { kNone, kSound, kPhrase };

// One loaded sequence and its playback. `plays` is the number of passes asked for, 0 to repeat
// until stopped; `passes` counts those finished.
struct Seq {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  SequenceInfo info;
  int plays = 0;
  int passes = 0;
  int log = -1;  // index in the play log while it sounds
};

// State of both APIs and the driver, guarded by mx. The lock is recursive so that a board port
// function may call back into this layer on the same thread.
struct Mw {
  std::recursive_mutex mx;
  MaBoardPort port{};
  bool have_port = false;
  // The selector written back to the status port at the end of an access.
  uint8_t resting = SYNTH_SEL_NONE;
  uint8_t int_enable = 0;
  int power_ups = 0;
  int level = 31;  // chip output level last set
  // sound API
  bool initialized = false;
  int func = 0;            // live function handle, 0 none
  int next_func = 1;
  int file_state = -1;     // -1 none, 1 loaded, 2 opened, 3 standing by, 5 started
  Seq file;
  MaSoundCallback cb = nullptr;
  int volume_byte = 100;
  // phrase API
  bool phrase_init = false;
  PhraseEventHandler phrase_handler = nullptr;
  int ch_state[kPhraseChannels] = {};  // 0 none, 2 data set, 3 playing
  Seq ch[kPhraseChannels];
  // the sequencer's owner
  Owner owner = kNone;
  // Means something only while owner is kPhrase.
  int owner_ch = 0;
  std::vector<PlayRecord> log;
};

// Declared ahead because on_chip_reset() needs M(), and M() registers on_chip_reset().
Mw& M();

// ---- the chip, through the board port ----
bool write_reg_locked(Mw& m, uint32_t addr, uint8_t value) {
  if (!m.have_port) return false;
  if (m.port.wait_immediate_fifo_empty() < 0) {
    m.port.write_status(m.resting);
    return false;
  }
  m.port.write_status(SYNTH_SEL_DIRECT_WRITE);
  // The address goes out in groups of seven bits, lowest first, with the top bit marking the last
  // group: 0x123 is sent as 0x23, 0x82, and 0x05 as 0x85. Three groups carry 21 bits; anything
  // above is cut off.
  uint8_t b[4];
  size_t n = 0;
  do {
    b[n] = (uint8_t)(addr & 0x7F);
    addr >>= 7;
    ++n;
  } while (addr && n < 3);
  b[n - 1] |= 0x80;
  for (size_t i = 0; i < n; ++i) m.port.write_data(b[i]);
  // Only seven bits of the value are sent, with the top bit set: 100 goes out as 0xE4.
  m.port.write_data((uint8_t)(0x80 | (value & 0x7F)));
  m.port.write_status(m.resting);
  return true;
}

// Writes the length of one pass in milliseconds as four groups of seven bits, lowest first, then
// starts the sequencer. 5000 ms becomes 8, 39, 0, 0, since 39 * 128 + 8 = 5000. The length has to
// be in place before the start. Four groups hold 28 bits, about 74 hours.
bool start_pass_locked(Mw& m, uint64_t ms) {
  for (int i = 0; i < 4; ++i)
    if (!write_reg_locked(m, SYNTH_REG_SEQ_LENGTH + i, (uint8_t)((ms >> (7 * i)) & 0x7F))) return false;
  return write_reg_locked(m, SYNTH_REG_SEQ_CONTROL, 1);
}

// Does nothing to the log when the sequence has no record, for instance after clear_play_log()
// during playback.
void close_log_locked(Mw& m, Seq& s, const char* why) {
  if (s.log >= 0 && s.log < (int)m.log.size()) {
    PlayRecord& r = m.log[s.log];
    r.stop_ms = now_ms();
    r.passes = s.passes;
    r.stop = why;
  }
  s.log = -1;
}

void open_log_locked(Mw& m, Seq& s, bool phrase) {
  // This shifts the other records down by one. No stored index goes wrong, because the callers
  // have already closed the previous owner's record.
  if (m.log.size() >= kLogMax) m.log.erase(m.log.begin());
  PlayRecord r;
  // An untitled sequence is named by type and size, such as "smaf:1234", so a record's title is
  // not empty; cmd_synthsim() relies on that to tell silence.
  r.title = !s.info.title.empty() ? s.info.title
                                  : std::string(s.info.type == 1 ? "smaf:" : "smf:") + std::to_string(s.length);
  r.type = s.info.type;
  r.size = s.length;
  r.duration_ms = s.info.duration_ms;
  r.plays = s.plays;
  // Read back from the chip at the start; later volume changes do not alter the record.
  int lv = chip_register(SYNTH_REG_MASTER_VOLUME);
  r.level = lv;
  r.volume_byte = phrase ? -1 : m.volume_byte;
  r.phrase = phrase;
  r.start_ms = now_ms();
  m.log.push_back(r);
  s.log = (int)m.log.size() - 1;
  s.passes = 0;
}

// Whatever owns the sequencer is let go of (its log closed with `why`).
void release_owner_locked(Mw& m, const char* why) {
  // Does not touch the chip: a caller that wants silence writes SYNTH_REG_SEQ_CONTROL first. A
  // sound's file_state stays at 5, and MaSound_Stop() then takes it back to 3; a phrase channel
  // returns to 2 here.
  if (m.owner == kSound) close_log_locked(m, m.file, why);
  if (m.owner == kPhrase) {
    close_log_locked(m, m.ch[m.owner_ch], why);
    if (m.ch_state[m.owner_ch] == 3) m.ch_state[m.owner_ch] = 2;
  }
  m.owner = kNone;
}

void on_chip_reset() {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  release_owner_locked(m, "reset");
}

// As at power-on; the board port stays registered (its code is the same).
void power_on_locked(Mw& m) {
  m.resting = SYNTH_SEL_NONE;
  m.int_enable = 0;
  m.power_ups = 0;
  m.level = 31;
  m.initialized = false;
  // next_func is left counting, so a handle from before the reset does not match the next one
  // created.
  m.func = 0;
  m.file_state = -1;
  m.file = Seq{};
  m.cb = nullptr;
  m.volume_byte = 100;
  m.phrase_init = false;
  m.phrase_handler = nullptr;
  for (int c = 0; c < kPhraseChannels; ++c) {
    m.ch_state[c] = 0;
    m.ch[c] = Seq{};
  }
  m.owner = kNone;
  m.log.clear();
}

// Built once and never deleted. The reset hook uses the captured pointer, which stays valid for as
// long as the program runs.
Mw& M() {
  static Mw* m = [] {
    auto* mm = new Mw;
    add_reset_hook([mm] {
      std::lock_guard<std::recursive_mutex> lk(mm->mx);
      power_on_locked(*mm);
    });
    set_chip_reset_listener(on_chip_reset);
    return mm;
  }();
  return *m;
}

bool sound_file_ok(Mw& m, int func, int file) { return m.func && func == m.func && file == 1 && m.file_state > 0; }

}  // namespace

std::vector<PlayRecord> play_log() {
  std::lock_guard<std::recursive_mutex> lk(M().mx);
  return M().log;
}

void clear_play_log() {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  m.log.clear();
  // A stale index would later point at a record opened for another playback.
  m.file.log = -1;
  for (Seq& s : m.ch) s.log = -1;  // what sounds on is no longer recorded
}

// Gives an empty record when nothing sounds, or when the log was cleared while something did.
PlayRecord now_playing() {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  int i = m.owner == kSound ? m.file.log : m.owner == kPhrase ? m.ch[m.owner_ch].log : -1;
  return i >= 0 && i < (int)m.log.size() ? m.log[i] : PlayRecord{};
}

int power_ups() {
  std::lock_guard<std::recursive_mutex> lk(M().mx);
  return M().power_ups;
}

// ---- the console command "synthsim", for a person at the telephone ----
namespace {

void print_record(const PlayRecord& r) {
  vx::printf("synthsim: %llu ms \"%s\" %s plays %d level %d", (unsigned long long)r.start_ms, r.title.c_str(),
             r.phrase ? "phrase" : "sound", r.plays, r.level);
  // close_log_locked() fills in the reason, so an empty one means the playback still goes on.
  if (r.stop.empty()) vx::printf(" sounding\n");
  else vx::printf(" %s at %llu ms after %d passes\n", r.stop.c_str(), (unsigned long long)r.stop_ms, r.passes);
}

int cmd_synthsim(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "log";
  if (argc <= 2 && what == "log") {
    // Works on a copy, so the lock is not held while the records are printed.
    std::vector<PlayRecord> log = play_log();
    for (const PlayRecord& r : log) print_record(r);
    vx::printf("synthsim: %u played\n", (unsigned)log.size());
    return 0;
  }
  if (argc == 2 && what == "now") {
    PlayRecord r = now_playing();
    if (r.title.empty()) vx::printf("synthsim: silent\n");
    else print_record(r);
    return 0;
  }
  if (argc == 2 && what == "clear") {
    clear_play_log();
    vx::printf("synthsim: the play log is empty\n");
    return 0;
  }
  vx::printf("usage: synthsim [log | now | clear]\n");
  return -1;
}

// Evaluated as the program starts, which adds the command without a call from elsewhere; the comma
// expression only gives the constant its value.
const bool g_console = (shell_add_command("synthsim", cmd_synthsim,
                                          "the synthesizer's play log: synthsim [log | now | clear]"),
                        true);

}  // namespace

}  // namespace synth
}  // namespace sim

using namespace sim;
using namespace sim::synth;

// ---------------------------------------------------------------- driver

void MaDevDrv_SetBoardPort(const MaBoardPort* port) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  // The five access functions are all required; `sleep` is optional and tested where it is used. A
  // null or incomplete port unregisters the current one.
  m.have_port = port && port->write_status && port->write_data && port->read_status && port->read_data &&
                port->wait_immediate_fifo_empty;
  m.port = m.have_port ? *port : MaBoardPort{};
}

// Mode 3 is counted and waits for the clock; other modes go straight to the control write. The
// count goes up before the chip has answered, so power_ups() includes attempts that then fail.
int MaDevDrv_PowerManagement(int mode) {
  Mw& m = M();
  MaBoardPort port;
  {
    std::lock_guard<std::recursive_mutex> lk(m.mx);
    if (!m.have_port) return -1;
    // Copied because another port could be registered while the lock is released for the sleep.
    port = m.port;
    if (mode == 3) ++m.power_ups;
  }
  if (mode == 3 && port.sleep) port.sleep(2);  // the clock settles (outside the lock: it sleeps)
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (port.wait_immediate_fifo_empty() < 0) return -1;
  port.write_status(SYNTH_SEL_CONTROL);
  port.write_data(0);
  port.write_status(m.resting);
  return 0;
}

// Command 4 sets the master volume, from 0 to 31. Other commands are accepted and do nothing.
int MaDevDrv_DeviceControl(int cmd, int p1, int, int) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (cmd != 4) return 0;
  if (p1 < 0 || p1 > 31) return -1;
  if (!write_reg_locked(m, SYNTH_REG_MASTER_VOLUME, (uint8_t)p1)) return -1;
  m.level = p1;
  return 0;
}

// Sends the bytes as they are: the caller has already encoded addresses and values the way
// write_reg_locked() does. The FIFO is waited for once, before the first byte.
int MaDevDrv_SendDirectPacket(const uint8_t* packet, size_t length) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (!packet || !length || !m.have_port) return -1;
  if (m.port.wait_immediate_fifo_empty() < 0) return -1;
  m.port.write_status(SYNTH_SEL_DIRECT_WRITE);
  for (size_t i = 0; i < length; ++i) m.port.write_data(packet[i]);
  m.port.write_status(m.resting);
  return 0;
}

uint8_t MaDevDrv_GetRestingStatus() {
  std::lock_guard<std::recursive_mutex> lk(M().mx);
  return M().resting;
}

// Only stored; the chip sees it when the next access ends.
void MaDevDrv_SetRestingStatus(uint8_t value) {
  std::lock_guard<std::recursive_mutex> lk(M().mx);
  M().resting = value;
}

int MaDevDrv_IntEnabled(int source) {
  std::lock_guard<std::recursive_mutex> lk(M().mx);
  // The range is checked first, so the shift stays within the eight bits. Starting a playback sets
  // the bit for the end of a sequence, and stopping does not clear it.
  return source >= 0 && source < 8 && (M().int_enable >> source) & 1;
}

// Runs when the chip has finished a pass, and either starts the next one or ends the playback.
// With plays = 3, passes 1 and 2 restart and report event 1; pass 3 reports event 2 and frees the
// sequencer. A restart that fails ends the playback as well.
void MaDevDrv_SourceHandler(int source) {
  if (source != SYNTH_INT_SEQ_END) return;
  Mw& m = M();
  MaSoundCallback cb = nullptr;
  PhraseEventHandler ph = nullptr;
  int event = 0;
  {
    std::lock_guard<std::recursive_mutex> lk(m.mx);
    // Remembered because m.owner is cleared below, before the callback is chosen.
    Owner who = m.owner;
    Seq* s = m.owner == kSound ? &m.file : m.owner == kPhrase ? &m.ch[m.owner_ch] : nullptr;
    // An end that arrives after a stop finds no owner and is ignored.
    if (!s) return;
    ++s->passes;
    if (s->log >= 0 && s->log < (int)m.log.size()) m.log[s->log].passes = s->passes;
    // A count of 0 repeats until something stops or replaces it.
    bool again = s->plays == 0 || s->passes < s->plays;
    if (again && start_pass_locked(m, s->info.duration_ms)) {
      event = 1;
    } else {
      event = 2;
      close_log_locked(m, *s, "end");
      if (m.owner == kSound) m.file_state = 3;
      if (m.owner == kPhrase) m.ch_state[m.owner_ch] = 2;
      m.owner = kNone;
    }
    if (who == kSound) cb = m.cb;
    else ph = m.phrase_handler;
  }
  // the callbacks run outside the lock (they may call back in)
  if (cb) cb(event == 1 ? 0x7E : 0x7F);
  if (ph) ph(event == 1 ? -1 : -2);
}

// ---------------------------------------------------------------- sound API

int MaSound_Initialize() {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  // Takes the sequencer from a phrase too, whereas Phrase_Initialize() leaves a playing sound
  // alone.
  if (m.owner != kNone) {
    write_reg_locked(m, SYNTH_REG_SEQ_CONTROL, 0);
    release_owner_locked(m, "replaced");
  }
  m.initialized = true;
  m.func = 0;
  m.file_state = -1;
  m.file = Seq{};
  m.cb = nullptr;
  m.volume_byte = 100;
  return 0;
}

int MaSound_DeviceControl(int, int, int, int) {
  std::lock_guard<std::recursive_mutex> lk(M().mx);
  return M().initialized ? 0 : -1;
}

int MaSound_Create(int) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  // One function may be live at a time; MaSound_Delete() makes room for another.
  if (!m.initialized || m.func) return -1;
  m.func = m.next_func++;
  // After 0x7FFF the handles start again at 1, so they stay positive and cannot be mistaken for 0,
  // none, or -1, failure.
  if (m.next_func > 0x7FFF) m.next_func = 1;
  return m.func;
}

// Loads into the single file slot, which must be empty. The sequence is checked before any state
// changes, so a refused one leaves the slot as it was. From here the file moves through Open (2),
// Standby (3) and Start (5), and back through Stop (3), Close (1) and Unload (-1).
int MaSound_Load(int func, const uint8_t* data, uint32_t length, int, MaSoundCallback cb, void*) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (!m.func || func != m.func || m.file_state > 0 || !data) return -1;
  SequenceInfo info = check_sequence(data, length);
  if (!info.type) return -1;
  m.file = Seq{};
  m.file.data = data;
  m.file.length = length;
  m.file.info = info;
  m.cb = cb;
  m.file_state = 1;
  return 1;
}

int MaSound_Open(int func, int file, int, void*) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (!sound_file_ok(m, func, file) || m.file_state != 1) return -1;
  m.file_state = 2;
  return 0;
}

int MaSound_Control(int func, int file, int cmd, void* param, void*) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  // The state query comes before the file check so that it also works with nothing loaded, when it
  // returns 0.
  if (cmd == 6) {
    if (!m.func || func != m.func) return -1;
    return m.file_state > 0 ? m.file_state : 0;
  }
  if (!sound_file_ok(m, func, file)) return -1;
  if (cmd == 0) {
    if (!param) return -1;
    // Keeps seven bits, as the register write does: 0xE4 is taken as 100.
    m.volume_byte = *(const uint8_t*)param & 0x7F;
    return write_reg_locked(m, SYNTH_REG_SEQ_VOLUME, (uint8_t)m.volume_byte) ? 0 : -1;
  }
  return 0;
}

int MaSound_Standby(int func, int file, void*) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (!sound_file_ok(m, func, file) || m.file_state != 2) return -1;
  // Standing by needs a registered port and a chip that answers; nothing is sent to it yet.
  if (!m.have_port || m.port.wait_immediate_fifo_empty() < 0) return -1;
  m.file_state = 3;
  return 0;
}

// Takes the sequencer from whatever holds it. That release comes first, so if the chip then
// refuses the start, the earlier playback has already been let go and this file stays at standby.
int MaSound_Start(int func, int file, int plays, void*) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (!sound_file_ok(m, func, file) || m.file_state != 3 || plays < 0) return -1;
  if (m.owner != kNone) release_owner_locked(m, "replaced");
  m.file.plays = plays;
  // Set before the pass starts, so its end finds the source enabled.
  m.int_enable |= 1u << SYNTH_INT_SEQ_END;
  if (!start_pass_locked(m, m.file.info.duration_ms)) return -1;
  m.file_state = 5;
  m.owner = kSound;
  open_log_locked(m, m.file, false);
  return 0;
}

int MaSound_Stop(int func, int file, void*) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (!sound_file_ok(m, func, file) || m.file_state < 3) return -1;
  // When a phrase has taken over the sequencer, only the file's state moves and the phrase plays
  // on.
  if (m.owner == kSound) {
    write_reg_locked(m, SYNTH_REG_SEQ_CONTROL, 0);
    release_owner_locked(m, "stop");
  }
  m.file_state = 3;
  return 0;
}

int MaSound_Close(int func, int file, void*) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  // A started file must be stopped before it can be closed.
  if (!sound_file_ok(m, func, file) || m.file_state < 2 || m.file_state > 3) return -1;
  m.file_state = 1;
  return 0;
}

int MaSound_Unload(int func, int file, void*) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (!sound_file_ok(m, func, file) || m.file_state != 1) return -1;
  m.file_state = -1;
  m.file = Seq{};
  m.cb = nullptr;
  return 0;
}

int MaSound_Delete(int func) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  // Refused while a file is loaded, so a live file always has its function.
  if (!m.func || func != m.func || m.file_state > 0) return -1;
  m.func = 0;
  return 0;
}

// ---------------------------------------------------------------- phrase API

int Phrase_Initialize() {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (m.owner == kPhrase) {
    write_reg_locked(m, SYNTH_REG_SEQ_CONTROL, 0);
    release_owner_locked(m, "replaced");
  }
  m.phrase_init = true;
  for (int c = 0; c < kPhraseChannels; ++c) {
    m.ch_state[c] = 0;
    m.ch[c] = Seq{};
  }
  return 0;
}

int Phrase_SetEvHandler(PhraseEventHandler handler) {
  std::lock_guard<std::recursive_mutex> lk(M().mx);
  if (!M().phrase_init) return -1;
  M().phrase_handler = handler;
  return 0;
}

int Phrase_SetData(int ch, const uint8_t* data, uint32_t length, int) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  // The channel must be empty: Phrase_RemoveData() comes before new data is set.
  if (!m.phrase_init || ch < 0 || ch >= kPhraseChannels || m.ch_state[ch] || !data) return -1;
  SequenceInfo info = check_sequence(data, length);
  if (!info.type) return -1;
  m.ch[ch] = Seq{};
  m.ch[ch].data = data;
  m.ch[ch].length = length;
  m.ch[ch].info = info;
  m.ch_state[ch] = 2;
  return 0;
}

// Needs a channel with data that is not playing; `loops` counts passes, with 0 for endless. Since
// there is one sequencer, starting a channel ends a sound or another channel, so at most one
// channel is in state 3.
int Phrase_Play(int ch, int loops) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (!m.phrase_init || ch < 0 || ch >= kPhraseChannels || m.ch_state[ch] != 2 || loops < 0) return -1;
  if (m.owner != kNone) release_owner_locked(m, "replaced");
  m.ch[ch].plays = loops;
  m.int_enable |= 1u << SYNTH_INT_SEQ_END;
  if (!start_pass_locked(m, m.ch[ch].info.duration_ms)) return -1;
  m.ch_state[ch] = 3;
  m.owner = kPhrase;
  m.owner_ch = ch;
  open_log_locked(m, m.ch[ch], true);
  return 0;
}

int Phrase_Stop(int ch) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  // Stopping a channel that has data but is not playing succeeds and changes nothing.
  if (!m.phrase_init || ch < 0 || ch >= kPhraseChannels || m.ch_state[ch] < 2) return -1;
  if (m.owner == kPhrase && m.owner_ch == ch) {
    write_reg_locked(m, SYNTH_REG_SEQ_CONTROL, 0);
    release_owner_locked(m, "stop");
  }
  m.ch_state[ch] = 2;
  return 0;
}

int Phrase_RemoveData(int ch) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  // A playing channel is refused and must be stopped first.
  if (!m.phrase_init || ch < 0 || ch >= kPhraseChannels || m.ch_state[ch] != 2) return -1;
  m.ch_state[ch] = 0;
  m.ch[ch] = Seq{};
  return 0;
}

int Phrase_Terminate() {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (!m.phrase_init) return -1;
  for (int c = 0; c < kPhraseChannels; ++c)
    if (m.ch_state[c]) return -1;
  m.phrase_init = false;
  m.phrase_handler = nullptr;
  return 0;
}

int Phrase_GetStatus(int ch) {
  Mw& m = M();
  std::lock_guard<std::recursive_mutex> lk(m.mx);
  if (!m.phrase_init) return 0;
  if (ch < 0 || ch >= kPhraseChannels) return -1;
  // An empty channel is reported as 1, since 0 already means that the API is not initialized.
  return m.ch_state[ch] ? m.ch_state[ch] : 1;
}
