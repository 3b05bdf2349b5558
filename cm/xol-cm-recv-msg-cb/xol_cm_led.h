// The PBX's LED, icon and screen-mode messages: the LEDs of the telephone
// and the LED marks of its program keys, the ring LED's colour, background
// music, the key mode, the volume window, and the video-call and icon
// reports that are only traced. Hardware LEDs go to the platform's LED task;
// key marks reach the applications as the LED indication.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

enum : uint8_t {
  LARGE_LED_DATA = 0x1E,
  NORMAL_DGP_RINGLED = 0x22,
  LARGE_BGM_STATE = 0x43,
  LARGE_VIDEO_CONN = 0x50,
  LARGE_ICON_STATUS = 0x65,
  LARGE_LCDKEY_MODE = 0x66,
  LARGE_VOL_WINDOW = 0x67,
  LARGE_VIDEO_RESEND = 0x68,
};

// The hardware LEDs the PBX names (device numbers of 0x78 and above; below
// 100 a device is a program key).
enum : uint8_t {
  Q_CM_LED_DEV_SPEAKER = 0x78,
  Q_CM_LED_DEV_HOLD = 0x79,
  Q_CM_LED_DEV_TRANSFER = 0x7A,
  Q_CM_LED_DEV_RINGED = 0x7D,
  Q_CM_LED_DEV_RINGED_BUSY = 0x7E,
};
constexpr int Q_CM_LED_KEYS = 100;
// The LED task's commands.
enum : uint32_t { Q_CM_LED_CMD_ON = 1, Q_CM_LED_CMD_FLICKER = 2, Q_CM_LED_CMD_OFF = 3 };
// "Speaker", "Hold", "Transfer", "Ringed", "Ringed Busy", or "Unknown".
const char* q_cm_led_device_name(uint32_t device);

// The ring LED's state and colour of the last DGP_RINGLED (not the
// telephone's ring colour): 0x7D gives 1, 0x7E 2, 0x7F 3, others 0.
extern uint32_t ring_state;
extern uint32_t ring_led_color;

int q_cm_msg_large_led_data(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_ring_led(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_bgm_state(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_video_conn(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_icon_status(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_key_mode(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_volume_window(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_video_resend(QCm* cm, const uint8_t* body, int length);
