// The call manager's audio requests: the audio path (speaker, handset,
// headset, mute), tones, rings, the beep on channel 1, the volume levels and
// the restart after a failed DSP write. Every handler traces under "SM" and
// acts on the audio-path words as it reads them at entry.
#include "pform/application/main/audio_action.h"

#include "mxp.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/rtp_action.h"
#include "pform/application/main/voice_services.h"
#include "vx_io.h"

namespace {

// Keeps the speaker, headset and mute words in main_mcb and derives the voice calls for channel 0
// from them and the hook state, which is only read here. Each request first updates its own word
// and then picks a path, so the outcome depends on the requests before it. Tone, ring and volume
// requests do not look at these words; the beep does, to choose the mode of channel 1. Event
// numbers outside the handled ranges have no effect on the audio, and the handlers still return 1.
int sm() { return main_mcb.spy[MCB_SPY_SM]; }
const char* tf(uint32_t v) { return v ? "TRUE" : "FALSE"; }
const platform_voice_services& voice() { return platform_voice(); }

// The connect call undoes the disconnect made by mute-on with the same arguments. The microphone
// is switched back on only in speaker mode, just as mute-on switches it off only there.
void mute_release_path() {
  voice().dsp_conf_connect(0, 0, 0, 0, 1);
  if (main_mcb.speaker) voice().app_mic_reconfig(0, 1);
}

// A nonzero arg asks for plain speaker mode, which a connected headset blocks after the speaker
// word has been set. With arg 0, a headset or a lifted handset gives common listening, and only
// with neither is the tone stopped and the speaker path set up.
void speaker_on(uint8_t arg) {
  main_mcb.speaker = 1;
  uint32_t headset = main_mcb.headset, hook = main_mcb.hook_status;
  if (arg) {
    Xspy(sm(), XSPY_EVENT, "[SM]dsp_action: SPEAKMODE. check on. HDSET(%s)", tf(headset));
    if (headset) return;
    voice().dsp_tone_off(0);
    voice().app_speaker_reconfig(0);
    return;
  }
  Xspy(sm(), XSPY_EVENT, "[SM]dsp_action: SPEAKMODE. check off. HDSET(%s)", tf(headset));
  Xspy(sm(), XSPY_EVENT, "[SM]         - hook_status(%s)\n", tf(hook));
  if (headset) {
    vx::printf("Headset mode. event 'speaker on' - common listen mode\n");
    voice().app_speaker_listen(0);
  } else if (hook) {
    Xspy(sm(), XSPY_EVENT, "KP: common listen mode. (Hook Off and Speaker Mode)\n");
    voice().app_speaker_listen(0);
  } else {
    voice().dsp_tone_off(0);
    Xspy(sm(), XSPY_EVENT, "KP: normal mode. (Hook on and Speaker Mode)\n");
    voice().app_speaker_reconfig(0);
  }
}

// A nonzero arg moves the audio to the handset path unless a headset is connected. With arg 0 the
// hook counts too: no headset and on hook leaves the path alone, while every other combination
// sets up the handset path.
void speaker_off(uint8_t arg) {
  main_mcb.speaker = 0;
  uint32_t headset = main_mcb.headset, hook = main_mcb.hook_status;
  if (arg) {
    Xspy(sm(), XSPY_EVENT, "[SM]dsp_action: HANDSET. check on. headset(%s)", tf(headset));
    if (!headset) voice().app_handset_reconfig(0);
    return;
  }
  Xspy(sm(), XSPY_EVENT, "[SM]dsp_action: HANDSET. check off. headset(%s)", tf(headset));
  Xspy(sm(), XSPY_EVENT, "%s", hook ? "Hook Off" : "Hook On");
  if (!headset) {
    if (!hook) {
      Xspy(sm(), XSPY_EVENT, "KP: skip mode. (Hook On and Handset Mode)");
      return;
    }
    voice().app_handset_reconfig(0);
    return;
  }
  // The protocol type only selects the trace text here; the handset path is set up either way.
  if (platform_protocol_type() == 0)
    Xspy(sm(), XSPY_EVENT, "IAP: Handset on(Hook off). ");
  else
    Xspy(sm(), XSPY_EVENT, "%s", hook == 0 ? "KP: Handset on(Hook off). " : "KP: NOP");
  voice().app_handset_reconfig(0);
}

}  // namespace

int dsp_action_api(uint8_t event, uint8_t arg) {
  switch (event) {
    case DSP_ACTION_SPEAKER_ON: speaker_on(arg); break;
    case DSP_ACTION_SPEAKER_OFF: speaker_off(arg); break;
    case DSP_ACTION_MUTE_ON:
      Xspy(sm(), XSPY_EVENT, "MUTE ON");
      main_mcb.mute = 1;
      Xspy(sm(), XSPY_EVENT, "CALL dsp_conf_disconnect-----------(%s) ", "dsp_action_api");
      voice().dsp_conf_disconnect(0, 0, 0, 0, 1);
      // The microphone is reconfigured only in speaker mode; with the handset or headset the
      // conference disconnect alone does the muting.
      if (main_mcb.speaker) voice().app_mic_reconfig(0, 0);
      break;
    case DSP_ACTION_MUTE_OFF:
      Xspy(sm(), XSPY_EVENT, "MUTE OFF");
      main_mcb.mute = 0;
      mute_release_path();
      break;
    case DSP_ACTION_HEADSET_ON:
      Xspy(sm(), XSPY_EVENT, "HDSET ON");
      main_mcb.headset = 1;
      voice().app_handset_reconfig(0);  // the headset uses the handset path
      break;
    case DSP_ACTION_HEADSET_OFF:
      Xspy(sm(), XSPY_EVENT, "HDSET OFF");
      main_mcb.headset = 0;
      voice().app_speaker_reconfig(0);
      break;
    case DSP_ACTION_MUTE_RELEASE:
      // Does nothing unless a mute is active. Outside speaker mode only the mute word is cleared
      // and no voice call is made.
      if (main_mcb.mute == 1) {
        main_mcb.mute = 0;
        if (main_mcb.speaker) mute_release_path();
      }
      break;
    case DSP_ACTION_SPK_MIC_OFF:
      if (main_mcb.speaker && platform_protocol_type() != 0) {
        vx::printf("SPK mode.... MIC Off !!!\n");
        // Recording the microphone-off as a mute lets a later DSP_ACTION_MUTE_RELEASE, which tests
        // for mute 1, switch the microphone back on.
        if (main_mcb.mute == 0) main_mcb.mute = 1;
        voice().app_mic_reconfig(0, 0);
      }
      break;
    default: vx::printf("Unknown dsp_action\n\n"); break;
  }
  return 1;
}

// Event 0 stops the tone and 16 to 31 start tones 0 to 15; others are ignored. An arg of 0 or 255
// means no parameter, so event 18 with arg 255 starts tone 2 with parameter 0.
int dsp_tone_action_api(uint8_t event, uint8_t arg) {
  if (event == 0) {
    voice().kp_tone_off(0);
  } else if (event >= 16 && event <= 31) {
    int parameter = (arg == 0 || arg == 255) ? 0 : arg;
    voice().kp_tone_on(0, event - 16, parameter);
  }
  return 1;
}

// Event 0 stops the ring and 1 to 16 start rings 0 to 15, so event 5 starts ring 4. Higher numbers
// are ignored.
int dsp_ringtone_action_api(uint8_t event, uint8_t arg) {
  if (event == 0)
    voice().kp_ring_off(0);
  else if (event <= 16)
    voice().kp_ring_on(0, event - 1, arg);
  return 1;
}

int dsp_beeptone_action_api(uint8_t beep) {
  static const char kName[] = "dsp_beeptone_action_api";
  Xspy(sm(), XSPY_EVENT, "%s--------:: recording_option (%d)", kName, (int)recording_option);
  // While recording is on, channel 1 is left as it is and the beep is simply started on it;
  // rebuilding the channel would close it under the recording.
  if (!recording_option) {
    // channel 1 is rebuilt for the beep with the coding of the current call
    Xspy(sm(), XSPY_EVENT, "%s(%d)", kName, __LINE__);
    // The channel is closed before it is opened so that it takes on the current coding and packet
    // time.
    voice().app_close_channel(1);
    voice().app_open_channel(1, (int)g_tx_coding_type, (int)g_ptime);
    if (main_mcb.headset) {
      Xspy(sm(), XSPY_EVENT, "[SM] %s(%d) HDSET mode. app_voice_mode(1,0)", kName, __LINE__);
      voice().app_voice_mode(1, 0);
    } else {
      uint32_t hook = main_mcb.hook_status;
      Xspy(sm(), XSPY_EVENT, "[SM] %s(%d) Normal mode(Hook %s). app_voice_mode", kName, __LINE__,
           hook ? "Off" : "On");
      // The second argument is 1 only with no headset and the handset on hook; a headset or a
      // lifted handset gives 0.
      voice().app_voice_mode(1, hook ? 0 : 1);
    }
    voice().enable_beeptone();
  }
  voice().kp_beep_on(1, beep);
  return 1;
}

int dsp_volume_action_api(uint8_t event, uint8_t level) {
  uint16_t* v = main_mcb.ccb[0].volume;
  switch (event) {
    case 0: voice().ring_volume_control(0, level); break;
    case 1: voice().dsp_volume_control(0, DSP_CONN_HANDSET, level); break;
    case 2: voice().dsp_volume_control(0, DSP_CONN_SPEAKER, level); break;
    // The level is capped, so 20 is stored as 15. Events 3 and 6 only store their level, event 4
    // stores and applies it, and the others go straight to the voice subsystem.
    case 3: v[3] = level > 15 ? 15 : level; break;
    case 4:
      v[4] = level;
      voice().sidetone_enable(level, 0);
      break;
    case 6: v[6] = level; break;
    case 13: voice().offhook_ring_volume_control(0, level); break;
    default: break;
  }
  return 1;
}

int dsp_error_action_api() {
  Xspy(sm(), XSPY_EVENT, "DSP Fatal: Can't write rtp pkt or signal to dsp");
  // The word stays 0 for as long as the restart runs and goes back to 1 after it. dsp_restart is
  // also told whether RTP was running.
  main_mcb.dsp_downloaded = 0;
  voice().dsp_restart((int)main_mcb.rtp_running);
  main_mcb.dsp_downloaded = 1;
  return 1;
}
