// The audio-path, tone, ring, beep and volume handlers that the call
// manager's DSP requests run at once in its own task (cm_send_to_dsp_message):
// they keep the audio-path words of main_mcb (speaker, headset, hook, mute)
// and turn each request into the voice subsystem's channel operations.
// Channel 0 carries the call, channel 1 the beep tone and recording.
#pragma once
#include <cstdint>

// Audio-path events of dsp_action_api.
enum : uint8_t {
  DSP_ACTION_SPEAKER_ON = 0,
  DSP_ACTION_SPEAKER_OFF = 1,
  DSP_ACTION_MUTE_ON = 2,
  DSP_ACTION_MUTE_OFF = 3,
  DSP_ACTION_HEADSET_ON = 4,
  DSP_ACTION_HEADSET_OFF = 5,
  DSP_ACTION_MUTE_RELEASE = 6,   // release a speaker-mode mute
  DSP_ACTION_SPK_MIC_OFF = 7,    // speaker-mode microphone off
};

// Connectivities of the two receive paths.
constexpr int DSP_CONN_HANDSET = 0x8000;
constexpr int DSP_CONN_SPEAKER = 0x2000;

// Each returns 1.
int dsp_action_api(uint8_t event, uint8_t arg);
int dsp_tone_action_api(uint8_t event, uint8_t arg);
int dsp_ringtone_action_api(uint8_t event, uint8_t arg);
int dsp_beeptone_action_api(uint8_t beep);
int dsp_volume_action_api(uint8_t event, uint8_t level);
// A write to the DSP failed: restart the DSP (also called by the voice subsystem).
int dsp_error_action_api();
