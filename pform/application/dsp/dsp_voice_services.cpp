// Registers the voice subsystem's services with the platform (see
// dsp_voice_services.h). Entries the voice side has not built stay with the
// platform's "not started" stand-ins.
#include "pform/application/dsp/dsp_voice_services.h"

#include "pform/application/dsp/dsp_boot.h"
#include "pform/application/dsp/dsp_channel.h"
#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/dsp/dsp_shell_cmd.h"
#include "pform/application/dsp/dsp_d2m.h"
#include "pform/application/dsp/dsp_dtmf.h"
#include "pform/application/dsp/dsp_tone.h"
#include "pform/application/dsp/rtcp_report.h"
#include "pform/application/dsp/rtp_manager.h"
#include "pform/application/dsp/qos_report.h"
#include "pform/application/main/voice_services.h"
#include "target/shell.h"

namespace {
// Fits the voice side's functions to the platform's table of service pointers and hands that table
// over. The small wrappers in the unnamed namespace forward their arguments and answer 1 whatever
// happened below them, so a caller learns nothing about failure from these entries. The
// registering function fills the table first, passes it to the platform, then connects the RTCP
// sender, the shell symbols and the acoustic tests.
int sidetone(int a, int b) {
  sidetone_enable(a, b);
  return 1;
}
int conf_connect(int ch, int a, int b, int c, int d) {
  dsp_conf_connect(ch, a, b, c, d);
  return 1;
}
int conf_disconnect(int ch, int a, int b, int c, int d) {
  dsp_conf_disconnect(ch, a, b, c, d);
  return 1;
}
int tone_off(int ch) {
  dsp_tone_off(ch);
  return 1;
}
// the call manager's dial keys go with the telephone-event payload type
int dtmf_key(int ch, int key) { return key_buffer_for_dtmf(ch, key, 101); }
}  // namespace

void dsp_register_voice_services() {
  // The empty braces initialise the whole table, so an entry not assigned below has a defined
  // value instead of whatever was on the stack.
  platform_voice_services s{};
  s.app_open_channel = app_open_channel;
  s.app_close_channel = app_close_channel;
  s.app_voice_mode = app_voice_mode;
  s.app_idle_mode = app_idle_mode;
  s.app_handset_reconfig = app_handset_reconfig;
  s.app_speaker_reconfig = app_speaker_reconfig;
  s.app_speaker_listen = app_speaker_listen;
  s.sidetone_enable = sidetone;
  s.enable_beeptone = enable_beeptone;
  s.enable_recording = enable_recording;
  s.dsp_conf_connect = conf_connect;
  s.dsp_conf_disconnect = conf_disconnect;
  s.dsp_tone_off = tone_off;
  s.dsp_restart = dsp_restart;
  s.get_qos_jitter = get_qos_jitter;
  s.get_total_packet = get_total_packet;
  s.get_qos_loss = get_qos_loss;
  // The table takes the variant with separate arguments. It packs both 16-byte address blocks and
  // three 32-bit words into the 44-byte block that rtp_manager_control reads.
  s.rtp_manager_control = rtp_manager_command;
  s.key_buffer_for_dtmf = dtmf_key;
  s.kp_tone_off = kp_tone_off;
  s.kp_tone_on = kp_tone_on;
  s.kp_ring_off = kp_ring_off;
  s.kp_ring_on = kp_ring_on;
  s.kp_beep_on = kp_beep_on;
  s.IPisValid = IPisValid;
  s.app_mic_reconfig = app_mic_reconfig;
  s.dsp_volume_control = dsp_volume_control;
  s.ring_volume_control = ring_volume_control;
  s.offhook_ring_volume_control = offhook_ring_volume_control;
  s.dsp_cmd_proc = dsp_cmd_proc;
  platform_register_voice(&s);
  // Closes the loop of the periodic report: generateRTCPpacket merely requests statistics, and the
  // report leaves when the DSP's answer reaches this function.
  dsp_register_rtcp_sender(rtcp_send_report);
  // the voice side's shell aids, by name on the target shell
  sim::shell_add_symbol("rtpc", rtpc);
  sim::shell_add_symbol("show_gain_table", show_gain_table);
  sim::shell_add_symbol("eimshow", eimshow);
  sim::shell_add_symbol("app_get_dsp_string", app_get_dsp_string);
  sim::shell_add_symbol("gen_dtmf", gen_dtmf);
  sim::shell_add_symbol("show_tonetable", show_tonetable);
  sim::shell_add_symbol("main_time", main_time);
  sim::shell_add_symbol("qos_test_print", qos_test_print);
  sim::shell_add_symbol("sendtest", sendtest);
  dsp_acoustic_tests_init();
}
