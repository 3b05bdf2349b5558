// The station record that the PBX keeps for this extension (PHONE_DB0): the
// handler that takes it into the handle's settings, forwarding and
// executive/secretary sections (with the icons, LEDs and volumes it sets),
// and the sender that gives the whole record back after a setting changed.
// Two layouts: 94 bytes with the IAP family (at db0), 202 with KP (at db0 + 94).
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

constexpr int Q_CM_DB0_IAP_SIZE = 94;
constexpr int Q_CM_DB0_KP_SIZE = 202;
constexpr int Q_CM_DB0_KP_AT = 94;  // where the KP record lives in the db0 section

// Field offsets of the IAP record.
enum : int {
  DB0_STN_TEL = 0, DB0_DIAL_MODE = 6, DB0_LANGUAGE = 7, DB0_PSWD = 8, DB0_DSSKEY_DISP = 12,
  DB0_CID_DISP = 13, DB0_ANSWER_MODE = 15, DB0_RING_COLOR = 17, DB0_RING_VOL = 18, DB0_HANDSET_VOL = 20,
  DB0_SPEAKER_VOL = 21, DB0_STN_NAME = 24, DB0_STN_LOCK = 35, DB0_PGM_MSG = 36, DB0_FWD_ALL_SET = 38,
  DB0_FWD_ALL_NUM = 39, DB0_FWD_BUSY_SET = 50, DB0_FWD_BUSY_NUM = 51, DB0_FWD_NOA_SET = 62, DB0_FWD_NOA_NUM = 63,
};
// Field offsets of the KP record.
enum : int {
  DB0KP_PSWD = 0, DB0KP_LANGUAGE = 4, DB0KP_DSSKEY_DISP = 5, DB0KP_CID_DISP = 6, DB0KP_ANSWER_MODE = 7,
  DB0KP_BOSS_ANSWER = 8, DB0KP_IDLE_SCREEN = 9, DB0KP_RING_VOL = 10, DB0KP_OFFRING_VOL = 11,
  DB0KP_HANDSET_VOL = 12, DB0KP_SPEAKER_VOL = 13, DB0KP_PAGE_VOL = 14, DB0KP_RING_COLOR = 15, DB0KP_STN_TEL = 16,
  DB0KP_VDIAL_BUF = 20, DB0KP_EXEC_SECR = 21, DB0KP_DIAL_MODE = 22, DB0KP_STN_NAME = 23, DB0KP_STN_LOCK = 34,
  DB0KP_PGM_MSG = 35, DB0KP_FWD_TYPE = 36, DB0KP_FWD_DGT = 37, DB0KP_SECR_TEL = 92, DB0KP_SECR_NAME = 108,
  DB0KP_SWITCHES = 152,  // auto_hold .. secure_ohva, ten bytes
  DB0KP_ADD_ONOFF = 162, DB0KP_BGM_VOL = 172, DB0KP_CONV_MENU = 173, DB0KP_IDLE_DISPLAY = 174,
  DB0KP_AOM_CURSOR = 175, DB0KP_VIDEO_CODEC = 176, DB0KP_VIDEO_SIZE = 177, DB0KP_VIDEO_START = 178,
  DB0KP_VIDEO_RING = 179, DB0KP_LONG_NAME = 182,
};

// LARGE 0x09: 1 handled; 511 bad arguments, 514 without app_cm_mutex, or
// the data request's error.
int q_cm_msg_large_phone_db0(QCm* cm, const uint8_t* body, int length);
// WIDE PHONE_DB0 with the record of the current family: 1 sent, 118 when
// the send failed, 500 without a handle.
int q_cm_send_phonedb0(QCm* cm);
// The record of the current family in the handle.
uint8_t* q_cm_db0_record(QCm* cm);
// The language last announced to the applications (0 at start).
void q_cm_db0_reset_language();
