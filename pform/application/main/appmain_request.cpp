// The call manager's direct requests to the platform: DSP and tone requests,
// RTP start and stop, text-display, LED and set-up-menu requests. Each runs
// its handler at once in the caller's task; none passes through MAIN's queue.
#include <cstdio>

#include "pform/application/main/appmain.h"
#include "pform/application/main/audio_action.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/rtp_action.h"
#include "pform/application/main/led.h"
#include "pform/application/main/test_aids.h"
#include "pform/application/main/uiu_services.h"
#include "pform/application/main/voice_services.h"
#include "vx_io.h"
#include "vxworks.h"

// Maps the call manager's numbered requests onto the audio, RTP, display and LED handlers,
// narrowing most arguments to bytes on the way, so 256 arrives as 0. The functions share no queue
// or lock and return 1 even for an unknown or skipped request, so the result tells the caller
// nothing about success. The set-up-menu request calls no handler and only leaves its outcome in
// aom_set_result.
int cm_send_to_dsp_message(uint32_t event, uint32_t arg1, uint32_t arg2) {
  uint8_t a1 = (uint8_t)arg1, a2 = (uint8_t)arg2;
  switch (event) {
    case 0: dsp_action_api(a1, a2); break;
    case 1: dsp_tone_action_api(a1, a2); break;
    case 2:
      dsp_ringtone_action_api(a1, a2);
      // Only ring request 1 also sends this message, after the ring has been started; the other
      // rings and ring-off do not.
      if (a1 == 1) lcs_send_message(1);
      break;
    case 3: dsp_beeptone_action_api(a1); break;
    case 4: dsp_volume_action_api(a1, a2); break;
    case 6: dsp_error_action_api(); break;
    case 8: platform_voice().key_buffer_for_dtmf(0, a1); break;
    default: logMsg("APPMAIN: Unknown EVENT_DSP\n"); break;
  }
  return 1;
}

int cm_send_to_rtp_message(uint32_t event, uint32_t codec, uint32_t packet_time, const uint32_t* local_block,
                           const uint32_t* remote_block) {
  int spy = main_mcb.spy[MCB_SPY_RTP];
  switch (event) {
    case 0: {
      Xspy(spy, XSPY_EVENT, "[RTP] : RTP Start\n");
      // A packet time below 10 starts nothing, though the caller still gets 1.
      if (packet_time < 10) break;
      static const uint32_t kNone[4] = {0, 0, 0, 0};
      // A null block is replaced by four zeros. A block that is given must hold at least four
      // words, since all four are read.
      const uint32_t* l = local_block ? local_block : kNone;
      const uint32_t* r = remote_block ? remote_block : kNone;
      rtp_start_action_api(codec, packet_time, l[0], l[1], l[2], l[3], r[0], r[1], r[2], r[3]);
      break;
    }
    case 1:
      Xspy(spy, XSPY_EVENT, "[RTP] : RTP Stop\n");
      rtp_stop_action_api();
      break;
    default: logMsg("APPMAIN: Unknown EVENT_DSP\n"); break;
  }
  return 1;
}

int cm_send_to_lcd_message(uint32_t event, uint32_t arg1, uint32_t arg2, const char* data) {
  platform_uiu().lcd_report_message((uint8_t)event, (uint8_t)arg1, (uint8_t)arg2, data);
  return 1;
}

int cm_send_to_led_message(uint32_t command, uint32_t led, uint32_t colour, uint32_t speed) {
  // The led argument is passed at full width, unlike the other three, which are cut to a byte.
  led_report_message((uint8_t)command, led, (uint8_t)colour, (uint8_t)speed);
  return 1;
}

int cm_send_to_menusetup_message(uint32_t event, uint32_t result) {
  if (event != 0) return 1;
  // The result is stored shifted by one: 0 becomes 1, 1 becomes 2 and anything else becomes 3. The
  // initial 0 of aom_set_result therefore still means that no result has come in.
  if (result == 0) {
    aom_set_result = 1;
    vx::printf("cm_send_to_menusetup_message: setup_ip_aom_complete...\n");
  } else if (result == 1) {
    aom_set_result = 2;
    vx::printf("cm_send_to_menusetup_message: setup_ip_aom_noanswer...\n");
  } else {
    aom_set_result = 3;
    vx::printf("cm_send_to_menusetup_message: setup_ip_aom_fail...\n");
  }
  return 1;
}
