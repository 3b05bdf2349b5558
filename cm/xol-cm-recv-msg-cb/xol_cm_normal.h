// The PBX's short NORMAL messages: the date and time that set the
// telephone's clock (and may start the nightly restart after a task
// failure), the call timer, the audio-path and icon commands, the display
// text, the tones, rings and beeps, paging, the spot display switch, and the
// year of the LARGE TODC_YEAR message.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

// NORMAL sub-ids of these handlers.
enum : uint8_t {
  NORMAL_DGP_DATE = 0x0F,
  NORMAL_DURATION = 0x10,
  NORMAL_LED = 0x11,
  NORMAL_DGP_MSG = 0x12,
  NORMAL_DGP_LCD = 0x13,
  NORMAL_DGP_TONE = 0x14,
  NORMAL_DGP_BRNG = 0x16,
  NORMAL_DGPBTON = 0x17,
  NORMAL_DGPRING = 0x18,
  NORMAL_PAGE_ALL = 0x25,
  NORMAL_DISP_INFO = 0x3E,
  LARGE_TODC_YEAR = 0x38,
  LARGE_DISP_INFO = 0x3F,
};
constexpr uint8_t Q_CM_LCD_CHAR_PER_LINE = 0x20;  // DGP_LCD byte 2: byte 3 is 16 or 24

// Results of refusals particular to these messages.
constexpr int Q_CM_ERR_DATE = 200;
constexpr int Q_CM_ERR_CONTROL = 202;
constexpr int Q_CM_ERR_MSG_COUNT = 206;
constexpr int Q_CM_ERR_RING = 209;
constexpr int Q_CM_ERR_DISP_INFO = 211;
constexpr int Q_CM_ERR_TONE = 10;

// ---- the clock and the nightly restart ----
// The last accepted PBX time (month 1-12, year - 1900) and whether one was
// taken; clock corrections so far (0 again above 0x0FFFFFFF).
extern QTm prev_time;
extern uint32_t first_prev_time;
extern uint32_t time_refresh_count;
// 1 once the nightly restart has begun (at most once a run).
extern uint32_t timer_restart_flag;
// Set by the exception hook when a task failed: only then may the nightly
// restart run (cleared by it).
extern volatile uint32_t task_restart_flag;
// The display position code of the call timer (DURATION control 3).
extern uint8_t _duration_position;
// Back to the start values (for a fresh start of the call manager).
void q_cm_normal_reset();

// ---- the spot display switch ----
struct QCmSpotInfo {
  uint32_t new_text;  // new: a new spot text waits
  uint32_t call;      // a spot call is to be shown
  uint32_t choice;
  uint32_t info;      // the spot display is on
  uint32_t value;     // what sub-kind 2 wrote; nothing reads them
  uint32_t service;
};
extern QCmSpotInfo _spot_info;
// The last spot-news ticker text and spot-call text, as the spot messages
// keep them (NUL-terminated), which the display switch shows.
constexpr int Q_CM_SPOT_TEXT_SIZE = 321;
extern char _spot_news[Q_CM_SPOT_TEXT_SIZE];
extern char _spot_call[Q_CM_SPOT_TEXT_SIZE];

// ---- handlers (handle, body from its class byte, body length) ----
int q_cm_msg_normal_date(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_duration(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_led(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_msg(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_lcd(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_tone(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_brng(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_btone(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_ring(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_page_all(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_disp_info(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_todc_year(QCm* cm, const uint8_t* body, int length);

// The trace name of a PBX tone kind, or null for a kind the telephone has not.
const char* q_cm_tone_name(uint8_t kind);

// Puts these handlers, and those of the call-progress and LED messages,
// into the dispatch tables.
void q_cm_call_handlers_install();
