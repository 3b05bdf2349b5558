// The voice channels of the DSP as the host keeps them: the state of each
// channel (CLOSE, IDLE, DTMF, VOICE), the legal transitions with the DSP
// commands each sends in its fixed order, and the acoustic set-up of the
// audio path (handset or speaker) with its gain tables. The state lives in
// the channel blocks of main_mcb.
//
// Also the volume levels the call manager sends, the recording and beep
// connections, and a few utilities (address-text checks, the Ethernet link
// display, the gain table display, an MXP timer helper).
#pragma once
#include <cstdint>

constexpr uint16_t DSP_STATUS_CLOSE = 0;
constexpr uint16_t DSP_STATUS_IDLE = 1;
constexpr uint16_t DSP_STATUS_DTMF = 2;
constexpr uint16_t DSP_STATUS_VOICE = 3;
constexpr int DSP_PATH_HANDSET = 0x8000;
constexpr int DSP_PATH_SPEAKER = 0x2000;

// Each returns 1 done, 0 refused (traced).
int app_open_channel(int ch, int codec, int ptime);
int app_dtmf_mode(int ch);
int app_voice_mode(int ch, int speaker);
int app_idle_mode(int ch);
int app_close_channel(int ch);
void app_set_dsp_status(int ch, uint16_t status);
const char* app_get_dsp_status(int ch);
int app_get_dsp_mode(int ch);

// The DSP codec type of a call-manager codec number (1 to 7; else u-law).
int app_codec_to_dsp(int codec);

// The audio path: handset (0x8000) or speaker (0x2000), common = group listening.
void app_phone_control(int ch, int path, int common);
int app_handset_reconfig(int ch);
int app_speaker_reconfig(int ch);
int app_speaker_listen(int ch);
int enable_recording();
int enable_beeptone();
// Forgets the levels set up by the first audio-path call (a new run).
void app_channel_reset();

int app_get_dsp_string(int ch);
// Switches the speaker microphone (bit 2 of the speaker connectivity).
int app_mic_reconfig(int ch, int on);
// Re-applies the gains of the path after a volume change.
void app_phone_control2(int ch, int path);

// ---- volumes (levels beyond a table are clamped when applied) ----
int dsp_volume_control(int ch, int path, int level);
int dsp_volume_headset_ring_control(int ch, int path, int level);
int ring_volume_control(int ch, int level);
int offhook_ring_volume_control(int ch, int level);
int set_offhook_vol(int ch, int level);
void set_volume_all(int ring_vol, int hs_rx_vol, int spk_rx_vol, int ring_freq, int side_vol, int key_vol,
                    int tx_vol, int off_ring_vol);
void set_opp_device(int v);
void set_opp_device_KP(int v);
// The stored level of a channel: 0 ring, 1 handset receive, 2 speaker
// receive, 3 ring type, 4 sidetone, 5 key tone, 6 transmit, 7 off-hook ring.
int app_get_volume(int ch, int which);

// ---- utilities ----
int IPisValid(const char* text);
// The same on keypad text ('*' for '.'); a text of more than 23 characters is refused.
int check_ip_format(const char* text);
int app_get_ip_addr(char* buffer);
void eimshow();
void show_gain_table(int kind);
struct sim_xtmr;
int apptimer_start(sim_xtmr* timer, int seconds, int argument);
int apptimer_abort(sim_xtmr* timer);
