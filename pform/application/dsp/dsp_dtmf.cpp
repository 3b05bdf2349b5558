// DTMF sending and RTP telephone events (see dsp_dtmf.h). The event state,
// the digit buffer and the packet are touched only by the RTP sender; the
// message queues are the only hand-over from the call manager's task and the
// DTMF sender task.
#include "pform/application/dsp/dsp_dtmf.h"

#include <cstdio>
#include <cstring>

#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/rtp_action.h"
#include "vx_io.h"
#include "target/boot.h"
#include "vx_net.h"

// Carries a dialled key from the caller into the RTP stream. key_buffer_for_dtmf queues the key as
// a character; DTMF_TASK takes it out at a fixed pace, and kp_send_dtmf either plays it on the DSP
// or puts it on a second queue, which mDTMF_SendCheck_sRTP empties into a digit buffer. That
// function moves a four-state machine one step a call, so the voice packets set the tempo of the
// event packets. mDTMF_QueMake has to run before the second queue takes digits; until then sends
// to it return ERROR.
uint32_t dtmf_type = 1;
int trace_rtp_dtmf = 0;
int vDTMF_State = 0;
int vDTMF_Payload = 101, vDTMF_Duration = 1280, vDTMF_Volume = 10, vDTMF_Period = 160;

namespace {

// A linear buffer, not a ring: count is the end of the stored digits, so count - read digits are
// still to be sent. Both return to 0 once the last one is out.
struct DigitBuffer {
  int read = 0, count = 0, capacity = DTMF_DIGITS_MAX;
  char digits[DTMF_DIGITS_MAX] = {};
} vDTMF_Queue;

// The packet as it is built up from call to call: 12 bytes of RTP header, then the event code, the
// end flag with the volume, and the duration in two bytes.
uint8_t vDTMF_Head[DTMF_EVENT_BYTES];
MSG_Q_ID vMSG_Qid[1] = {nullptr};
MSG_Q_ID DTMF_msgQID = nullptr;
TASK_ID g_dtmf_task = 0;

struct Tone { int f1, f2; };
// Indexed by event code, so 10 is '*' and 11 is '#'; each pair is the keypad's row frequency, then
// its column frequency.
const Tone def_dtmf_tone_table[12] = {
    {941, 1336}, {697, 1209}, {697, 1336}, {697, 1477}, {770, 1209}, {770, 1336},
    {770, 1477}, {852, 1209}, {852, 1336}, {852, 1477}, {941, 1209}, {941, 1477},
};
constexpr int kDtmfLevel = 7770;
constexpr int kDtmfOnMs = 100;

// Registered during static initialisation. With the handles cleared, mDTMF_QueMake creates a queue
// again and key_buffer_for_dtmf has no stale one to delete.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             vMSG_Qid[0] = nullptr;
                             DTMF_msgQID = nullptr;
                             g_dtmf_task = 0;
                           }),
                           true);

void dtmf_entry(intptr_t pt, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                intptr_t) {
  DTMF_TASK(pt);
}

void trace(const char* fn, int line) {
  if (trace_rtp_dtmf) vx::printf("%s %s %d\n", fn, __FILE__, line);
}

// Telephone event codes: digits stand for themselves, '*' is 10 and '#' is 11. A character that is
// none of these counts as 0.
int event_of(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == '*') return 10;
  if (c == '#') return 11;
  return 0;
}

char char_of(int digit) { return digit == 10 ? '*' : digit == 11 ? '#' : char('0' + digit); }

// The event packet takes the sequence number of the voice packet it replaces, so the receiver sees
// no gap.
void set_seq(const uint8_t* header) {
  vDTMF_Head[2] = header[2];
  vDTMF_Head[3] = header[3];
}

// High byte first, as RTP needs it: 1280 is 0x0500 and is stored as 05 00.
void set_duration(int d) {
  vDTMF_Head[14] = uint8_t(d >> 8);
  vDTMF_Head[15] = uint8_t(d);
}
int duration() { return (vDTMF_Head[14] << 8) | vDTMF_Head[15]; }

// Sends the event packet, protected when SRTP runs; a packet whose
// protection fails is not sent.
void send_event(int socket, const rtp_sockaddr& remote, uint32_t srtp, const char* what) {
  // Works on a copy with 16 spare bytes, because protection changes the packet in place and
  // lengthens it; vDTMF_Head must stay in clear for the digit's next packet.
  uint8_t pkt[DTMF_EVENT_BYTES + 16];
  std::memcpy(pkt, vDTMF_Head, DTMF_EVENT_BYTES);
  int n = DTMF_EVENT_BYTES;
  if (srtp == 1) {
    int st = srtp_protect_tx(pkt, &n);
    if (st != 0) {
      vx::printf("%s->srtp_protect err status:%d\n", what, st);
      return;
    }
  }
  int r = mUDP_Send(socket, pkt, n, remote);
  if (trace_rtp_dtmf) vx::printf("rtp_dtmf sent %d\n", r);
}

// The DSP's tone program of a digit: both frequencies at the digit's level
// for 100 ms.
void send_digit_tone(int tcid, int digit, int control) {
  uint16_t p[25] = {};
  p[0] = uint16_t(def_dtmf_tone_table[digit].f1);
  p[1] = uint16_t(def_dtmf_tone_table[digit].f2);
  p[4] = p[5] = kDtmfLevel;
  p[8] = uint16_t(control);
  // The time is counted in steps of 5 ms, rounded up: 100 ms gives 104 / 5 = 20, so the word is
  // 0x1314.
  p[9] = uint16_t(0x1300 + (kDtmfOnMs + 4) / 5);
  p[10] = 0x5000;
  p[11] = 0;
  dsp_tone_on2(tcid, p, 3);
}

void store_payload_type(int pt) {
  for (auto& c : main_mcb.ccb) c.dtmf_payload_type = uint32_t(pt);
}

}  // namespace

// ------------------------------------------------------------ the sender task

int key_buffer_for_dtmf(int, int key, int payload_type) {
  // The task is looked up by name on each key, so the first key starts it, and so does a key after
  // the task has gone.
  TASK_ID t = taskNameToId("tMVX_DTMF");
  if (t == ERROR || t == 0) {
    logMsg("tMVX_DTMF is created\n");
    if (DTMF_msgQID) {
      if (msgQDelete(DTMF_msgQID) == OK)
        logMsg(" msgQ is already created, such that, this queue is deleted successfully\n");
      else
        logMsg(" To delete msgQ is failed\n");
      DTMF_msgQID = nullptr;
    }
    // The queue is created before the task is spawned, so DTMF_TASK finds it on its first pass.
    DTMF_msgQID = msgQCreate(30, 4, MSG_Q_FIFO);
    if (!DTMF_msgQID) logMsg("Err - msgQCreate\n");
    g_dtmf_task = taskSpawn("tMVX_DTMF", 45, VX_FP_TASK, 16384, dtmf_entry,
                            payload_type);
    if (g_dtmf_task == ERROR || g_dtmf_task == 0) logMsg("ERR - tMVX_DTMF is not created\n");
  }
  if (key < 0 || key > 11) return 0;
  char c[2] = {char_of(key), 0};
  // NO_WAIT keeps the caller from blocking: when 30 keys are already waiting, the new one is
  // dropped with a log line.
  if (!DTMF_msgQID || msgQSend(DTMF_msgQID, c, 1, NO_WAIT, MSG_PRI_NORMAL) != OK)
    logMsg("msgQSend Failed -- key_buffer_for_dtmf()\n");
  return 1;
}

void DTMF_TASK(intptr_t payload_type) {
  int digit = 0;
  for (;;) {
    char c[4] = {};
    // The delay keeps the loop from spinning at full speed while there is no queue or the receive
    // fails.
    if (!DTMF_msgQID || msgQReceive(DTMF_msgQID, c, sizeof c, WAIT_FOREVER) < 1) {
      taskDelay(10);
      continue;
    }
    if (c[0] >= '0' && c[0] <= '9') digit = c[0] - '0';
    else if (c[0] == '#') digit = 11;
    else if (c[0] == '*') digit = 10;
    kp_send_dtmf(0, digit, int(payload_type));
    // Converts 190 ms to clock ticks, rounded down: 19 ticks at 100 a second, 11 at 60.
    taskDelay(sysClkRateGet() * 190 / 1000);
  }
}

int kp_send_dtmf(int tcid, int digit, int payload_type) {
  store_payload_type(payload_type);
  // In-band mode ends here: the DSP tone is the whole signal and nothing reaches the event queue.
  if (dtmf_type == 0) {
    if (digit < 0 || digit >= 12) return 0;
    send_digit_tone(tcid, digit, 0x1003);
    return 1;
  }
  // The payload type is set before the digit is queued, since the RTP sender reads it when it
  // builds the digit's first packet.
  mDTMF_InitPayload(payload_type);
  char text[2] = {digit >= 0 && digit < 12 ? char_of(digit) : '0', 0};
  mDTMF_Send(text);
  PlayReceivedDTMF(tcid, digit, payload_type);
  return 1;
}

int PlayReceivedDTMF(int tcid, int digit, int payload_type) {
  // The check guards the index into the 12-entry tone table.
  if (digit < 0 || digit >= 12) return 0;
  store_payload_type(payload_type);
  send_digit_tone(tcid, digit, 1);
  return 1;
}

// Plays a digit's tone with a level and control word of its own and leaves the payload types
// alone, unlike PlayReceivedDTMF.
int gen_dtmf(int tcid, int digit) {
  if (digit < 0 || digit >= 12) return 0;
  uint16_t p[25] = {};
  p[0] = uint16_t(def_dtmf_tone_table[digit].f1);
  p[1] = uint16_t(def_dtmf_tone_table[digit].f2);
  p[4] = p[5] = 2320;
  p[8] = 0x1001;
  p[9] = 0x131E;
  p[10] = 0x5000;
  dsp_tone_on2(tcid, p, 3);
  return 1;
}

// ------------------------------------------------------------ the event state

int mDTMF_QueMake() {
  // An existing queue is kept, so a repeated call loses no waiting digits.
  if (!vMSG_Qid[0]) vMSG_Qid[0] = mMSG_QueMake();
  return vMSG_Qid[0] ? 0 : -1;
}

int mDelete_MsgQueue() {
  int r = mMSG_QueDelete(vMSG_Qid[0]);
  // The handle is cleared whatever the deletion returned; from then on the mMSG calls give ERROR
  // instead of using it.
  vMSG_Qid[0] = nullptr;
  return r;
}

// Puts back the default settings and forgets buffered digits. Messages still in the queue stay
// there; mDTMF_ClearPending is the call that removes them.
int mDTMF_Init() {
  vDTMF_Queue = DigitBuffer();
  std::memset(vDTMF_Head, 0, sizeof vDTMF_Head);
  vDTMF_State = 0;
  vDTMF_Payload = 101;
  vDTMF_Duration = 1280;
  vDTMF_Volume = 10;
  vDTMF_Period = 160;
  return 0;
}

int mDTMF_InitPeriod(int period) {
  vDTMF_Period = period;
  return 0;
}

int mDTMF_InitPayload(int payload_type) {
  vDTMF_Payload = payload_type;
  return 0;
}

int mDTMF_Send(const char* text) {
  mMSG_SendDTMF(text);
  return 0;
}

void mDTMF_ClearPending() {
  char buf[16];
  // The receive does not wait, so an empty queue returns ERROR and ends the loop.
  while (vMSG_Qid[0] && mMSG_RecvDTMF(buf, sizeof buf) > 0) {
  }
  vDTMF_Queue.read = vDTMF_Queue.count = 0;
  // A digit in progress is given up too; the next one starts with a fresh header and marker.
  vDTMF_State = 0;
}

int mDTMF_SendCheck_sRTP(int socket, const uint8_t* header, const rtp_sockaddr& remote, uint32_t srtp) {
  // the digits queued since the last voice packet join the event queue
  char in[17] = {};
  // At most one message is taken a call; 16 bytes is the queue's message size, so none is cut
  // short.
  int got = mMSG_RecvDTMF(in, 16);
  if (got > 0) {
    // Digits beyond the room are dropped. Places of digits already sent become free only when the
    // whole buffer has been sent.
    int room = vDTMF_Queue.capacity - vDTMF_Queue.count;
    if (got > room) got = room;
    if (got > 0) {
      std::memcpy(vDTMF_Queue.digits + vDTMF_Queue.count, in, size_t(got));
      vDTMF_Queue.count += got;
    }
  }
  // no digit waiting: the voice packet goes as it is
  if (vDTMF_Queue.read >= vDTMF_Queue.count) return -1;
  trace("mDTMF_SendCheck_sRTP", __LINE__);
  switch (vDTMF_State) {
    case 0:   // a digit starts: its first packet, with the marker
      // The whole header is copied only here, so the timestamp stays that of the digit's start
      // through all its packets, as telephone events require.
      std::memcpy(vDTMF_Head, header, 12);
      vDTMF_Head[1] = uint8_t(0x80 | (vDTMF_Payload & 0x7F));
      vDTMF_Head[12] = uint8_t(event_of(vDTMF_Queue.digits[vDTMF_Queue.read]));
      // The mask leaves the top two bits clear, so the end flag of the previous digit does not
      // carry over.
      vDTMF_Head[13] = uint8_t(vDTMF_Volume & 0x3F);
      set_duration(0);
      send_event(socket, remote, srtp, "rtp_dtmf 1");
      vDTMF_State = 1;
      break;
    case 1:   // the digit goes on, one packet a period; the last carries the end flag
      vDTMF_Head[1] &= 0x7F;
      set_seq(header);
      // With 1280 and 160 the durations run 0, then 160 to 1120 in seven packets, then 1280 with
      // the end flag. Two repeats follow, so a digit replaces 11 voice packets.
      if (duration() < vDTMF_Duration - vDTMF_Period) {
        set_duration(duration() + vDTMF_Period);
        send_event(socket, remote, srtp, "rtp_dtmf 3");
      } else {
        set_duration(duration() + vDTMF_Period);
        vDTMF_Head[13] |= 0x80;
        send_event(socket, remote, srtp, "rtp_dtmf 2");
        vDTMF_State = 2;
      }
      break;
    case 2:   // the end packet again
      // The duration and end flag stay as they are; only the sequence number moves on. The repeats
      // let the end survive a lost packet.
      set_seq(header);
      send_event(socket, remote, srtp, "rtp_dtmf 4");
      vDTMF_State = 3;
      break;
    default:   // and a third time; then the next digit
      set_seq(header);
      send_event(socket, remote, srtp, "rtp_dtmf 5");
      if (++vDTMF_Queue.read >= vDTMF_Queue.count) vDTMF_Queue.read = vDTMF_Queue.count = 0;
      vDTMF_State = 0;
      break;
  }
  return 0;
}

// The plain sender is the same steps without protection.
int mDTMF_SendCheck(int socket, const uint8_t* header, const rtp_sockaddr& remote) {
  return mDTMF_SendCheck_sRTP(socket, header, remote, 0);
}

// ------------------------------------------------------------ queues and sockets

MSG_Q_ID mMSG_QueMake() { return msgQCreate(4, 16, MSG_Q_FIFO); }
int mMSG_QueDelete(MSG_Q_ID q) { return q ? msgQDelete(q) : ERROR; }

// Only queue number 0 exists. A message over 16 bytes is refused by msgQSend, and a full queue
// gives ERROR at once.
int mMSG_QueSend(int number, const void* data, int length) {
  if (number != 0 || !vMSG_Qid[0]) return ERROR;
  return msgQSend(vMSG_Qid[0], static_cast<const char*>(data), unsigned(length), NO_WAIT, MSG_PRI_NORMAL);
}

// Blocks until a message comes; mMSG_QueRecvNoWait is the polling form for the RTP sender, which
// must not be held up. The buffer is zeroed first, so it holds no old data after an error.
int mMSG_QueRecv(int number, void* buffer, int length) {
  std::memset(buffer, 0, size_t(length));
  if (number != 0 || !vMSG_Qid[0]) return ERROR;
  return msgQReceive(vMSG_Qid[0], static_cast<char*>(buffer), unsigned(length), WAIT_FOREVER);
}

int mMSG_QueRecvNoWait(int number, void* buffer, int length) {
  std::memset(buffer, 0, size_t(length));
  if (number != 0 || !vMSG_Qid[0]) return ERROR;
  return msgQReceive(vMSG_Qid[0], static_cast<char*>(buffer), unsigned(length), NO_WAIT);
}

// The text goes without its terminating zero, so the received byte count is the number of digits.
int mMSG_SendDTMF(const char* text) { return mMSG_QueSend(0, text, int(std::strlen(text))); }
int mMSG_RecvDTMF(void* buffer, int length) { return mMSG_QueRecvNoWait(0, buffer, length); }

int mUDP_Send(int socket, const uint8_t* data, int length, const rtp_sockaddr& to) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Port and address are copied as raw bytes, so the source must already hold them in network
  // order, at offsets 2 and 4.
  std::memcpy(&a.sin_port, to.b + 2, 2);
  std::memcpy(&a.sin_addr.s_addr, to.b + 4, 4);
  return vx::sendto(socket, data, size_t(length), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// The label at the left is the row number, not a byte offset. Short rows are padded to keep the
// text column aligned: 20 bytes at width 16 give a second row of 4 bytes and 12 blanks.
void dump(const uint8_t* data, int length, int width, int length_override) {
  if (width <= 0) width = 16;
  if (length_override > 0) length = length_override;
  for (int row = 0; row * width < length; ++row) {
    vx::printf("\n+%02x | ", row);
    int n = std::min(width, length - row * width);
    for (int i = 0; i < n; ++i) vx::printf("%02x ", data[row * width + i]);
    for (int i = n; i < width; ++i) vx::printf("   ");
    vx::printf("|");
    for (int i = 0; i < n; ++i) {
      uint8_t c = data[row * width + i];
      vx::printf("%c", c >= 0x20 && c <= 0x7E ? c : '.');
    }
    for (int i = n; i < width; ++i) vx::printf(" ");
    vx::printf("|");
  }
  vx::printf("\n");
}

void mMEM_Dump(const char* title, const uint8_t* data, int length) {
  if (title) vx::printf(">>> | %s, size=%d", title, length);
  dump(data, length, 16, 0);
}
