// The voice channels of the DSP as the host keeps them: the state of each
// channel (CLOSE, IDLE, DTMF, VOICE), the legal transitions with the DSP
// commands each sends in its fixed order, and the acoustic set-up of the
// audio path (handset or speaker) with its gain tables. The state lives in
// the channel blocks of main_mcb.
//
// Not here: the volume messages and the recording and beep mixing beyond
// their connect messages.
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
