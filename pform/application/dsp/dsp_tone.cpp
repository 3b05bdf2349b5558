// Tones and rings (see dsp_tone.h). Producers only post requests; every DSP
// tone command of this file, every kp_gen_* call included, is issued in the
// TONE task.
#include "pform/application/dsp/dsp_tone.h"

#include <atomic>
#include <cstdarg>
#include <cmath>
#include <cstring>

#include "mxp.h"
#include "pform/application/dsp/dsp_channel.h"
#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/dsp/dsp_msg.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/voice_services.h"
#include "target/boot.h"
#include "vx_io.h"
#include "vxworks.h"

// Plays tones, rings, beeps and key clicks by passing requests from callers to one task that talks
// to the DSP. A kp_* wrapper checks the channel, and dsptone_event_report stores the request in a
// ring and posts its address. dsptone_task hands it to handle, which stops the old sound, arms the
// timer and builds a program through the kp_gen_* functions. When the timer runs out, its own
// record arrives in the same queue and handle plays the next cycle. dsptone_task_create must run
// first, since it fills this table and makes the queue and the timer; until then requests are
// refused.
tone_entry def_tone_table[TONE_TABLE_ENTRIES];

namespace {

// The columns follow tone_entry, with times in ms. set_tonetable rewrites rows 0 to 15; the last
// two, TONE_BEEP and TONE_KEY, keep these values.
constexpr tone_entry kStartTones[TONE_TABLE_ENTRIES] = {
    {2, 350, 440, 5827, 1000, 250, 1000, 250}, {2, 480, 620, 5827, 500, 500, 500, 500},
    {2, 480, 620, 5827, 250, 250, 250, 250},   {2, 350, 440, 5827, 100, 100, 100, 100},
    {2, 350, 620, 5827, 1000, 250, 1000, 250}, {2, 350, 440, 5827, 1000, 250, 1000, 250},
    {2, 440, 480, 5827, 1000, 3000, 1000, 3000}, {1, 480, 0, 5827, 2000, 4000, 2000, 4000},
    {2, 350, 440, 5827, 50, 50, 50, 50},       {1, 440, 0, 5827, 500, 3500, 500, 3500},
    {1, 480, 0, 5827, 2000, 4000, 2000, 4000}, {1, 480, 0, 5827, 250, 250, 250, 250},
    {1, 300, 0, 5827, 1000, 3000, 1000, 3000}, {1, 400, 0, 5827, 250, 250, 250, 250},
    {1, 440, 0, 5827, 250, 250, 250, 250},     {1, 620, 0, 5827, 250, 250, 250, 250},
    {1, 1000, 0, 6000, 100, 100, 0, 0},        {1, 1000, 0, 5827, 1000, 0, 0, 0},
};

// The n parts sound one after another, not together: f[k] Hz for d[k] ms, then the next. Row 0
// swaps between 300 and 400 Hz every 42 ms.
struct ring_sound { uint16_t n, f[3], d[3]; };
const ring_sound def_ring_freq_table[16] = {
    {2, {300, 400, 0}, {42, 42, 0}},   {2, {400, 600, 0}, {32, 32, 0}},   {2, {800, 1000, 0}, {100, 100, 0}},
    {2, {800, 1000, 0}, {62, 62, 0}},  {2, {300, 600, 0}, {62, 62, 0}},   {2, {600, 1000, 0}, {62, 62, 0}},
    {2, {300, 800, 0}, {62, 62, 0}},   {2, {400, 1000, 0}, {62, 62, 0}},  {2, {885, 625, 0}, {78, 70, 0}},
    {2, {800, 600, 0}, {60, 60, 0}},   {2, {400, 0, 0}, {500, 0, 0}},     {2, {500, 0, 0}, {30, 18, 0}},
    {3, {350, 500, 650}, {42, 42, 42}}, {3, {450, 600, 750}, {42, 42, 42}}, {3, {350, 550, 750}, {42, 42, 42}},
    {3, {400, 600, 800}, {42, 42, 42}},
};

// A cadence is m bursts, with on[j] ms of ringing followed by off[j] ms of silence. Row 2 is three
// bursts of 200 ms, the last followed by 4 seconds of silence.
struct ring_cadence { uint16_t m, on[4], off[4]; };
const ring_cadence def_ring_cadence_table[17] = {
    {1, {1000, 0, 0, 0}, {2000, 0, 0, 0}},       {1, {1000, 0, 0, 0}, {3000, 0, 0, 0}},
    {3, {200, 200, 200, 0}, {200, 200, 4000, 0}}, {2, {400, 400, 0, 0}, {200, 4000, 0, 0}},
    {3, {400, 400, 400, 0}, {200, 200, 2000, 0}}, {2, {400, 400, 0, 0}, {200, 2000, 0, 0}},
    {1, {1000, 0, 0, 0}, {1000, 0, 0, 0}},       {1, {3000, 0, 0, 0}, {1000, 0, 0, 0}},
    {2, {400, 400, 0, 0}, {200, 3000, 0, 0}},    {1, {1000, 0, 0, 0}, {2000, 0, 0, 0}},
    {4, {400, 400, 400, 400}, {200, 200, 200, 1000}}, {1, {1000, 0, 0, 0}, {4000, 0, 0, 0}},
    {2, {600, 200, 0, 0}, {200, 4000, 0, 0}},    {2, {300, 300, 0, 0}, {400, 2000, 0, 0}},
    {2, {300, 300, 0, 0}, {400, 3000, 0, 0}},    {2, {300, 300, 0, 0}, {400, 4000, 0, 0}},
    {1, {1000, 0, 0, 0}, {0, 0, 0, 0}},
};

const uint16_t ring_level[8] = {6538, 8231, 10362, 13045, 16422, 20675, 26028, 32767};
const uint16_t btone_level[8] = {327, 654, 823, 1304, 1642, 2067, 2603, 3277};
const uint16_t keytone_level[8] = {654, 823, 1036, 1304, 1642, 2067, 2603, 3277};
const uint16_t hs_tone_level[8] = {2920, 3277, 4125, 5193, 6538, 8231, 10362, 13045};
// Sixteen steps against eight for the handset table, so tone_amplitude must clamp with a different
// size for each. The lower eight steps share one amplitude.
const uint16_t hf_tone_level[16] = {2920, 2920, 2920, 2920, 2920, 2920, 2920, 2920,
                                    3093, 3471, 3894, 4370, 4903, 5501, 6538, 7770};

// Positions in the volume array of a channel block, so the order must match that array.
enum { kRing = 0, kHsRx, kSpkRx, kRingFreq, kSide, kKey, kTx, kOffRing };

// Atomic because set_keytone_onoff may be called from any task while the TONE task reads the flag.
std::atomic<int> keytone_onoff{1};
bool bRingon = false;
int save_volume_level = 0;

XQID g_toneq = nullptr;
XTID g_tone_task = 0;
XTMRID g_tone_timer = nullptr;
constexpr uint32_t kToneEvent = 0x1;
// The queue carries addresses, so a request must stay in place until the TONE task has handled it.
// dsptone_event_report keeps the number waiting below the ring's size before it reuses a slot.
tone_request g_ring[TONEQ_RING];
std::atomic<int> g_ring_next{0};
// The timer was created with the address of this record, so it has to outlive every cycle. handle
// fills it when a sound starts and counts it down in place.
tone_request g_timer_msg;   // TCID 0, event 0, type, number, remaining count

// The variable exists for its initializer, which registers the hook at program start. After a
// reset the handles are null again, so requests are refused until the task is created anew.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_toneq = nullptr;
                             g_tone_task = 0;
                             g_tone_timer = nullptr;
                             bRingon = false;
                             keytone_onoff = 1;
                           }),
                           true);

// n is the size of a table, not its highest index: clamp(8, 8) gives 7.
int clamp(int v, int n) { return v < 0 ? 0 : v >= n ? n - 1 : v; }

void tone_trace(int lvl, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void tone_trace(int lvl, const char* fmt, ...) {
  // The key is registered on the first trace and kept; a negative result is tried again on the
  // next call.
  static int key = -1;
  if (key < 0) key = dsp_register_spy("DSPTONE");
  va_list ap;
  va_start(ap, fmt);
  XspyV(key, lvl, fmt, ap);
  va_end(ap);
}

// Appends the words of a time with or without frequency bits: below 1 s one
// word of 5-ms units, from 1 s a word of whole seconds and one for the rest.
void time_words(uint16_t* w, int& n, int t, uint16_t bits) {
  // Rounds up to the next 5 ms: 250 ms gives (250 + 4) / 5 = 50, the word 0x1032. With the bits
  // 0x300 of two frequencies it becomes 0x1332.
  if (t < 1000) {
    w[n++] = uint16_t(0x1000 | bits | ((t + 4) / 5));
    return;
  }
  // One second is 0x10C8, and each further second adds 1. 3500 ms becomes 0x10CA and then 0x1064
  // for the remaining 500 ms. From 57 seconds the low byte would carry into the frequency bits;
  // the largest table time, 255 * 50 ms from the PBX, is far below that.
  w[n++] = uint16_t((0x10C7 + t / 1000) | bits);
  if (t % 1000) w[n++] = uint16_t(0x1000 | bits | ((t % 1000 + 4) / 5));
}

void send_program(int tcid, const uint16_t* freqs, const uint16_t* amps, uint16_t control, const uint16_t* words,
                  int n) {
  uint16_t p[25] = {};
  for (int k = 0; k < 4; ++k) {
    p[k] = freqs[k];
    p[4 + k] = amps[k];
  }
  p[8] = control;
  // Nine words stand before the program, so 16 program words fill p exactly to its 25th.
  if (n > 16) n = 16;
  for (int i = 0; i < n; ++i) p[9 + i] = words[i];
  dsp_tone_on2(tcid, p, n);
}

bool closed(int tcid) {
  // The range tests must come first, because they keep tcid from indexing outside ccb.
  if (tcid < 0 || tcid >= MCB_CHANNELS || main_mcb.ccb[tcid].dsp_status == DSP_STATUS_CLOSE) {
    dsp_trace(3, "DSP: Invalid Tone Command(now Close Status)");
    return true;
  }
  return false;
}

int tone_amplitude() {
  const main_channel_block& c = main_mcb.ccb[0];
  return useSpeaker ? hf_tone_level[clamp(c.volume[kSpkRx], 16)] : hs_tone_level[clamp(c.volume[kHsRx], 8)];
}

bool timer_running = false;
// Length of one full cycle in ms, kept from the start of a sound so that each timer expiry can arm
// the next cycle.
int repeat_time = 0;

void timer_start(int ms) {
  if (!g_tone_timer) return;
  tonetimer_start(g_tone_timer, ms, "ToneTimer", 0);
  timer_running = true;
}

void timer_stop() {
  if (timer_running && g_tone_timer) tonetimer_abort(g_tone_timer, "ToneTimer");
  timer_running = false;
}

void handle(const tone_request& r) {
  int tcid = r.tcid;
  switch (r.event) {
    case KPEVENT_TONE_ON:
    case KPEVENT_RING_ON: {
      // The old sound and its timer are both ended first; otherwise a late expiry would repeat the
      // old cycle over the new sound.
      dsp_tone_off(tcid);
      timer_stop();
      int type = r.event;
      // Filled before the timer starts, since this record is what the expiry delivers. Repeats run
      // on channel 0.
      g_timer_msg.tcid = 0;
      g_timer_msg.event = KPEVENT_TIMER;
      g_timer_msg.p1 = uint8_t(type);
      g_timer_msg.number = r.number;
      g_timer_msg.count = r.count;
      tone_trace(XSPY_EVENT, "DSPTONE: (START) : tone_type(%d), tone_index(%d), tone_count(%d)", type, r.number,
                 r.count);
      repeat_time = kp_repeat_time(type, r.number);
      tone_trace(XSPY_EVENT, "DSPTONE: timer_repeat_time(%d)", repeat_time);
      // A number outside its table has a repeat time of 0, so no timer runs for it.
      if (repeat_time > 0) timer_start(repeat_time);
      if (type == KPEVENT_TONE_ON) {
        tone_trace(XSPY_ENTER, "[%s]CALL-------------------kp_gen_tone_on!", "dsptone_task");
        kp_gen_tone_on(tcid, r.number, 0, tone_amplitude());
      } else {
        bRingon = true;
        if (r.count == 0) {
          save_volume_level = main_mcb.ccb[0].volume[kSpkRx];
          if (main_mcb.headset) dsp_volume_headset_ring_control(0, DSP_PATH_SPEAKER, save_volume_level);
          else dsp_volume_control(0, DSP_PATH_SPEAKER, save_volume_level);
        }
        kp_gen_ring_on(tcid, main_mcb.ccb[0].volume[kRingFreq], r.number, 0, r.p1);
      }
      break;
    }
    case KPEVENT_TIMER: {
      tone_trace(XSPY_EVENT, "DSPTONE: TIMER_EVENT: tone_type(%d), tone_index(%d), tone_count(%d)",
                 g_timer_msg.p1, g_timer_msg.number, g_timer_msg.count);
      // The timer has just fired, so the flag is cleared to keep timer_stop from aborting it. Each
      // further cycle arms it again below.
      timer_running = false;
      dsp_tone_off(0);
      uint8_t& count = g_timer_msg.count;
      // a count of 1 plays once; n of 2 or more plays n - 1 cycles; 0 and 0xFF repeat
      if (count == 1) break;
      if (count != 0 && count != 0xFF) {
        // With a count of 3 the start plays once, the first expiry lowers it to 2 and plays again,
        // and the second reaches 1 and stops: two cycles.
        --count;
        if (count == 1) break;
      }
      timer_start(repeat_time);
      if (g_timer_msg.p1 == KPEVENT_TONE_ON) kp_gen_tone_on(0, g_timer_msg.number, 0, tone_amplitude());
      else kp_gen_ring_on(0, main_mcb.ccb[0].volume[kRingFreq], g_timer_msg.number, 0, 0);
      break;
    }
    case KPEVENT_RING_OFF:
      // The flag lets the first ring-off after a ring restore the volume; a second one goes
      // straight on to stopping the tone.
      if (bRingon) {
        bRingon = false;
        if (useSpeaker) dsp_volume_control(0, DSP_PATH_SPEAKER, save_volume_level);
        else main_mcb.ccb[0].volume[kSpkRx] = uint16_t(save_volume_level);
        tone_trace(XSPY_EVENT, "[TONE]: ring off. dsp volume control reconfig to before setting.");
      }
      [[fallthrough]];
    case KPEVENT_TONE_OFF:
      timer_stop();
      tone_trace(XSPY_EVENT, "[TONE]: KPEVENT_TONE_OFF_TYPE 1");
      // 0x5000 joins the two path bits that the beep branch sets, 0x1000 and 0x4000. When either
      // is still set on channel 1, the path goes back without them and recording is enabled again.
      if (tcid == 1 && (ext_connectivity & 0x5000)) {
        uint32_t path = ext_connectivity & ~0x5000u;
        dsp_analog_codec_config(1, int(path), 0x822);
        enable_recording();
        tone_trace(XSPY_EVENT, "[TONE]: KPEVENT_TONE_OFF_TYPE 2");
      }
      dsp_tone_off(tcid);
      break;
    case KPEVENT_BEEP_ON: {
      dsp_tone_off(tcid);
      tone_trace(XSPY_EVENT, "DSPTONE: KPEVENT_BEEP_ON_TYPE: tcid(%d), event(%d), tone_type(%d)", tcid, r.event,
                 r.number);
      // On other channels a beep request does no more than stop the running tone.
      if (tcid != 1) break;
      disable_recording();
      uint32_t path = ext_connectivity;
      tone_trace(XSPY_EVENT, "%s[%d] path[%x]", "dsptone_task", 1, (unsigned)path);
      if (recording_option) path |= 0x2000;
      else path &= ~0x2000u;
      // The beep is routed by one extra path bit, 0x1000 without the speaker and 0x4000 with it;
      // the 0x2000 bit follows recording_option.
      if (!useSpeaker) dsp_analog_codec_config(1, int(path | 0x1000), 0xA00);
      else dsp_analog_codec_config(1, int(path | 0x4000), 0x822);
      kp_gen_beep_on(1, r.number, main_mcb.ccb[0].volume[kOffRing]);
      const tone_entry& b = def_tone_table[TONE_BEEP];
      // Blocks the whole TONE task for 200 ticks with the beep's 100 and 100, so other requests
      // wait in the queue meanwhile.
      taskDelay(b.on1 + b.off1);   // counted in system ticks
      dsp_tone_off(0);
      if (ext_connectivity & 0x5000) {
        tone_trace(XSPY_EVENT, "[%s] Reset path before beep generating", "dsptone_task");
        dsp_analog_codec_config(1, int(ext_connectivity & ~0x5000u), 0x822);
        if (!recording_option) app_close_channel(1);
      }
      tone_trace(XSPY_EVENT, "%s[%d] path[%x]", "dsptone_task", 2, (unsigned)ext_connectivity);
      break;
    }
    case KPEVENT_KEYTONE:
      // p1 carries the "on" argument of kp_tone_dtmf. Key tones play on channel 1 whatever channel
      // the request names.
      if (r.p1 == 1) kp_gen_keytone_on(1, main_mcb.ccb[0].volume[kKey]);
      else dsp_tone_off(1);
      break;
    default:
      break;
  }
}

void tone_entry_fn(intptr_t) { dsptone_task(0); }

}  // namespace

// ------------------------------------------------------------ the task

void dsptone_tables_reset() { std::memcpy(def_tone_table, kStartTones, sizeof def_tone_table); }

// The order matters: the queue needs the task's id to signal it, and the timer needs the queue to
// post to. A failed step leaves a null handle, which dsptone_event_report and timer_start check
// before use.
void dsptone_task_create() {
  dsptone_tables_reset();
  g_tone_task = XtCreate("TONE", 7, 8192, tone_entry_fn, 0);
  if (!g_tone_task) tone_trace(XSPY_MAJOR, "DSPTONE: Task Create Failed. rc = %d", -1);
  g_toneq = XqCreate("TONEQ", 80, g_tone_task, kToneEvent);
  if (!g_toneq) tone_trace(XSPY_MAJOR, "DSPTONE: Queue Task Failed. rc = %d", -1);
  g_tone_timer = g_toneq ? XtmrCreate(g_toneq, &g_timer_msg) : nullptr;
  if (!g_tone_timer) tone_trace(XSPY_MAJOR, "DSPTONE: Timer Failed. rc = %d", -1);
}

void dsptone_task(intptr_t) {
  // The task may run before g_toneq is assigned, so it sleeps on the event first. After that it
  // takes records until the queue gives none and then sleeps again.
  XevWait(kToneEvent, -1);
  for (;;) {
    void* rec = g_toneq ? XqWait(g_toneq) : nullptr;
    if (!rec) {
      XevWait(kToneEvent, -1);
      continue;
    }
    dsp_gate_pass();
    handle(*static_cast<tone_request*>(rec));
  }
}

// Returns 1 when the request was posted and 0 when it was dropped. The event, p1, number and count
// are cut to 8 bits, so a count of 256 would arrive as 0 and repeat without end.
int dsptone_event_report(int tcid, int event, int p1, int number, int count) {
  if (!g_toneq) {
    tone_trace(XSPY_MAJOR, "DSPTONE: Message Queue ID NULL !");
    return 0;
  }
  int pending = XqInquiry(g_toneq);
  // With 30 requests waiting, every slot may still be in use, and writing another would overwrite
  // one the task has not read.
  if (pending < 0 || pending >= TONEQ_RING) {
    vx::printf("[%s]Queue error(rc=%d, count=%d)\n", "dsptone_event_report", pending < 0 ? -1 : 0, pending);
    send_syslog_error("[dsptone_event_report]Queue error");
    return 0;
  }
  // The atomic increment gives each producer a slot of its own, even when two tasks report at
  // once.
  tone_request& r = g_ring[g_ring_next.fetch_add(1) % TONEQ_RING];
  r = tone_request{uint16_t(tcid), uint8_t(event), uint8_t(p1), uint8_t(number), uint8_t(count), {0, 0}};
  if (XqPost(g_toneq, &r) != 0) {
    tone_trace(XSPY_MAJOR, "DSPTONE: report: XqPost Error!");
    return 0;
  }
  return 1;
}

// ------------------------------------------------------------ the wrappers

int kp_tone_off(int tcid) {
  if (closed(tcid)) return 0;
  dsp_trace(1, "DSPAPI:TCID(%d) TONE OFF.", tcid);
  return dsptone_event_report(tcid, KPEVENT_TONE_OFF, 0, 0, 0);
}
int kp_tone_on(int tcid, int tone, int count) {
  if (closed(tcid)) return 0;
  dsp_trace(1, "DSPAPI:TCID(%d) TONE ON = %d.", tcid, tone);
  return dsptone_event_report(tcid, KPEVENT_TONE_ON, 0, tone, count);
}
int kp_ring_off(int tcid) {
  if (closed(tcid)) return 0;
  dsp_trace(1, "DSPAPI:TCID(%d) RING OFF.", tcid);
  return dsptone_event_report(tcid, KPEVENT_RING_OFF, 0, 0, 0);
}
int kp_ring_on(int tcid, int cadence, int count) {
  if (closed(tcid)) return 0;
  dsp_trace(1, "DSPAPI:TCID(%d) RING ON = %d.", tcid, cadence);
  return dsptone_event_report(tcid, KPEVENT_RING_ON, 0, cadence, count);
}
// The 1 travels as p1 and becomes the offhook argument of kp_gen_ring_on, which then takes the
// volume from kOffRing instead of kRing.
int kp_offhook_ring_on(int tcid, int cadence, int count) {
  if (closed(tcid)) return 0;
  dsp_trace(1, "DSPAPI:TCID(%d) OFFHOOK RING ON = %d.", tcid, cadence);
  return dsptone_event_report(tcid, KPEVENT_RING_ON, 1, cadence, count);
}
// The count goes in the number field, because the beep branch passes number on as the repeat of
// kp_gen_beep_on.
int kp_beep_on(int tcid, int count) {
  if (closed(tcid)) return 0;
  dsp_trace(1, "DSPAPI:TCID(%d) BEEP TONE ON = %d.", tcid, count);
  return dsptone_event_report(tcid, KPEVENT_BEEP_ON, 0, count, 0);
}
int kp_tone_dtmf(int tcid, int on) {
  if (closed(tcid)) return 0;
  dsp_trace(1, "DSPAPI:TCID(%d) DTMF = %d.", tcid, on);
  return dsptone_event_report(tcid, KPEVENT_KEYTONE, on, 0, 0);
}

// ------------------------------------------------------------ the builders

int kp_tone_program(int tone, int repeat, uint16_t* w) {
  if (tone < 0 || tone >= TONE_TABLE_ENTRIES) return 0;
  const tone_entry& e = def_tone_table[tone];
  // One bit from 0x100 upward for each frequency that sounds; silences pass 0 instead.
  uint16_t bits = e.n >= 4 ? 0xF00 : e.n == 3 ? 0x700 : e.n == 2 ? 0x300 : 0x100;
  int n = 0;
  time_words(w, n, e.on1, bits);
  if (e.off1) time_words(w, n, e.off1, 0);
  if (e.on2) time_words(w, n, e.on2, bits);
  if (e.off2) time_words(w, n, e.off2, 0);
  // Tone 0 with repeat 0 gives 0x13C8, 0x1032, 0x13C8, 0x1032, 0x3000, 0x5000, 0. Repeat 1 adds no
  // repeat word, and repeat 2 adds 0x3001. Four times of at most two words plus these three make
  // 11, within the caller's 16.
  if (repeat == 0) w[n++] = 0x3000;
  else if (repeat >= 2) w[n++] = uint16_t(0x3000 + (repeat - 1));
  w[n++] = 0x5000;
  w[n++] = 0;
  return n;
}

// Any type other than a tone is read as a ring. Tone 6 gives 1000 + 3000 + 1000 + 3000 = 8000 ms,
// and cadence 2 gives 600 ms of ringing plus 4400 ms of silence, 5000 ms.
int kp_repeat_time(int type, int number) {
  if (type == KPEVENT_TONE_ON) {
    if (number < 0 || number >= TONE_TABLE_ENTRIES) return 0;
    const tone_entry& e = def_tone_table[number];
    return e.on1 + e.off1 + e.on2 + e.off2;
  }
  if (number < 0 || number >= 17) return 0;
  const ring_cadence& c = def_ring_cadence_table[number];
  int t = 0;
  for (int j = 0; j < c.m && j < 4; ++j) t += c.on[j] + c.off[j];
  return t;
}

int kp_gen_tone_on(int tcid, int tone, int repeat, int lvl) {
  if (tone < 0 || tone >= TONE_TABLE_ENTRIES) return 1;
  const tone_entry& e = def_tone_table[tone];
  uint16_t freqs[4] = {e.f1, e.f2, 0, 0};
  // A level of 0 means the entry's own level; the volume tables hold no zero, so tones started by
  // the task override it.
  uint16_t amp = uint16_t(lvl ? lvl : e.level);
  uint16_t amps[4] = {amp, amp, 0, 0};
  uint16_t words[16];
  int n = kp_tone_program(tone, repeat, words);
  tone_trace(XSPY_ENTER, "[%s]CALL-------------------dsp_tone_on2!", "kp_gen_tone_on");
  // The low bits are the directions of dsp_tone_generate: 3 sends the tone both ways on channel 1,
  // while other channels get 1, toward the telephone.
  send_program(tcid, freqs, amps, tcid == 1 ? 0x1003 : 0x1001, words, n);
  return 1;
}

int kp_gen_ring_on(int tcid, int ring_type, int cadence, int continuous, int offhook) {
  const ring_sound& s = def_ring_freq_table[clamp(ring_type, 16)];
  uint16_t freqs[4] = {}, amps[4] = {};
  int vol = clamp(main_mcb.ccb[0].volume[offhook ? kOffRing : kRing], 8);
  int period = 0;
  uint16_t mod[3];
  int n = s.n > 3 ? 3 : s.n;
  for (int k = 0; k < n; ++k) {
    freqs[k] = s.f[k];
    amps[k] = ring_level[vol];
    period += s.d[k];
    // Held to 999 ms so that a part fits one word of 5-ms units. A 42 ms part rounds up to 9
    // units, which gives 0x1109 for the first frequency and 0x1209 for the second.
    int d = s.d[k] > 999 ? 999 : s.d[k];
    mod[k] = uint16_t(0x1000 | (0x100 << k) | ((d + 4) / 5));
  }
  if (continuous) {
    uint16_t w[6];
    int m = 0;
    for (int k = 0; k < n; ++k) w[m++] = mod[k];
    w[m++] = 0x3000;
    w[m++] = 0;
    send_program(tcid, freqs, amps, 0x1001, w, m);
    return 1;
  }
  const ring_cadence& c = def_ring_cadence_table[clamp(cadence, 17)];
  // Each burst is a program of its own, and just the first has 0x1000 in its control word.
  for (int j = 0; j < c.m && j < 4; ++j) {
    uint16_t w[10];
    int m = 0;
    for (int k = 0; k < n; ++k) w[m++] = mod[k];
    // Repeats the parts for as many whole periods as fit the burst: 1000 ms over a period of 84 ms
    // is 11, the word 0x300A. This is the coding of kp_tone_program, 0x3000 plus the repeats less
    // one. The test of period avoids a division by zero.
    w[m++] = uint16_t(0x2FFF + (period ? c.on[j] / period : 0));
    if (c.off[j]) time_words(w, m, c.off[j], 0);
    w[m++] = 0;
    send_program(tcid, freqs, amps, j == 0 ? 0x1001 : 1, w, m);
  }
  return 1;
}

int kp_gen_beep_on(int tcid, int repeat, int volume_level) {
  return kp_gen_tone_on(tcid, TONE_BEEP, repeat, btone_level[clamp(volume_level, 8)]);
}

int kp_gen_keytone_on(int tcid, int volume_level) {
  // A volume outside 0 to 7 is refused here with 0, where the beep and the ring clamp theirs.
  if (!keytone_onoff || volume_level < 0 || volume_level >= 8) return 0;
  return kp_gen_tone_on(tcid, TONE_KEY, 0, keytone_level[volume_level]);
}

int get_keytone_onoff() { return keytone_onoff; }
void set_keytone_onoff(int flag) { keytone_onoff = flag ? 1 : 0; }

void set_tonetable(const uint8_t* r) {
  if (!r) return;
  for (int i = 0; i < 16; ++i, r += 10) {
    tone_entry& e = def_tone_table[i];
    // A nonzero r[4] makes the tone continuous: one second on with no silence, which the endless
    // repeat joins up.
    if (r[4]) {
      e.on1 = 1000;
      e.off1 = e.on2 = e.off2 = 0;
    } else {
      // Times come in units of 50 ms and frequencies in units of 10 Hz: 20 means 1000 ms and 35
      // means 350 Hz. Bytes 5, 8 and 9 are not read, and the entry's level is kept.
      e.on1 = uint16_t(r[0] * 50);
      e.off1 = uint16_t(r[1] * 50);
      e.on2 = uint16_t(r[2] * 50);
      e.off2 = uint16_t(r[3] * 50);
    }
    e.f1 = uint16_t(r[6] * 10);
    e.f2 = uint16_t(r[7] * 10);
    // Without a second frequency n must be 1, or the program would switch on a bit whose frequency
    // is 0.
    e.n = r[7] == 0 ? 1 : 2;
  }
}

void show_tonetable() {
  vx::printf("INDEX   f1   f2  on1 off1  on2 off2\n");
  vx::printf("====================================\n");
  for (int i = 0; i < 16; ++i) {
    const tone_entry& e = def_tone_table[i];
    vx::printf("  %02d: %04d %04d %04d %04d %04d %04d\n", i, e.f1, e.f2, e.on1, e.off1, e.on2, e.off2);
  }
}

int disable_recording() {
  dsp_conf_disconnect(0, 0, 0, 1, 0);
  dsp_conf_disconnect(0, 0, 1, 1, 0);
  // The mask 15 sets the four gains of channel 1 together, the transmit analog one to 30 and the
  // others to 0.
  dsp_gain_ctrl(1, 15, 0, 0, 30, 0);
  return 1;
}

int tonetimer_start(sim_xtmr* timer, int milliseconds, const char* name, int) {
  int rate = sysClkRateGet();
  // The time is cut to whole ticks, then turned back into ms: at 100 ticks a second 1255 ms
  // becomes 125 ticks and 1250 ms. The 64-bit product avoids overflow, and the mask keeps 16 bits
  // of ticks.
  uint32_t ticks = uint32_t(int64_t(milliseconds) * rate / 1000) & 0xFFFF;
  tone_trace(XSPY_ENTER, "DSPTONE: %s Timer run", name);
  return XtmrStart(timer, rate > 0 ? uint32_t(uint64_t(ticks) * 1000 / uint32_t(rate)) : 0, 0);
}

int tonetimer_abort(sim_xtmr* timer, const char* name) {
  tone_trace(XSPY_ENTER, "DSPTONE: %s Timeout", name);
  return XtmrAbort(timer);
}

uint16_t dimp_tdb_to_pf16(int16_t t) {
  // Half-dB steps counted from -80 dB, cut downward: -32 gives 153, which stands for -3.5 dB. The
  // limits 0 and 166 hold the result between -80 dB and +3 dB, where the amplitude reaches 32767.
  int i = (int(t) + 800) / 5;
  if (i < 0) i = 0;
  if (i > 166) i = 166;
  return uint16_t(std::lround(32767.0 * std::pow(10.0, (5.0 * i - 800.0 - 30.0) / 200.0)));
}
