// Control-message framing, the sender, the splitter, the DSPR task and the
// gate of the DSP restart (see dsp_msg.h). Frames are written field by field
// as big-endian 16-bit words.
#include "pform/application/dsp/dsp_msg.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "mxp.h"
#include "pform/application/dsp/dsp_d2m.h"
#include "pform/application/dsp/dsp_hpi.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/audio_action.h"
#include "vx_io.h"

int spy_dspapi_key = -1;
int spy_dspld_key = -1;
volatile uint32_t dspr_stop = 0;

// Already framed the way dsp_send_msg does it: the second word 0x0801 is class 1 shifted left by
// 11 plus the channel field 1, which stands for TCID 0.
alignas(4) uint8_t dsp_error[100] = {
    0x00, 0x64, 0x08, 0x01, 0x03, 0xE7, 0x00, 0x00,   // 100 bytes, TCID 0, id 999
    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
};

namespace {

constexpr int kSpinIterations = 1000;   // the short pause before each write attempt
constexpr int kPayloadWordsMax = DSP_MSG_BUFFER / 2;

// Formats into one byte less than the buffer, so a cut line ends at 510 characters and the line
// feed and the final zero still fit. A negative key, one not registered yet, drops the line.
void vtrace(int key, int level, const char* fmt, va_list ap) {
  if (key < 0) return;
  char line[512];
  int n = std::vsnprintf(line, sizeof line - 1, fmt, ap);
  if (n < 0) return;
  size_t len = std::strlen(line);
  line[len] = '\n';
  line[len + 1] = 0;
  Xspy_p(key, level, line);
}

void spin() {
  // The volatile counter keeps the compiler from removing the empty loop.
  for (volatile int i = 0; i < kSpinIterations; i = i + 1) {
  }
}

// State of the gate. While g_closed is set only the two named tasks pass; 0 in either id means
// nobody.
std::atomic<bool> g_closed{false};
std::atomic<TASK_ID> g_owner{0};
std::atomic<TASK_ID> g_admitted{0};

void put_be16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

}  // namespace

// ------------------------------------------------------------ traces

void dsp_trace(int level, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vtrace(spy_dspapi_key, level, fmt, ap);
  va_end(ap);
}

void dsp_sm_trace(int level, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // Looked up on each call, as no SM key is kept here.
  vtrace(XspyFind("SM"), level, fmt, ap);
  va_end(ap);
}

void dsp_ld_trace(int level, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vtrace(spy_dspld_key, level, fmt, ap);
  va_end(ap);
}

// Reuses an existing key of that name, so registering twice adds no second entry.
int dsp_register_spy(const char* name) {
  int k = XspyFind(name);
  return k >= 0 ? k : gg_spy_table_add_entry(name, XSPY_MINOR);
}

// ------------------------------------------------------------ the gate

void dsp_gate_pass() {
  // Every condition is read again after each tick, so a task admitted while it is parked here gets
  // through without the gate opening.
  for (;;) {
    if (!g_closed.load()) return;
    TASK_ID me = taskIdSelf();
    if (me == g_owner.load() || me == g_admitted.load()) return;
    taskDelay(1);   // parked until the restart is over
  }
}

void dsp_gate_close() {
  // Both ids are set before the gate closes, so a task that finds it closed does not compare
  // itself with ids from an earlier restart.
  g_owner = taskIdSelf();
  g_admitted = 0;
  g_closed = true;
  dsp_fifo_drain();
}

void dsp_gate_admit(TASK_ID tid) { g_admitted = tid; }

void dsp_gate_open() {
  // Opened before the ids are cleared, so they are not emptied while the gate still counts as
  // closed.
  g_closed = false;
  g_owner = 0;
  g_admitted = 0;
}

bool dsp_gate_is_closed() { return g_closed.load(); }

// ------------------------------------------------------------ sending

void dsp_send_msg(int length, int tcid, int id, const uint16_t* payload, const char* name, int cls) {
  if (length < 0 || length > DSP_MSG_PAYLOAD_MAX) {
    vx::printf("DSPAPI: message %d of %d bytes refused (at most %d)\n", id, length, DSP_MSG_PAYLOAD_MAX);
    return;
  }
  alignas(4) uint8_t frame[DSP_MSG_BUFFER];
  std::memset(frame, 0, sizeof frame);
  // The transfer is rounded up to a multiple of 4 while the length word keeps the exact size: a
  // 6-byte payload has length 14 and transfers 16 bytes, the padding being zero from the memset.
  // The largest payload gives 1024, just the buffer.
  int transfer = (length + 8 + 3) & ~3;
  // Channels are sent as tcid + 1, which leaves 0 free to mean all of them.
  uint16_t field = tcid == DSP_TCID_ALL ? 0 : uint16_t((tcid + 1) & 0x7FF);
  put_be16(frame, uint16_t(length + 8));
  put_be16(frame + 2, uint16_t((cls << 11) | field));
  put_be16(frame + 4, uint16_t(id));
  put_be16(frame + 6, 0);
  int words = (length + 1) / 2;
  // An odd length still writes the whole last word. A null payload leaves the zeros.
  for (int i = 0; i < words && payload; ++i) put_be16(frame + 8 + 2 * i, payload[i]);

  int rc = 0;
  for (int attempt = 0; attempt < DSP_MSG_WRITE_ATTEMPTS; ++attempt) {
    // Inside the loop, so that a restart beginning between two attempts holds this task before its
    // next write.
    dsp_gate_pass();
    spin();
    rc = dsp_write_sig_to_fifo(frame, transfer);
    if (rc != 0) break;
  }
  if (rc == 0) {
    dsp_trace(XSPY_MINOR, "DSPAPI:TCID(%d) can't write signal MSG(timeout, msg=%d)", tcid, id);
    dsp_error_action_api();
  }
  if (tcid == DSP_TCID_ALL)
    dsp_trace(XSPY_ENTER, "DSPAPI:TCID(*) Tx='%s'(%d), Len=%d", name ? name : "", id, transfer);
  else
    dsp_trace(XSPY_ENTER, "DSPAPI:TCID(%d) Tx='%s'(%d), Len=%d", tcid, name ? name : "", id, transfer);
}

// ------------------------------------------------------------ receiving

void dsp_recv_msg(const uint8_t* block, int length) {
  if (!block || length < 8) return;
  int n = length / 2;
  int p = 0;
  while (n - p >= 4) {
    // Undoes the sender's rounding to 4 bytes: after a message of 14 bytes, 7 words, the next one
    // starts at word 8.
    p = (p + 1) & ~1;   // every message starts on an even word
    if (n - p < 4) break;
    const uint8_t* h = block + 2 * p;
    int len = be16(h);
    uint16_t chan = be16(h + 2);
    uint16_t id = be16(h + 4);
    // Without a usable length the start of the next message cannot be found, so the whole rest
    // goes.
    if (len < 8) {
      vx::printf("DSPAPI: a message of length %d from the DSP is malformed; the rest of the block is dropped\n",
                 len);
      return;
    }
    // Payload words behind the 4 header words, an odd byte counting as a full word: a length of 13
    // gives 3.
    int pw = (len + 1) / 2 - 4;
    if (p + 4 + pw > n) {
      vx::printf("DSPAPI: message %d from the DSP (%d bytes) runs past its block; dropped\n", id, len);
      return;
    }
    int field = chan & 0x7FF;
    // Fields 0 and 1 both arrive as TCID 0.
    int tcid = field == 0 ? 0 : field - 1;
    if (pw > kPayloadWordsMax) {
      vx::printf("DSPAPI: message %d from the DSP (%d bytes) exceeds the %d-byte buffer; dropped\n", id, len,
                 DSP_MSG_BUFFER);
      // The message lies within the block, so unlike in the cases above it can be stepped over and
      // the rest still handled.
      p += 4 + pw;
      continue;
    }
    uint16_t payload[kPayloadWordsMax];
    // Words beyond the message read as zero in the handler. The array is reused for the next
    // message, so its contents hold only during the call.
    std::memset(payload, 0, sizeof payload);
    for (int i = 0; i < pw; ++i) payload[i] = be16(h + 8 + 2 * i);
    p += 4 + pw;
    proc_recv_msg(id, tcid, payload);
  }
}

void dsp_ctrlmsg_read_task(intptr_t) {
  alignas(4) uint8_t buf[DSP_SIG_BUFFER];
  int pause = sysClkRateGet() / 100;
  // A clock below 100 ticks a second would give 0, and the delay must be at least one tick.
  if (pause < 1) pause = 1;
  for (;;) {
    if (!dspr_stop) {
      dsp_gate_pass();
      int n = dsp_read_sig_from_fifo(buf);
      if (n > 0) dsp_recv_msg(buf, n);
    }
    taskDelay(pause);
  }
}

int dspMessageTaskCreate() {
  // Done before the task is created, so its first traces already have a key.
  spy_dspapi_key = dsp_register_spy("DSPAPI");
  main_mcb.spy[MCB_SPY_DSPAPI] = uint16_t(spy_dspapi_key);
  // The system-wide name carries a prefix that the name given to XtCreate lacks. Finding it makes
  // a repeated call harmless.
  if (taskNameToId("tMVX_DSPR") != ERROR) return 1;
  XTID t = XtCreate("DSPR", 10, 8192, dsp_ctrlmsg_read_task, 0);
  if (t == 0) {
    dsp_trace(XSPY_MINOR, "DSPAPI:DSP control message read task: Failed. rc = %d", t);
    return 0;
  }
  return 1;
}

// Writes the block once, without the framing and retries of dsp_send_msg.
int make_dsp_error(int which) {
  if (which == 0) return dsp_write_fifo(host2dsp_fifo_normal, dsp_error, sizeof dsp_error);
  if (which == 1) return dsp_write_fifo(host2dsp_fifo_vfd, dsp_error, sizeof dsp_error);
  return 1;
}
