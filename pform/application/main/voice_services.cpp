// The door through which the voice subsystem and the call manager hand the
// platform their services when they start. Before that, each request is
// dropped and counted, and the first drop of each kind says so on the console.
#include "pform/application/main/voice_services.h"

#include <atomic>
#include "pform/application/main/service_door.h"
#include "vx_io.h"

// Routes each voice request through one table of function pointers that starts out filled with
// stubs. platform_register_voice puts the subsystem's functions in place of the stubs, and callers
// reach whichever is current through platform_voice, so they need no check for null. A stub counts
// its call through drop and returns 0. The protocol type follows the same idea with a single
// atomic pointer instead of a table. The three flags are plain globals that nothing here reads or
// changes.
volatile uint32_t recording_option = 0;
volatile uint32_t recording_start = 0;
volatile uint32_t first_srtp_error_status = 0;

namespace {

std::atomic<uint32_t> g_dropped{0};
std::atomic<int (*)()> g_protocol_type{nullptr};

// Counted here and among all the platform's dropped requests, which note
// each service once on the console.
void drop(const char* name) {
  g_dropped.fetch_add(1);
  platform_service_dropped("voice", name);
}

// The stubs match the table's signatures, so services with the same signature can share one. Those
// also share a name in the drop notes: d_tone stands for dsp_tone_off, kp_tone_off and
// kp_ring_off, all noted as "tone".
int d_ch(int) { drop("channel"); return 0; }
int d_ch2(int, int) { drop("channel"); return 0; }
int d_open(int, int, int) { drop("app_open_channel"); return 0; }
int d_close(int) { drop("app_close_channel"); return 0; }
int d_voice(int, int) { drop("app_voice_mode"); return 0; }
int d_idle(int) { drop("app_idle_mode"); return 0; }
int d_vol(int, int, int) { drop("dsp_volume_control"); return 0; }
int d_ring_vol(int, int) { drop("ring_volume_control"); return 0; }
int d_side(int, int) { drop("sidetone_enable"); return 0; }
int d_none() { drop("enable_beeptone"); return 0; }
int d_rec() { drop("enable_recording"); return 0; }
int d_conf(int, int, int, int, int) { drop("dsp_conf"); return 0; }
int d_tone(int) { drop("tone"); return 0; }
int d_tone_on(int, int, int) { drop("kp_tone_on"); return 0; }
int d_ring_on(int, int, int) { drop("kp_ring_on"); return 0; }
int d_beep(int, int) { drop("kp_beep_on"); return 0; }
int d_restart(int) { drop("dsp_restart"); return 0; }
int d_rtp(int, int, const uint32_t*, const uint32_t*, int, int, int) { drop("rtp_manager_control"); return 0; }
int d_dtmf(int, int) { drop("key_buffer_for_dtmf"); return 0; }
uint32_t d_jitter() { drop("get_qos_jitter"); return 0; }
uint32_t d_total() { drop("get_total_packet"); return 0; }
uint32_t d_loss() { drop("get_qos_loss"); return 0; }
int d_ip_valid(const char*) { drop("IPisValid"); return 0; }
int d_dsp_cmd(int, char**) {
  drop("dsp_cmd_proc");
  vx::printf("dsp: the voice subsystem is not started\n");
  return 0;
}

// Initialized by position, so the order must be that of the struct's fields. Many stubs share a
// signature, and swapping two of those would compile and merely report the wrong service.
const platform_voice_services kNotStarted = {
    d_open, d_close, d_voice, d_idle, d_ch, d_ch, d_ch, d_ch2, d_vol, d_ring_vol, d_ring_vol, d_side,
    d_none, d_rec, d_conf, d_conf, d_tone, d_tone, d_tone_on, d_tone, d_ring_on, d_beep, d_restart, d_rtp,
    d_dtmf, d_jitter, d_total, d_loss, d_ip_valid, d_dsp_cmd,
};

platform_service_table<platform_voice_services> g_table(&kNotStarted);

}  // namespace

void platform_register_voice(const platform_voice_services* s) {
  using E = platform_voice_services;
  // A new service needs its field in the struct, a stub in kNotStarted and an entry in this list.
  g_table.register_entries(s,
    &E::app_open_channel, &E::app_close_channel, &E::app_voice_mode, &E::app_idle_mode,
    &E::app_handset_reconfig, &E::app_speaker_reconfig, &E::app_speaker_listen,
    &E::app_mic_reconfig, &E::dsp_volume_control, &E::ring_volume_control,
    &E::offhook_ring_volume_control, &E::sidetone_enable, &E::enable_beeptone,
    &E::enable_recording, &E::dsp_conf_connect, &E::dsp_conf_disconnect, &E::dsp_tone_off,
    &E::kp_tone_off, &E::kp_tone_on, &E::kp_ring_off, &E::kp_ring_on, &E::kp_beep_on,
    &E::dsp_restart, &E::rtp_manager_control, &E::key_buffer_for_dtmf, &E::get_qos_jitter,
    &E::get_total_packet, &E::get_qos_loss, &E::IPisValid, &E::dsp_cmd_proc);
}

const platform_voice_services& platform_voice() { return g_table.get(); }

uint32_t platform_voice_dropped() { return g_dropped.load(); }

void platform_register_protocol_type(int (*fn)()) { g_protocol_type.store(fn); }

int platform_protocol_type() {
  // The pointer is loaded once, so the test and the call use the same value even if another task
  // registers or clears it in between.
  int (*fn)() = g_protocol_type.load();
  return fn ? fn() : 0;
}
