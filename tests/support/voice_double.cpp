// Recording stand-in for the voice services the platform drives.
#include "support/voice_double.h"

#include <string>

#include "pform/application/main/voice_services.h"
#include "support/platform_doubles.h"

namespace voice_double {
namespace {

// Joins the name and the arguments into one entry of platform_double's list. The result is 1
// whatever the arguments, so a caller that tests it sees the same answer from every recorded
// service.
int rec(const char* name, std::initializer_list<long> v) {
  platform_double::record(std::string(name) + "(" + platform_double::args(v) + ")");
  return 1;
}

int open_ch(int c, int codec, int pt) { return rec("app_open_channel", {c, codec, pt}); }
int close_ch(int c) { return rec("app_close_channel", {c}); }
int voice_mode(int c, int p) { return rec("app_voice_mode", {c, p}); }
int idle_mode(int c) { return rec("app_idle_mode", {c}); }
int handset(int c) { return rec("app_handset_reconfig", {c}); }
int speaker(int c) { return rec("app_speaker_reconfig", {c}); }
int listen(int c) { return rec("app_speaker_listen", {c}); }
int mic(int c, int on) { return rec("app_mic_reconfig", {c, on}); }
int volume(int c, int conn, int l) { return rec("dsp_volume_control", {c, conn, l}); }
int ring_vol(int c, int l) { return rec("ring_volume_control", {c, l}); }
int offhook_ring_vol(int c, int l) { return rec("offhook_ring_volume_control", {c, l}); }
int sidetone(int a, int b) { return rec("sidetone_enable", {a, b}); }
int beeptone() { return rec("enable_beeptone", {}); }
int recording() { return rec("enable_recording", {}); }
int conf_on(int a, int b, int c, int d, int e) { return rec("dsp_conf_connect", {a, b, c, d, e}); }
int conf_off(int a, int b, int c, int d, int e) { return rec("dsp_conf_disconnect", {a, b, c, d, e}); }
int dsp_tone_off(int c) { return rec("dsp_tone_off", {c}); }
// Recorded as kp_tone_off, apart from dsp_tone_off above, so a test can tell which of the two was
// asked for.
int tone_off(int c) { return rec("kp_tone_off", {c}); }
int tone_on(int c, int n, int p) { return rec("kp_tone_on", {c, n, p}); }
int ring_off(int c) { return rec("kp_ring_off", {c}); }
int ring_on(int c, int n, int p) { return rec("kp_ring_on", {c, n, p}); }
int beep_on(int c, int b) { return rec("kp_beep_on", {c, b}); }
int restart(int r) { return rec("dsp_restart", {r}); }
// Of each address array only the second word, l[1] or r[1], is recorded, so a non-null array needs
// at least two words. A null pointer is recorded as -1.
int rtp(int cmd, int a, const uint32_t* l, const uint32_t* r, int pt, int a6, int a7) {
  return rec("rtp_manager_control", {cmd, a, l ? (long)l[1] : -1, r ? (long)r[1] : -1, pt, a6, a7});
}

int dtmf(int c, int k) { return rec("key_buffer_for_dtmf", {c, k}); }
// Fills three slots of the table. This and the next two functions give fixed answers and leave no
// entry in the call list.
uint32_t qos_zero() { return 0; }
int ip_valid(const char*) { return 1; }
int dsp_cmd(int, char**) { return 0; }

// The entries are matched to the struct's members by position alone. Many share a signature, such
// as close_ch and idle_mode, so swapping them would still compile but record the wrong name.
const platform_voice_services kTable = {
    open_ch,  close_ch,  voice_mode, idle_mode,    handset,  speaker, listen,  mic,
    volume,   ring_vol,  offhook_ring_vol, sidetone, beeptone, recording, conf_on, conf_off,
    dsp_tone_off, tone_off, tone_on, ring_off,     ring_on,  beep_on, restart, rtp,
    dtmf, qos_zero, qos_zero, qos_zero, ip_valid, dsp_cmd,
};

}  // namespace

void install() {
  platform_register_voice(&kTable);
  // Clearing comes after the registration, so the test starts from an empty list even if
  // registering led to calls.
  platform_double::clear_calls();
}

// The call list is left as it is, so a test can still read it afterwards.
void remove() { platform_register_voice(nullptr); }

}  // namespace voice_double
