// The voice and sound services that the platform's audio-path, tone, ring,
// beep, volume and RTP handlers drive (and the few the rest of the platform
// asks): DSP channel operations, the tone
// task's commands and the RTP manager. The voice subsystem sits above the
// platform, so it fills this table when it starts; until then every request
// is dropped, counted and noted once on the console.
#pragma once
#include <cstdint>

struct platform_voice_services {
  int (*app_open_channel)(int channel, int codec, int packet_time);
  int (*app_close_channel)(int channel);
  int (*app_voice_mode)(int channel, int path);   // path 0 handset, 1 speaker
  int (*app_idle_mode)(int channel);
  int (*app_handset_reconfig)(int channel);
  int (*app_speaker_reconfig)(int channel);
  int (*app_speaker_listen)(int channel);
  int (*app_mic_reconfig)(int channel, int on);
  int (*dsp_volume_control)(int channel, int connectivity, int level);
  int (*ring_volume_control)(int channel, int level);
  int (*offhook_ring_volume_control)(int channel, int level);
  int (*sidetone_enable)(int level, int level2);
  int (*enable_beeptone)();
  int (*enable_recording)();
  int (*dsp_conf_connect)(int a, int b, int c, int d, int e);
  int (*dsp_conf_disconnect)(int a, int b, int c, int d, int e);
  int (*dsp_tone_off)(int channel);
  int (*kp_tone_off)(int channel);
  int (*kp_tone_on)(int channel, int tone, int parameter);
  int (*kp_ring_off)(int channel);
  int (*kp_ring_on)(int channel, int ring, int parameter);
  int (*kp_beep_on)(int channel, int beep);
  int (*dsp_restart)(int rtp_running);
  // command 32 starts the streams between the two socket-address blocks
  // (four 32-bit words each), 33 stops them.
  int (*rtp_manager_control)(int command, int arg, const uint32_t* local_block, const uint32_t* remote_block,
                             int packet_time, int a6, int a7);
  // What MAIN, the logging service and the user-data transfer ask of the
  // voice subsystem: a DTMF key for the DTMF sender, the last call's RTCP
  // figures (jitter, total and lost packets), the server-address check and
  // the "dsp" console command. Not started: 0, 0s, refused (0), "not started".
  int (*key_buffer_for_dtmf)(int channel, int key);
  uint32_t (*get_qos_jitter)();
  uint32_t (*get_total_packet)();
  uint32_t (*get_qos_loss)();
  int (*IPisValid)(const char* text);
  int (*dsp_cmd_proc)(int argc, char** argv);
};

// Copies the table (null entries stay "not started"); null unregisters all.
void platform_register_voice(const platform_voice_services* services);
// The table in use: never null, every entry callable.
const platform_voice_services& platform_voice();
// Requests dropped because no voice service was registered for them.
uint32_t platform_voice_dropped();

// The voice subsystem's recording switch and whether recording runs on
// channel 1, and its first-SRTP-error flag (cleared at every RTP stop).
extern volatile uint32_t recording_option;
extern volatile uint32_t recording_start;
extern volatile uint32_t first_srtp_error_status;

// The call manager's protocol type (0 IAP, 1 the older key-phone protocol),
// through the function the call manager registers when it starts; 0 until then.
void platform_register_protocol_type(int (*fn)());
int platform_protocol_type();
