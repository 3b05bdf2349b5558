// The door through which the voice subsystem and the call manager hand the
// platform their services when they start. Before that, each request is
// dropped and counted, and the first drop of each kind says so on the console.
#include "pform/application/main/voice_services.h"

#include <atomic>
#include "pform/application/main/service_door.h"
#include "vx_io.h"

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

const platform_voice_services kNotStarted = {
    d_open, d_close, d_voice, d_idle, d_ch, d_ch, d_ch, d_ch2, d_vol, d_ring_vol, d_ring_vol, d_side,
    d_none, d_rec, d_conf, d_conf, d_tone, d_tone, d_tone_on, d_tone, d_ring_on, d_beep, d_restart, d_rtp,
    d_dtmf, d_jitter, d_total, d_loss, d_ip_valid, d_dsp_cmd,
};

platform_service_table<platform_voice_services> g_table(&kNotStarted);

using platform_door::take;

}  // namespace

void platform_register_voice(const platform_voice_services* s) {
  const platform_voice_services& n = kNotStarted;
  platform_voice_services t = kNotStarted;
  if (s) {
    take(t.app_open_channel, s->app_open_channel, n.app_open_channel);
    take(t.app_close_channel, s->app_close_channel, n.app_close_channel);
    take(t.app_voice_mode, s->app_voice_mode, n.app_voice_mode);
    take(t.app_idle_mode, s->app_idle_mode, n.app_idle_mode);
    take(t.app_handset_reconfig, s->app_handset_reconfig, n.app_handset_reconfig);
    take(t.app_speaker_reconfig, s->app_speaker_reconfig, n.app_speaker_reconfig);
    take(t.app_speaker_listen, s->app_speaker_listen, n.app_speaker_listen);
    take(t.app_mic_reconfig, s->app_mic_reconfig, n.app_mic_reconfig);
    take(t.dsp_volume_control, s->dsp_volume_control, n.dsp_volume_control);
    take(t.ring_volume_control, s->ring_volume_control, n.ring_volume_control);
    take(t.offhook_ring_volume_control, s->offhook_ring_volume_control, n.offhook_ring_volume_control);
    take(t.sidetone_enable, s->sidetone_enable, n.sidetone_enable);
    take(t.enable_beeptone, s->enable_beeptone, n.enable_beeptone);
    take(t.enable_recording, s->enable_recording, n.enable_recording);
    take(t.dsp_conf_connect, s->dsp_conf_connect, n.dsp_conf_connect);
    take(t.dsp_conf_disconnect, s->dsp_conf_disconnect, n.dsp_conf_disconnect);
    take(t.dsp_tone_off, s->dsp_tone_off, n.dsp_tone_off);
    take(t.kp_tone_off, s->kp_tone_off, n.kp_tone_off);
    take(t.kp_tone_on, s->kp_tone_on, n.kp_tone_on);
    take(t.kp_ring_off, s->kp_ring_off, n.kp_ring_off);
    take(t.kp_ring_on, s->kp_ring_on, n.kp_ring_on);
    take(t.kp_beep_on, s->kp_beep_on, n.kp_beep_on);
    take(t.dsp_restart, s->dsp_restart, n.dsp_restart);
    take(t.rtp_manager_control, s->rtp_manager_control, n.rtp_manager_control);
    take(t.key_buffer_for_dtmf, s->key_buffer_for_dtmf, n.key_buffer_for_dtmf);
    take(t.get_qos_jitter, s->get_qos_jitter, n.get_qos_jitter);
    take(t.get_total_packet, s->get_total_packet, n.get_total_packet);
    take(t.get_qos_loss, s->get_qos_loss, n.get_qos_loss);
    take(t.IPisValid, s->IPisValid, n.IPisValid);
    take(t.dsp_cmd_proc, s->dsp_cmd_proc, n.dsp_cmd_proc);
  }
  g_table.install(t);
}

const platform_voice_services& platform_voice() { return g_table.get(); }

uint32_t platform_voice_dropped() { return g_dropped.load(); }

void platform_register_protocol_type(int (*fn)()) { g_protocol_type.store(fn); }

int platform_protocol_type() {
  int (*fn)() = g_protocol_type.load();
  return fn ? fn() : 0;
}
