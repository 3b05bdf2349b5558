// The simulated voice DSP behind the HPI window (see sim/dsp_model.h): its
// memory, the control and codec registers, the boot handshake, the FIFO
// descriptor it publishes, the control frames it takes and sends, the state
// of its voice channels and the faults a test asks for. Everything runs in
// the caller's bus access, under the model's own lock, so a test on the
// manual clock sees each answer as soon as the host's write returns.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "dsp_model_impl.h"
#include "sim/board.h"
#include "target/dsp_hpi.h"
#include "sim/dsp_model.h"
#include "sim/sim.h"
#include "target/shell.h"
#include "vx_io.h"

namespace sim {
namespace {

// ---- the DSP's side of the boot mailbox (word addresses) ----
constexpr uint32_t kBootVectorWord = 0x100 / 2;
// Byte addresses are halved to index the memory, which is kept in 16-bit words: the record starts
// at word 0x87F9. Clock and status are words 0x87FE and 0x87FF, so one 32-bit bus access covers
// both, with the status in its low half.
constexpr uint32_t kBootRecordWord = 0x10FF2 / 2;  // SA high, SA low, options, version
constexpr uint32_t kClockWord = 0x10FFC / 2;
constexpr uint32_t kStatusWord = 0x10FFE / 2;
constexpr uint16_t kStatusReady = 5;
constexpr uint16_t kStartBranch0 = 0x6A00;
constexpr uint16_t kStartBranch1 = 0x1400;

// ---- the descriptor's layout (word offsets from its start) ----
constexpr uint16_t kHeadWords = 7;
// Head and four records take 7 + 4 * 6 = 31 words, which just fits below the index table at 0x20.
// A fifth record would run into it.
constexpr uint16_t kRecordWords = 6;
constexpr uint16_t kIndexTableOffset = 0x20;
constexpr uint16_t kClassNormal = 0x0002;
constexpr uint16_t kClassVoice = 0x8000;
struct FifoPlan { uint16_t type, cls, offset, size; };
// DSP-to-host normal and voice, then host-to-DSP normal and voice
constexpr FifoPlan kPlan[4] = {
    {0, kClassNormal, 0x0040, kDspD2hNormalWords},
    {1, kClassVoice, 0x0300, kDspD2hVoiceWords},
    {0, kClassNormal, 0x0800, kDspH2dNormalWords},
    {1, kClassVoice, 0x0C00, kDspH2dVoiceWords},
};
// A FIFO's number is its position in kPlan, and also selects its descriptor record and its pair of
// indexes, so the order of the plan must match these constants.
constexpr int kD2hNormal = 0, kH2dNormal = 2, kH2dVoice = 3;

// ---- message ids the model acts on ----
enum : uint16_t {
  // Id 80 has a meaning in both directions: the host's hardware configuration and the DSP's ready
  // answer. The direction tells them apart.
  kIdIdle = 5, kIdStatusRequest = 8, kIdHwConfig = 80, kIdGetGains = 87, kIdAgcStat = 1052,
  kIdDtmf = 2048, kIdVoice = 2050, kIdOpen = 2051, kIdClose = 2052, kIdCommit = 2053,
  kIdStatsReq = 2067,
  kIdReady = 80, kIdRestart = 100, kIdStatusResponse = 101, kIdError = 105, kIdAlarm = 97,
};
// dsp_channel_state hands these numbers to the tests as plain integers, so their values matter
// outside this enum.
enum { kClosed = 0, kIdle = 1, kDtmfState = 2, kVoiceState = 3 };
constexpr int kChannels = 8;

// Everything here is guarded by mx. Functions ending in _locked expect the caller to hold it, and
// since the mutex is not recursive they must not call the public functions, which take it
// themselves.
struct Model {
  std::mutex mx;
  std::vector<uint16_t> mem = std::vector<uint16_t>(DSP_MEMORY_BYTES / 2, 0);
  std::vector<uint16_t> at_start;   // memory when the host started the program
  uint32_t ctrl = 0;
  bool in_reset = false;
  DspState state = DspState::Halted;
  std::map<uint32_t, uint32_t> regs, reg_writes;
  // Counts 16-bit words written outside the boot mailbox before the boot; writing the same address
  // twice counts twice. Zero at the start means there is no program to boot.
  uint32_t downloaded = 0;
  int boots = 0, pulses = 0;
  bool status_seen_ready = false;   // the host has not yet taken the descriptor
  bool restarted = false;           // the restart indication went out
  uint64_t accesses = 0;
  // Finished frames that have not yet found room in the DSP-to-host FIFO, oldest first.
  std::deque<std::vector<uint16_t>> outq;
  std::vector<DspFrame> log;
  int channel[kChannels] = {};
  // faults and settings
  bool stop = false, stop_persistent = false, never_boot = false, never_ready = false;
  // The options and version the boot record shows once the boot counter has reached rec_from_boot;
  // earlier boots show 0 and 0x100.
  uint16_t rec_options = 0, rec_version = 0x100;
  int rec_from_boot = 0;
  std::vector<uint16_t> caps;
  Model() { caps = dsp_default_capabilities(); }
};

Model& M();

// ------------------------------------------------------------ helpers

uint32_t index_in_word(int fifo) {
  // Counting words from the table's start, FIFO 0 has its "in" at 2 and its "out" at 4, FIFO 1 at
  // 6 and 8, and so on in steps of four.
  uint32_t t = (kDspDescriptorWord + kIndexTableOffset) * 2;
  return (t + 8 * fifo + 4) / 2;
}
uint32_t index_out_word(int fifo) {
  uint32_t t = (kDspDescriptorWord + kIndexTableOffset) * 2;
  return (t + 8 * fifo + 8) / 2;
}
uint32_t buffer_word(int fifo) { return kDspDescriptorWord + kPlan[fifo].offset; }

// Writes to the start branch, the boot record, the clock and the status belong to the handshake,
// so they are kept out of the count of downloaded words.
bool in_mailbox(uint32_t w) {
  return (w >= kBootVectorWord && w < kBootVectorWord + 6) || (w >= kBootRecordWord && w <= kStatusWord);
}

// The error number a refused message is answered with depends on the state the channel is in, not
// on the message.
int state_error(int st) {
  switch (st) {
    case kClosed: return 2;
    case kIdle: return 3;
    case kVoiceState: return 4;
    default: return 5;
  }
}

// The low 11 bits hold the channel plus one, with 0 for the system channel 255: channel 0 becomes
// 0x0801 and the system channel 0x0800.
uint16_t channel_word(int tcid) { return uint16_t((1u << 11) | (tcid == 255 ? 0 : (tcid + 1) & 0x7FF)); }

void log_frame(Model& m, bool to_dsp, const std::vector<uint16_t>& f) {
  if (f.size() < 4) return;
  DspFrame d;
  d.at = now_ns();
  d.to_dsp = to_dsp;
  d.length = f[0];
  d.channel_word = f[1];
  d.id = f[2];
  int field = f[1] & 0x7FF;
  d.tcid = field == 0 ? 255 : field - 1;
  // The length is in bytes and is rounded up to words, so 9 bytes make 5 words. The second bound
  // in the loop keeps a length larger than the frame from reading past its end, and a padding word
  // beyond the length stays out of the payload.
  size_t words = (f[0] + 1u) / 2;
  for (size_t i = 4; i < words && i < f.size(); ++i) d.payload.push_back(f[i]);
  m.log.push_back(std::move(d));
  // Bounds the memory of a long run: the entry after the 20000th drops the oldest 10000, so a
  // reader of the log may miss the beginning.
  if (m.log.size() > 20000) m.log.erase(m.log.begin(), m.log.begin() + 10000);
}

// The length field counts the four header words and the payload but not the padding: three payload
// words give a length of 14 bytes and a frame of 8 words.
std::vector<uint16_t> make_frame(int tcid, uint16_t id, const std::vector<uint16_t>& payload) {
  std::vector<uint16_t> f = {uint16_t(8 + 2 * payload.size()), channel_word(tcid), id, 0};
  f.insert(f.end(), payload.begin(), payload.end());
  if (f.size() % 2) f.push_back(0);  // frames start on even words
  return f;
}

// Writes queued frames into the DSP-to-host normal FIFO while they fit.
void flush_locked(Model& m) {
  // Before the boot no FIFO has been published, so frames stay queued until a later send or a move
  // of the host's "out" index brings control here again.
  if (m.state != DspState::Booted && m.state != DspState::Ready) return;
  const uint16_t size = kPlan[kD2hNormal].size;
  uint32_t buf = buffer_word(kD2hNormal);
  while (!m.outq.empty()) {
    uint16_t in = m.mem[index_in_word(kD2hNormal)], out = m.mem[index_out_word(kD2hNormal)];
    if (in >= size || out >= size) return;  // the host wrote nonsense: hold the frames
    // Adding the size first keeps the difference from going negative: with size 100, in 10 and out
    // 90, 20 words are used.
    uint32_t used = (in + size - out) % size;
    const std::vector<uint16_t>& f = m.outq.front();
    // At least one word stays free, because equal indexes mean an empty FIFO and a completely full
    // one would look the same. A frame goes in whole or waits, and those behind it wait too, which
    // keeps the order.
    if (used + f.size() >= size) return;
    for (uint16_t w : f) {
      m.mem[buf + in] = w;
      in = uint16_t((in + 1) % size);
    }
    // The index moves once per frame, after the words are in place, so it does not point into the
    // middle of one.
    m.mem[index_in_word(kD2hNormal)] = in;
    m.outq.pop_front();
  }
}

// The frame is logged when it is sent, not when it reaches the FIFO, so the log can show a frame
// the host cannot read yet.
void send_locked(Model& m, int tcid, uint16_t id, const std::vector<uint16_t>& payload) {
  std::vector<uint16_t> f = make_frame(tcid, id, payload);
  log_frame(m, false, f);
  m.outq.push_back(std::move(f));
  flush_locked(m);
}

void error_locked(Model& m, int tcid, uint16_t cause, uint16_t errnum) {
  send_locked(m, tcid, kIdError, {cause, errnum});
}

// Statistics answers, by the kinds of a request, at the sizes the host reads.
void answer_stats_locked(Model& m, int tcid, uint16_t kinds2, uint16_t kinds, bool reset) {
  // kinds2 is compared as a whole, while kinds is a bit mask that can ask for several answers at
  // once. A request with kinds 3 gets message 66 with 23 words and then 67 with 52.
  if (kinds2 == 4) send_locked(m, tcid, 1033, std::vector<uint16_t>(26, 0));
  static const struct { uint16_t bit, id, words; } kAnswers[] = {
      {1, 66, 23}, {2, 67, 52}, {8, 68, 6}, {16, 75, 53}, {4096, 129, 40},
  };
  for (auto& a : kAnswers) {
    if (!(kinds & a.bit)) continue;
    std::vector<uint16_t> words(a.words, 0);
    // These two answers are handed to the voice path to fill in; the others go out as zeros.
    if (a.id == 66) dsp_voice_fill_errors(tcid, words, reset);
    if (a.id == 67) dsp_voice_fill_rxtx(tcid, words, reset);
    send_locked(m, tcid, a.id, words);
  }
}

// Expects at least the four header words; consume_locked sees to that by refusing lengths below 8
// bytes.
void handle_frame_locked(Model& m, const std::vector<uint16_t>& f) {
  log_frame(m, true, f);
  int field = f[1] & 0x7FF;
  int tcid = field == 0 ? 255 : field - 1;
  uint16_t id = f[2];
  // A payload word the frame does not have reads as 0, so a short request is still answered.
  auto word = [&](size_t i) -> uint16_t { return 4 + i < f.size() ? f[4 + i] : 0; };
  if (id == kIdHwConfig && tcid == 255) {
    // With never_ready set the configuration goes unanswered and the state does not advance, so
    // the host's wait for the ready message runs out.
    if (!m.never_ready) {
      send_locked(m, 255, kIdReady, {});
      m.state = DspState::Ready;
    }
    return;
  }
  if (id == kIdStatusRequest) {
    send_locked(m, tcid, kIdStatusResponse, std::vector<uint16_t>(4, 0));
    return;
  }
  if (tcid == 255) return;  // other system messages are only logged
  // kChannels protects the channel array, while capability word 12 is the number the DSP claims to
  // have. With the default of 2, a message for channel 2 gets error 10.
  if (tcid >= kChannels || tcid >= m.caps[12]) {
    error_locked(m, tcid, 0, 10);
    return;
  }
  // A reference, so the assignments in the switch change the model. Both lambdas read it when they
  // are called: refuse sees the state before any change, changed the state after it.
  int& st = m.channel[tcid];
  auto refuse = [&] { error_locked(m, tcid, 0, (uint16_t)state_error(st)); };
  std::vector<uint16_t> payload;
  for (size_t i = 4; i < (f[0] + 1u) / 2 && i < f.size(); ++i) payload.push_back(f[i]);
  // Called after accepted and refused state messages alike, so the voice path gets the resulting
  // state either way.
  auto changed = [&] { dsp_voice_on_frame(tcid, id, payload, st); };
  // A channel opens into idle and can close only from there, while voice and digit states may
  // change into each other directly. Closing a channel in the voice state is refused with error 4
  // and leaves it there.
  switch (id) {
    case kIdOpen: if (st == kClosed) st = kIdle; else refuse(); changed(); return;
    case kIdClose: if (st == kIdle) st = kClosed; else refuse(); changed(); return;
    case kIdIdle: if (st == kVoiceState || st == kDtmfState) st = kIdle; else refuse(); changed(); return;
    case kIdVoice: if (st == kIdle || st == kDtmfState) st = kVoiceState; else refuse(); changed(); return;
    case kIdDtmf: if (st == kIdle || st == kVoiceState) st = kDtmfState; else refuse(); changed(); return;
    default: break;
  }
  // Apart from opening, a closed channel takes nothing: other messages get error 2 and do not
  // reach the voice path.
  if (st == kClosed) {
    refuse();
    return;
  }
  changed();
  switch (id) {
    case kIdStatsReq: answer_stats_locked(m, tcid, word(0), word(1), word(2) != 0); break;
    case kIdGetGains: send_locked(m, tcid, kIdGetGains, {0x1FF, 0, 0, 30, 0, 0, 0, 0, 0, 0}); break;
    case kIdAgcStat: send_locked(m, tcid, kIdAgcStat, {1, 1, 0x7EF4, 20}); break;
    default: break;  // recorded in the log
  }
}

// Takes everything between a host-to-DSP FIFO's out and in.
void consume_locked(Model& m, int fifo) {
  // The words stay in the FIFO with "out" unmoved, so the host sees it fill up.
  // dsp_set_stop_consuming takes them when the stop ends.
  if (m.stop) return;
  const uint16_t size = kPlan[fifo].size;
  uint16_t in = m.mem[index_in_word(fifo)], out = m.mem[index_out_word(fifo)];
  if (in == out || in >= size || out >= size) return;
  std::vector<uint16_t> words;
  uint32_t buf = buffer_word(fifo);
  for (uint16_t i = out; i != in; i = uint16_t((i + 1) % size)) words.push_back(m.mem[buf + i]);
  // The whole batch is released before it is handled, so the host has its room back even if a
  // message in it turns out to be invalid.
  m.mem[index_out_word(fifo)] = in;
  if (fifo != kH2dNormal) {  // voice records are the voice path's
    dsp_voice_take(words);
    return;
  }
  size_t p = 0;
  while (p + 4 <= words.size()) {
    uint16_t len = words[p];
    // The length is rounded up from bytes to words. It must cover the four header words and end
    // within the batch.
    size_t n = (len + 1u) / 2;
    if (len < 8 || p + n > words.size()) {
      // Without a valid length the start of the next message is unknown, so the rest of the batch
      // is dropped. The error goes to the system channel.
      error_locked(m, 255, 0, 1);  // an invalid signalling message
      return;
    }
    handle_frame_locked(m, std::vector<uint16_t>(words.begin() + (long)p, words.begin() + (long)(p + n)));
    // Messages start on even words: one of 7 words is followed by a padding word and the next
    // starts 8 further on, while one of 6 needs no padding.
    p += (n + 1) & ~size_t(1);
  }
}

// Fills in the descriptor and the empty indexes first, then the boot record that points to it, and
// sets the status last, as the sign that the rest is there.
void publish_descriptor_locked(Model& m) {
  std::vector<uint16_t>& mem = m.mem;
  uint32_t sa = kDspDescriptorWord;
  uint16_t fifos = 4;
  mem[sa + 0] = uint16_t(kHeadWords + kRecordWords * fifos);  // hpi_size
  mem[sa + 1] = 0x100;                                        // version_id
  mem[sa + 2] = 2;                                            // DSP-to-host FIFOs
  mem[sa + 3] = 2;                                            // host-to-DSP FIFOs
  mem[sa + 4] = 0;
  mem[sa + 5] = kIndexTableOffset;
  mem[sa + 6] = 0x0002;                                       // alignment
  for (int i = 0; i < fifos; ++i) {
    uint32_t r = sa + kHeadWords + kRecordWords * i;
    mem[r + 0] = kPlan[i].type;
    mem[r + 1] = kPlan[i].cls;
    mem[r + 2] = 0;
    mem[r + 3] = kPlan[i].offset;
    mem[r + 4] = kPlan[i].size;
    mem[r + 5] = 0;
    mem[index_in_word(i)] = 0;
    mem[index_out_word(i)] = 0;
  }
  // The boot counter goes up after this function, so here it holds the number of earlier boots.
  bool faulty = m.boots >= m.rec_from_boot;
  mem[kBootRecordWord + 0] = uint16_t(sa >> 16);
  mem[kBootRecordWord + 1] = uint16_t(sa & 0xFFFF);
  mem[kBootRecordWord + 2] = faulty ? m.rec_options : 0;
  mem[kBootRecordWord + 3] = faulty ? m.rec_version : 0x100;
  mem[kStatusWord] = kStatusReady;
}

// The host let the DSP run: with the start branch in place the program starts.
void on_run_locked(Model& m) {
  // Setting the run bit while the reset line is held starts nothing, and releasing the line does
  // not make up for it: the bit has to go from 0 to 1 again.
  if (m.in_reset) return;
  if (m.mem[kBootVectorWord] != kStartBranch0 || m.mem[kBootVectorWord + 1] != kStartBranch1) return;
  // A DSP that has booted does not boot a second time until the reset line has been pulsed.
  if (m.state == DspState::Booted || m.state == DspState::Ready) return;
  // Copied before the descriptor is published, so that dsp_compare_download sees what the host
  // loaded and not what the DSP wrote over it.
  m.at_start = m.mem;
  m.state = DspState::Running;
  // The state stays Running and the status word is left alone, so a host polling for the ready
  // status does not see it.
  if (m.never_boot || m.downloaded == 0) return;  // no program, or one that hangs
  publish_descriptor_locked(m);
  m.state = DspState::Booted;
  m.status_seen_ready = true;
  m.restarted = false;
  ++m.boots;
}

// Called once for each half of a bus write. Before the boot it counts the download; afterwards a
// write to the status or to an index works as the signal that drives the model.
void after_write_locked(Model& m, uint32_t w) {
  if (m.state != DspState::Booted && m.state != DspState::Ready) {
    if (!m.in_reset && !in_mailbox(w)) m.downloaded += 1;  // the program, loaded while held
    return;
  }
  if (w == kStatusWord && m.status_seen_ready && m.mem[kStatusWord] == 0) {
    // the host took the descriptor and cleared the indexes
    m.status_seen_ready = false;
    // The restart indication carries the capabilities and goes out once per boot. It enters the
    // FIFO at once, so the host must clear the indexes before the status: clearing them afterwards
    // would discard it.
    if (!m.restarted) {
      m.restarted = true;
      send_locked(m, 255, kIdRestart, m.caps);
    }
    return;
  }
  // A new "in" index from the host means there are messages or voice to take, and a new "out"
  // index means there is room for waiting frames.
  if (w == index_in_word(kH2dNormal)) consume_locked(m, kH2dNormal);
  else if (w == index_in_word(kH2dVoice)) consume_locked(m, kH2dVoice);
  else if (w == index_out_word(kD2hNormal)) flush_locked(m);
}

// ------------------------------------------------------------ bus side

bool window_word(uint32_t addr, bool write, uint32_t& word) {
  uint32_t a;
  // The low window serves both directions. Memory above it has one window for reading and another
  // for writing, so a high address is valid in one direction only.
  if (addr >= HPI_LOW_BASE && addr <= HPI_LOW_BASE + HPI_LOW_LIMIT) a = addr - HPI_LOW_BASE;
  else if (!write && addr >= HPI_HIGH_READ_BASE + HPI_LOW_LIMIT + 1 && addr < HPI_HIGH_READ_BASE + DSP_MEMORY_BYTES)
    a = addr - HPI_HIGH_READ_BASE;
  else if (write && addr >= HPI_HIGH_WRITE_BASE + HPI_LOW_LIMIT + 1 && addr < HPI_HIGH_WRITE_BASE + DSP_MEMORY_BYTES)
    a = addr - HPI_HIGH_WRITE_BASE;
  else return false;
  // Accesses are aligned down to 32 bits and the byte offset is halved: offset 6 becomes 4 and
  // gives word 2, so the access covers words 2 and 3.
  word = (a & ~3u) / 2;
  return true;
}

// The packets the microphone has made by now go into the DSP-to-host voice
// FIFO when the host looks at its "in" index.
void produce_voice_locked(Model& m) {
  // Voice needs the ready state, not just a boot, and the stop fault holds it back as it does the
  // host's messages.
  if (m.state != DspState::Ready || m.stop) return;
  constexpr int kD2hVoice = 1;
  const uint16_t size = kPlan[kD2hVoice].size;
  uint32_t buf = buffer_word(kD2hVoice);
  dsp_voice_due(now_ns(), [&](const std::vector<uint16_t>& record) {
    uint16_t in = m.mem[index_in_word(kD2hVoice)], out = m.mem[index_out_word(kD2hVoice)];
    if (in >= size || out >= size) return false;
    // A record goes in whole or not at all, again leaving a word free so that full and empty
    // differ. The false result reports that it was not taken.
    if ((in + size - out) % size + record.size() >= size) return false;
    for (uint16_t w : record) {
      m.mem[buf + in] = w;
      in = uint16_t((in + 1) % size);
    }
    m.mem[index_in_word(kD2hVoice)] = in;
    return true;
  });
}

uint32_t hpi_read(uint32_t addr) {
  Model& m = M();
  std::lock_guard<std::mutex> lk(m.mx);
  // Counts accesses to unusable addresses too, since it comes before the window check.
  ++m.accesses;
  uint32_t w;
  if (!window_word(addr, false, w)) return 0xFFFFFFFFu;  // a write-only window reads as nothing
  // The index may be in either half of the 32-bit access. New packets are put in before the value
  // is read, so the host sees them in this very read and no thread or timer is needed.
  if (w == index_in_word(1) || w + 1 == index_in_word(1)) produce_voice_locked(m);
  // The word at the lower address is the upper half, matching the split in hpi_write.
  return (uint32_t(m.mem[w]) << 16) | m.mem[w + 1];
}

void hpi_write(uint32_t addr, uint32_t value) {
  Model& m = M();
  std::lock_guard<std::mutex> lk(m.mx);
  ++m.accesses;
  uint32_t w;
  if (!window_word(addr, true, w)) return;
  uint16_t hi = uint16_t(value >> 16), lo = uint16_t(value);
  // Both halves are stored before either is acted on, so the reaction sees the complete write.
  m.mem[w] = hi;
  m.mem[w + 1] = lo;
  after_write_locked(m, w);
  after_write_locked(m, w + 1);
}

uint32_t reg_read(uint32_t addr) {
  Model& m = M();
  std::lock_guard<std::mutex> lk(m.mx);
  if (addr == DSP_CTRL_REG) return m.ctrl;
  auto it = m.regs.find(addr);
  return it == m.regs.end() ? 0 : it->second;
}

void reg_write(uint32_t addr, uint32_t value) {
  Model& m = M();
  std::lock_guard<std::mutex> lk(m.mx);
  m.regs[addr] = value;
  // Counts writes, not changes: writing the same value again adds one.
  ++m.reg_writes[addr];
  if (addr != DSP_CTRL_REG) return;
  bool was = m.ctrl & DSP_CTRL_RUN;
  m.ctrl = value;
  // Only the change from 0 to 1 starts the program; writing the control register again with the
  // run bit still set does not.
  if (!was && (value & DSP_CTRL_RUN)) on_run_locked(m);
}

// Goes further than the reset line: it also clears the memory, registers, counters, log, faults
// and settings, so a test starts without traces of the one before.
void power_on_locked(Model& m) {
  std::fill(m.mem.begin(), m.mem.end(), 0);
  m.at_start.clear();
  m.ctrl = 0;
  m.in_reset = false;
  m.state = DspState::Halted;
  m.regs.clear();
  m.reg_writes.clear();
  m.downloaded = 0;
  m.boots = m.pulses = 0;
  m.status_seen_ready = m.restarted = false;
  m.accesses = 0;
  m.outq.clear();
  m.log.clear();
  std::fill(std::begin(m.channel), std::end(m.channel), kClosed);
  m.stop = m.stop_persistent = m.never_boot = m.never_ready = false;
  m.rec_options = 0;
  m.rec_version = 0x100;
  m.rec_from_boot = 0;
  m.caps = dsp_default_capabilities();
  dsp_voice_reset();
}

// ---- the console command "dspsim", for a person at the telephone ----

const char* state_name(DspState s) {
  switch (s) {
    case DspState::Reset: return "held in reset";
    case DspState::Halted: return "halted";
    case DspState::Running: return "running, not booted";
    case DspState::Booted: return "booted";
    default: return "ready";
  }
}

// Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal, so "010" is 8. The whole
// text must be a number within the limits, and out is left alone otherwise.
bool number(const char* t, long lo, long hi, long& out) {
  if (!t || !*t) return false;
  char* end = nullptr;
  long v = std::strtol(t, &end, 0);
  if (*end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Works through the public functions without taking the lock itself, since each of them takes it.
// Words that fit no command, or numbers out of range, end at the usage text and -1.
int cmd_dspsim(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  long a = 0, b = 0, c = 0;
  if (what.empty()) {
    vx::printf("dspsim: %s, %d boot(s), %d reset(s), channels %d %d, %d message(s) waiting\n",
               state_name(dsp_state()), dsp_boot_count(), dsp_reset_pulses(), dsp_channel_state(0),
               dsp_channel_state(1), dsp_pending_messages());
    return 0;
  }
  if (what == "frames" && (argc == 2 || (argc == 3 && number(argv[2], 1, 1000, a)))) {
    if (argc == 2) a = 20;
    std::vector<DspFrame> fs = dsp_frames();
    // Starts at the last a frames, or at the beginning when the log is shorter; the subtraction is
    // made only when it cannot wrap below zero.
    size_t from = fs.size() > size_t(a) ? fs.size() - size_t(a) : 0;
    for (size_t i = from; i < fs.size(); ++i)
      vx::printf("%s tcid %3d id %5u len %4u\n", fs[i].to_dsp ? "host->dsp" : "dsp->host", fs[i].tcid, fs[i].id,
                 fs[i].length);
    return 0;
  }
  if ((what == "stop" || what == "resume") && argc == 2) {
    dsp_set_stop_consuming(what == "stop");
    return 0;
  }
  if (what == "error" && argc == 4 && number(argv[2], 0, 255, a) && number(argv[3], 0, 65535, b)) {
    dsp_send_error_indication(int(a), 0, uint16_t(b));
    return 0;
  }
  if (what == "alarm" && argc == 5 && number(argv[2], 0, 255, a) && number(argv[3], 0, 65535, b) &&
      number(argv[4], 0, 65535, c)) {
    dsp_send_alarm_indication(int(a), uint16_t(b), uint16_t(c));
    return 0;
  }
  vx::printf("usage: dspsim [frames [n] | stop | resume | error <tcid> <errnum> | alarm <tcid> <w0> <w1>]\n");
  return -1;
}

// The first call builds the model and connects it to the bus and the shell; later calls return the
// same one. It is not deleted, so the callbacks registered here stay valid to the end of the
// program.
Model& M() {
  static Model* m = [] {
    auto* mm = new Model;
    // The hook captures the pointer instead of calling M(), which must not be entered again while
    // its static is being initialised.
    add_reset_hook([mm] {
      std::lock_guard<std::mutex> lk(mm->mx);
      power_on_locked(*mm);
    });
    // HPI_LOW_LIMIT is the last offset of the low window, hence the + 1 for a size. The high
    // windows are mapped only from the offset after it.
    mmio_map(HPI_LOW_BASE, HPI_LOW_LIMIT + 1, hpi_read, hpi_write);
    mmio_map(HPI_HIGH_READ_BASE + HPI_LOW_LIMIT + 1, DSP_MEMORY_BYTES - HPI_LOW_LIMIT - 1, hpi_read, hpi_write);
    mmio_map(HPI_HIGH_WRITE_BASE + HPI_LOW_LIMIT + 1, DSP_MEMORY_BYTES - HPI_LOW_LIMIT - 1, hpi_read, hpi_write);
    for (uint32_t r : {DSP_CTRL_REG, DSP_SUBSYS_REG, DSP_MIC_BIAS_REG_A, DSP_MIC_BIAS_REG_B, DSP_SIDETONE_REG_A,
                       DSP_SIDETONE_REG_B, DSP_SPK_GAIN_REG_A, DSP_SPK_GAIN_REG_B})
      mmio_map(r, 4, reg_read, reg_write);
    shell_add_command("dspsim", cmd_dspsim, "the simulated DSP: dspsim [frames [n] | stop | resume | error ... | alarm ...]");
    return mm;
  }();
  return *m;
}

// The DSP exists from the start of the program, so that the first bus
// access of the firmware finds it.
const bool g_created = (M(), true);

}  // namespace

// ------------------------------------------------------------ board side

void dsp_model_reset_line(int level) {
  // Level 0 holds the DSP in reset and any other level releases it. Memory, registers, log,
  // counters and most fault settings survive, unlike at power on.
  Model& m = M();
  std::lock_guard<std::mutex> lk(m.mx);
  if (!level) {
    m.in_reset = true;
    m.state = DspState::Reset;
    m.outq.clear();
    m.status_seen_ready = m.restarted = false;
    std::fill(std::begin(m.channel), std::end(m.channel), kClosed);
    // An ordinary stop fault ends with the reset, so the host's recovery succeeds; a persistent
    // one outlasts it.
    if (!m.stop_persistent) m.stop = false;
    dsp_voice_reset();
    return;
  }
  // The pulse is counted on release, and setting a line that is already high again does nothing.
  // The download count restarts because the program must be loaded anew before the next boot.
  if (m.in_reset) {
    m.in_reset = false;
    ++m.pulses;
    m.state = DspState::Halted;
    m.downloaded = 0;
  }
}

// ------------------------------------------------------------ harness side

std::vector<DspFrame> dsp_frames() {
  // Returns a copy, so the caller can go through it while further traffic changes the log.
  std::lock_guard<std::mutex> lk(M().mx);
  return M().log;
}

std::vector<DspFrame> dsp_frames_to_dsp(uint16_t id) {
  std::vector<DspFrame> out;
  std::lock_guard<std::mutex> lk(M().mx);
  for (auto& f : M().log)
    if (f.to_dsp && f.id == id) out.push_back(f);
  return out;
}

void dsp_clear_frames() {
  std::lock_guard<std::mutex> lk(M().mx);
  M().log.clear();
}

DspState dsp_state() {
  std::lock_guard<std::mutex> lk(M().mx);
  return M().state;
}

int dsp_channel_state(int tcid) {
  // A channel outside the array gives -1, which is none of the states.
  if (tcid < 0 || tcid >= kChannels) return -1;
  std::lock_guard<std::mutex> lk(M().mx);
  return M().channel[tcid];
}

int dsp_boot_count() {
  std::lock_guard<std::mutex> lk(M().mx);
  return M().boots;
}

int dsp_reset_pulses() {
  std::lock_guard<std::mutex> lk(M().mx);
  return M().pulses;
}

bool dsp_running() {
  std::lock_guard<std::mutex> lk(M().mx);
  return (M().ctrl & DSP_CTRL_RUN) != 0;
}

// Takes no lock here because reg_read does; locking twice would deadlock.
uint32_t dsp_register(uint32_t addr) { return reg_read(addr); }

uint32_t dsp_register_writes(uint32_t addr) {
  std::lock_guard<std::mutex> lk(M().mx);
  auto it = M().reg_writes.find(addr);
  return it == M().reg_writes.end() ? 0 : it->second;
}

// An address beyond the memory reads as 0, the same as a cleared word.
uint16_t dsp_peek(uint32_t word_addr) {
  std::lock_guard<std::mutex> lk(M().mx);
  return word_addr < M().mem.size() ? M().mem[word_addr] : 0;
}

// Changes the memory without after_write_locked, so poking an index or the status triggers no
// reaction and does not count as download.
void dsp_poke(uint32_t word_addr, uint16_t value) {
  std::lock_guard<std::mutex> lk(M().mx);
  if (word_addr < M().mem.size()) M().mem[word_addr] = value;
}

uint64_t dsp_hpi_accesses() {
  std::lock_guard<std::mutex> lk(M().mx);
  return M().accesses;
}

// Compares with the copy taken at the last start, so later changes to the memory do not matter. An
// empty result means that all the sections match.
std::string dsp_compare_download(const std::vector<DspSection>& sections) {
  std::lock_guard<std::mutex> lk(M().mx);
  const std::vector<uint16_t>& mem = M().at_start;
  if (mem.empty()) return "the DSP was never started";
  std::string out;
  int shown = 0;
  for (const DspSection& s : sections) {
    for (size_t i = 0; i < s.words.size(); ++i) {
      size_t w = s.word_addr + i;
      uint16_t got = w < mem.size() ? mem[w] : 0;
      // At most eight differences are listed, so eight lines may stand for many more.
      if (got == s.words[i] || shown >= 8) continue;
      char line[96];
      std::snprintf(line, sizeof line, "word 0x%05zx: 0x%04x in the DSP, 0x%04x in the image\n", w, got,
                    s.words[i]);
      out += line;
      ++shown;
    }
  }
  return out;
}

uint32_t dsp_downloaded_words() {
  std::lock_guard<std::mutex> lk(M().mx);
  return M().downloaded;
}

// dsp_image_default copies several of these words into the image's information page, so the image
// and the restart indication agree by default.
std::vector<uint16_t> dsp_default_capabilities() {
  std::vector<uint16_t> c(26, 0);
  c[0] = 0xC014;   // G.711 u-law and A-law, G.729AB, G.723.1 6.3K
  c[8] = 15;       // the processor type
  c[10] = 0x0610;  // ADPCM, tone detection, digit relay
  c[12] = 2;       // channels
  c[13] = 64;      // line echo canceller tail (ms)
  c[20] = 0x2000 | 8;  // 10 ms frames, 8 playout segments
  return c;
}

void dsp_set_capabilities(const std::vector<uint16_t>& words) {
  std::lock_guard<std::mutex> lk(M().mx);
  M().caps = words;
  // The length is fixed at 26 words because handle_frame_locked reads word 12 without a check, and
  // a shorter list is filled with zeros. A zero there leaves no usable channel.
  M().caps.resize(26, 0);
}

void dsp_set_stop_consuming(bool stop, bool persistent) {
  std::lock_guard<std::mutex> lk(M().mx);
  M().stop = stop;
  // Persistence is kept only together with a stop, so resuming clears both.
  M().stop_persistent = stop && persistent;
  if (!stop) {
    // The host's index write has already passed and may not be repeated, so what waited is taken
    // now, signalling before voice.
    consume_locked(M(), kH2dNormal);
    consume_locked(M(), kH2dVoice);
  }
}

void dsp_set_never_boot(bool never) {
  std::lock_guard<std::mutex> lk(M().mx);
  M().never_boot = never;
}

// Affects the answer to the next hardware configuration; a DSP that is already ready stays so.
void dsp_set_never_ready(bool never) {
  std::lock_guard<std::mutex> lk(M().mx);
  M().never_ready = never;
}

void dsp_set_boot_record(uint16_t options, uint16_t version, int after_boots) {
  std::lock_guard<std::mutex> lk(M().mx);
  M().rec_options = options;
  M().rec_version = version;
  // after_boots is how many good boots still come first: after one boot, a value of 1 leaves the
  // second good and changes the third, while 0 changes the next one.
  M().rec_from_boot = M().boots + after_boots;
}

// Puts the words into the FIFO as they are, with no header, padding or log entry, so a test can
// present malformed messages. They go ahead of frames still queued, and false means that the DSP
// is not up or that they do not fit.
bool dsp_inject_raw(const std::vector<uint16_t>& words) {
  Model& m = M();
  std::lock_guard<std::mutex> lk(m.mx);
  if (m.state != DspState::Booted && m.state != DspState::Ready) return false;
  const uint16_t size = kPlan[kD2hNormal].size;
  uint16_t in = m.mem[index_in_word(kD2hNormal)], out = m.mem[index_out_word(kD2hNormal)];
  if (in >= size || out >= size || (in + size - out) % size + words.size() >= size) return false;
  for (uint16_t w : words) {
    m.mem[buffer_word(kD2hNormal) + in] = w;
    in = uint16_t((in + 1) % size);
  }
  m.mem[index_in_word(kD2hNormal)] = in;
  return true;
}

// Takes 255 as the system channel. Before the boot the frame waits in the queue, and a reset drops
// it.
void dsp_send_message(int tcid, uint16_t id, const std::vector<uint16_t>& payload) {
  std::lock_guard<std::mutex> lk(M().mx);
  send_locked(M(), tcid, id, payload);
}

void dsp_send_error_indication(int tcid, uint16_t cause, uint16_t errnum) {
  dsp_send_message(tcid, kIdError, {cause, errnum});
}

void dsp_send_alarm_indication(int tcid, uint16_t w0, uint16_t w1) { dsp_send_message(tcid, kIdAlarm, {w0, w1}); }

// Counts frames still outside the FIFO; those already in it but not yet read by the host are not
// included.
int dsp_pending_messages() {
  std::lock_guard<std::mutex> lk(M().mx);
  return (int)M().outq.size();
}

}  // namespace sim
