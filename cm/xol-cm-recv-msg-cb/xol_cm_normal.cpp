// The handlers of the PBX's NORMAL messages (and LARGE TODC_YEAR). They run
// in the CM task and turn each message into the platform's voice and device
// actions, an indication to the applications or a change of the handle.
// The clock is set only when it differs from the PBX's time at minute
// resolution; the nightly restart runs at most once a run, only after a task
// failure, only at 03:00-04:59 and never during a connected call.
#include "cm/xol-cm-recv-msg-cb/xol_cm_normal.h"

#include <cstdio>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_icon.h"
#include "cm/xol-cm-2lcd/xol_cm_2lcd.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_call_msg.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_led.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_msg_body.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/audio_action.h"
#include "pform/application/main/exc_regs.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/reboot.h"
#include "vx_io.h"

// Turns message bodies from the PBX into actions. A handler checks its arguments, reads fixed byte
// positions and then drives the DSP, the ring or the indications, or writes the handle.
// q_cm_call_handlers_install enters the handlers into the two dispatch tables, which must happen
// before a message can reach them. The date handler keeps the last accepted time and the restart
// flags in the globals below, while the spot display switch is built up in _spot_info over several
// messages. The protocol family, asked through iap(), decides how some bytes are decoded and which
// commands count.
QTm prev_time{};
// Stays 0 until a DGP_DATE has been handled to its end, so the same-minute check never compares
// against the zeroed start record.
uint32_t first_prev_time = 0;
uint32_t time_refresh_count = 0;
uint32_t timer_restart_flag = 0;
// Volatile because it is raised outside the handlers, so the date handler must read it from memory
// each time.
volatile uint32_t task_restart_flag = 0;
// The position used until a DURATION message with control 3 brings another one.
uint8_t _duration_position = 11;
QCmSpotInfo _spot_info{};
char _spot_news[Q_CM_SPOT_TEXT_SIZE];
char _spot_call[Q_CM_SPOT_TEXT_SIZE];

namespace {
#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// Counts months from 0 for the clock conversion, unlike prev_time, which keeps the PBX's 1-12.
// Mixing the two records would move the date by a month.
QTm g_set_time{};          // the record the clock is set from (month 0-11)
uint32_t g_boot_log = 1;   // the first DGP_DATE of the run writes the boot line

bool iap() { return get_protocol_type() == Q_CM_PROTOCOL_IAP; }

// Expects the full year and a month of 1-12, so a caller holding a QTm adds 1900 and 1 first.
void trace_time(const char* who, int year, int month, int day, int hour, int minute, int second) {
  CM_TRACE(2, "%s : Year[%d] Mon[%d] Date[%d] Hour[%d] Min[%d] Sec[%d]", who, year, month, day, hour, minute,
           second);
}

QTm local_now() {
  uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  return t;
}

// Message class 0 of the DSP queue carries switching actions. The other handlers use 1 for tones,
// 2 for ring beeps, 3 for button tones and 4 for paging.
int dsp_action(uint32_t action) { return cm_send_to_dsp_message(0, action, 0); }

// The audio path when the loudspeaker or the headset takes over.
uint32_t speaker_path(const QCm* cm) { return cm->phone_setup.headset_use == 1 ? 3 : 1; }

struct Tone { uint8_t kind; const char* name; };
// Doubles as the list of accepted kinds: the tone handler refuses a kind that has no entry, such
// as 0x04-0x0F, so a new tone needs a line here before it can sound.
const Tone kTones[] = {
    {0x00, "TONE OFF"},      {0x01, "TONE_OFHK"},     {0x02, "TONE_CFM"},
    {0x03, "TONE_ATTN"},     {0x10, "TONE_DIAL"},     {0x11, "TONE_BUSY"},
    {0x12, "TONE_DND/NO MORE TONE"},                  {0x13, "TONE_TRANSFER"},
    {0x14, "TONE_MSG_WAIT"}, {0x15, "TONE_LCR"},      {0x16, "TONE_RINGBACK"},
    {0x17, "TONE_DID"},      {0x18, "TONE_ATTN_CFM"}, {0x19, "TONE_CAMP"},
    {0x1A, "TONE_ENM"},      {0x1B, "TONE_TTT"},      {0x1C, "TONE_RING"},
    {0x1D, "TONE_ERROR"},    {0x1E, "TONE_1E"},       {0x1F, "TONE_1F"},
};
}  // namespace

// Puts back the flags and records but leaves the two spot texts as they are. With g_boot_log at 1
// again, the next date message that is handled to its end writes the boot line once more.
void q_cm_normal_reset() {
  prev_time = QTm{};
  first_prev_time = 0;
  time_refresh_count = 0;
  timer_restart_flag = 0;
  task_restart_flag = 0;
  _duration_position = 11;
  _spot_info = QCmSpotInfo{};
  g_set_time = QTm{};
  g_boot_log = 1;
}

const char* q_cm_tone_name(uint8_t kind) {
  for (const Tone& t : kTones)
    if (t.kind == kind) return t.name;
  return nullptr;
}

// ---------------------------------------------------------------- date and time

int q_cm_msg_normal_date(QCm* cm, const uint8_t* body, int length) {
  // Runs in a fixed order: validate, drop repeats of the same minute, correct the clock, consider
  // the restart, request data, write the boot line. An early return therefore skips everything
  // after it.
  CM_TRACE(2, "=========== q_cm_msg_normal_date ============");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 11);
  if (cm->state == Q_CM_STATE_UNREGISTER) return 0;
  QCmBody b{body, length};
  int wday = b[4], day = b[5], month = b[6], hour = b[7], minute = b[8], second = b[9], year = b[10];
  // Ranges are checked field by field, so day 31 passes in every month. Weekday and year are taken
  // unchecked.
  if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) {
    q_assert_failed("a valid date and time", __FILE__, __LINE__);
    return Q_CM_ERR_DATE;
  }
  QTm now = local_now();
  trace_time("System", 2000 + year, month, day, hour, minute, second);
  trace_time("Phone_1", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  // a message in the minute of the last one accepted changes nothing
  if (first_prev_time == 1) {
    // Compares month, day, hour and minute, not the year or the seconds. A repeat leaves here
    // before the restart test, so that test runs at most once for each new minute once a first
    // time has been taken.
    if (prev_time.tm_mon == month && prev_time.tm_mday == day && prev_time.tm_hour == hour &&
        prev_time.tm_min == minute)
      return Q_CM_OK;
    vx::printf("Set time again with system time !!\n");
  }
  prev_time = QTm{};
  prev_time.tm_sec = second;
  prev_time.tm_min = minute;
  prev_time.tm_hour = hour;
  prev_time.tm_mday = day;
  prev_time.tm_mon = month;
  // The PBX sends the year counted from 2000 and QTm counts from 1900, so a byte of 25 is stored
  // as 125 and means 2025.
  prev_time.tm_year = year + 100;
  prev_time.tm_wday = wday;
  // Seconds are left out on purpose of the rule: with the telephone at 10:15:50 and the PBX at
  // 10:15:05 the clock stays, while 10:16 against 10:15 sets it.
  bool set_clock = now.tm_year + 1900 != 2000 + year || now.tm_mon + 1 != month || now.tm_mday != day ||
                   now.tm_hour != hour || now.tm_min != minute;
  if (set_clock) {
    cm->restart_linktest = 1;
    // Counts up to 0x0FFFFFFF and then starts again from 0, so it stays positive when cast to int
    // for the print.
    time_refresh_count = time_refresh_count >= 0x0FFFFFFFu ? 0 : time_refresh_count + 1;
    vx::printf("____ Need time refresh (count:%d)!!\n", (int)time_refresh_count);
  }
  g_set_time = QTm{};
  g_set_time.tm_sec = second;
  g_set_time.tm_min = minute;
  g_set_time.tm_hour = hour;
  g_set_time.tm_mday = day;
  g_set_time.tm_mon = month - 1;
  g_set_time.tm_year = year + 100;
  g_set_time.tm_wday = wday;
  if (set_clock) {
    // The conversion gets a copy, so g_set_time keeps the values of the message whatever is done
    // to the argument.
    QTm t = g_set_time;
    QTimespec ts{};
    ts.tv_sec = q_os_mktime(&t);
    ts.tv_nsec = 0;
    q_os_clock_set_time(&ts);
  }
  // Read again so that the Phone_2 trace shows the clock after the correction, next to the Phone_1
  // trace from before it.
  now = local_now();
  trace_time("Phone_2", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  // the nightly restart, once, after a task failure and outside a call
  if (hour == 3 || hour == 4) {
    vx::printf("Current Time (hh:mm = %02d:%02d)!!!...\n", hour, minute);
    // Both flags must agree: a task has failed and no restart has begun in this run. If a call
    // blocks the restart, neither flag changes, so the message of the next minute in the window
    // tries again.
    if (timer_restart_flag == 0 && task_restart_flag == 1) {
      uint32_t s = cm->state;
      if (s == Q_CM_STATE_CONNECTED || s == Q_CM_STATE_CONFERENCING || s == Q_CM_STATE_PROG_CONF) {
        vx::printf("CM state not profer !!!...\n");
      } else {
        // Raised before the lock is given up further down, so a date message handled in between
        // finds the restart already begun and does not start a second one.
        timer_restart_flag = 1;
        stop_doreclaim_task();
        vx::printf("Doing restart !!!...\n");
        send_syslog_error("Running self_rebooting by task_restart !!");
        // The initial data is saved before the reset, since what is held only in memory does not
        // outlast it.
        save_initial_data();
        if (iap()) sys_setenv("SELF_REGIST", "TRUE");
        task_restart_flag = 0;
        q_cm_unlock(cm);  // the reset does not return; let the other task finish its event
        app_hw_reset("[q_cm_msg_normal_date]Restart Time[03:00]");
        // Balances the unlock above, so the handler would leave with the lock held just as it was
        // entered.
        q_cm_lock(cm);
        return Q_CM_OK;
      }
    }
  }
  cm->get_time = 1;
  // Asks for the PBX's data when the earlier request has not ended, and again after each clock
  // correction.
  if (cm->is_req_data_end == 0 || set_clock) q_cm_send_req_data(cm);
  if (g_boot_log) {
    char line[128];
    char server[20];
    // The address is held as one 32-bit number with its first part in the top byte. The longest
    // text takes 15 characters and the NUL, which fits the 20 bytes.
    std::snprintf(server, sizeof server, "%u.%u.%u.%u", cm->server_ip >> 24, (cm->server_ip >> 16) & 0xFF,
                  (cm->server_ip >> 8) & 0xFF, cm->server_ip & 0xFF);
    std::snprintf(line, sizeof line, "[BOOT] Boot-Up Phone_ID:%s, Server_IP:%s", cm->phone_id, server);
    save_log_msg(line);
    load_exception_regs();
    g_boot_log = 0;
  }
  // Set only here, at the end, so messages that were refused or left early do not arm the
  // same-minute check.
  first_prev_time = 1;
  return Q_CM_OK;
}

// Records the year only and leaves the running clock alone: a byte of 25 is stored as 125 and
// traced as 2025.
int q_cm_msg_large_todc_year(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 4);
  CM_TRACE(2, "YEAR = %d", body[2] + 2000);
  // the next DGP_DATE builds the record whole again
  g_set_time.tm_year = body[2] + 100;
  return Q_CM_OK;
}

// ---------------------------------------------------------------- the call timer

int q_cm_msg_normal_duration(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 8);
  uint8_t control = body[3], minutes = body[4], seconds = body[5];
  // Controls 0 and 1 show the timer, 2 stops it and 3 moves it, so 4 and above are refused before
  // anything is decoded.
  if (control >= 4) {
    q_assert_failed("control < 4", __FILE__, __LINE__);
    return Q_CM_ERR_CONTROL;
  }
  Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  if (iap()) {
    // packed decimal, two digits a byte
    minutes = (uint8_t)((minutes >> 4) * 10 + (minutes & 0x0F));
    seconds = (uint8_t)((seconds >> 4) * 10 + (seconds & 0x0F));
  }
  CM_TRACE(2, "CONTROL = %d, MIN = %d, SEC = %d", control, minutes, seconds);
  // Control 3 carries a position in the minutes byte and draws nothing: the new position shows
  // with the next control 0, 1 or 2. Under IAP it has been through the decimal decoding too, so
  // 0x11 means position 11.
  if (control <= 1) q_cm_ind_ca_duration(cm, 1, minutes, seconds, _duration_position);
  else if (control == 2) q_cm_ind_ca_duration(cm, 0, minutes, seconds, _duration_position);
  else _duration_position = minutes;
  return Q_CM_OK;
}

// Accepts and traces the message without touching the handle or a lamp.
int q_cm_msg_normal_led(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  CM_TRACE(2, "NORMAL LED, length = %d", length);
  return Q_CM_OK;
}

// ---------------------------------------------------------------- audio path and icons

int q_cm_msg_normal_msg(QCm* cm, const uint8_t* body, int length) {
  // The cache is filled before the checks, so a message that arrives while unregistered is still
  // kept although it is refused below.
  if (body && length > 0) {
    uint8_t data[Q_CM_IDC_DGP_MSG_SIZE];
    QCmBody{body, length}.copy(data, 2, sizeof data);
    q_cm_cache_store(Q_CM_IDC_DGP_MSG, data, sizeof data);
  }
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  // Twelve bytes hold the count at 3 and eight commands at 4-11, so a count of up to 8 can be read
  // with no further length check.
  Q_CM_REFUSE_SHORT(length, 12);
  int n = body[3];
  if (n > 8) {
    q_assert_failed("count <= 8", __FILE__, __LINE__);
    return Q_CM_ERR_MSG_COUNT;
  }
  bool kp = !iap();
  // Commands run in the order sent and later ones see the changes of earlier ones: headset on
  // (0x16) followed by loudspeaker on (0) gives path 3, the reverse order first path 1 if no
  // headset was in use.
  for (int i = 0; i < n; ++i) {
    uint8_t command = body[4 + i];
    switch (command) {
      case 0:  // loudspeaker on
        cm->speaker = 1;
        dsp_action(DSP_ACTION_SPEAKER_ON);
        cm->audio_path = speaker_path(cm);
        // With the handset lifted (hook 1) the loudspeaker joins it, which is group listening. On
        // hook there is only the loudspeaker and no icon.
        if (cm->hook == 1) {
          q_cm_ind_ca_icon_group_listen(cm, 1);
          cm->group_listen = 1;
        }
        break;
      case 1:  // loudspeaker off
        cm->speaker = 0;
        dsp_action(DSP_ACTION_SPEAKER_OFF);
        cm->audio_path = 2;
        // Takes the icon away only if group listening was on, so a plain loudspeaker-off sends no
        // needless indication.
        if (cm->hook == 1 && cm->group_listen == 1) {
          q_cm_ind_ca_icon_group_listen(cm, 0);
          cm->group_listen = 0;
        }
        break;
      case 2:
        dsp_action(DSP_ACTION_MUTE_ON);
        q_cm_ind_ca_icon_mute(cm, 1);
        break;
      case 3:
        dsp_action(DSP_ACTION_MUTE_OFF);
        q_cm_ind_ca_icon_mute(cm, 0);
        break;
      case 4:
        // The key tone follows the PBX only in the family other than IAP; under IAP commands 4 and
        // 5 do nothing.
        if (kp) set_system_keytone_enable(1);
        break;
      case 5:
        if (kp) set_system_keytone_enable(0);
        break;
      case 7:  // the call timer stops
        q_cm_ind_ca_duration(cm, 0, 0, 0, 0);
        break;
      case 8:
      case 9:
        cm->msg_mode = command;
        // The command number itself is the stored mode, so msg_mode holds 8 or 9 after this.
        break;
      case 0x14:
        dsp_action(DSP_ACTION_MUTE_RELEASE);
        q_cm_ind_ca_icon_mute(cm, 0);
        break;
      case 0x15:
        dsp_action(DSP_ACTION_SPK_MIC_OFF);
        break;
      case 0x16:
        q_cm_ind_ca_icon_headset(cm, 1);
        cm->phone_setup.headset_use = 1;
        dsp_action(DSP_ACTION_HEADSET_ON);
        cm->audio_path = 3;
        break;
      case 0x17:
        q_cm_ind_ca_icon_headset(cm, 0);
        cm->phone_setup.headset_use = 0;
        dsp_action(DSP_ACTION_HEADSET_OFF);
        // Without the headset the sound returns to the handset path when off hook and to the
        // loudspeaker path when on hook.
        cm->audio_path = cm->hook == 1 ? 2 : 1;
        break;
      default:
        break;  // commands this telephone does not know
    }
  }
  return Q_CM_OK;
}

// ---------------------------------------------------------------- the display text

int q_cm_msg_normal_lcd(QCm* cm, const uint8_t* body, int length) {
  // Kept before the registration check, as with DGP_MSG, so the text is cached even when it cannot
  // be shown yet.
  if (body && length > 0) {
    uint8_t data[Q_CM_IDC_DGP_LCD_SIZE];
    QCmBody{body, length}.copy(data, 2, sizeof data);
    q_cm_cache_store(Q_CM_IDC_DGP_LCD, data, sizeof data);
  }
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  QCmBody b{body, length};
  if (b[2] == Q_CM_LCD_CHAR_PER_LINE) {
    // Any width other than 16 or 24 is dropped quietly and the message still counts as handled.
    if (b[3] == 24 || b[3] == 16) q_cm_ind_ca_char_per_line(cm, b[3]);
    return Q_CM_OK;
  }
  CM_TRACE(2, "LCD process : Command = %d", b[2]);
  const uint8_t* stream = length > 3 ? body + 3 : body;
  // The parser fills the display data in the handle, and the applications are told only when it
  // returns 0. A body of three bytes or fewer is parsed with length 0.
  if (q_cm_2lcd_parser(cm, stream, length > 3 ? length - 3 : 0) == 0) q_cm_ind_ca_lcd(cm);
  return Q_CM_OK;
}

// ---------------------------------------------------------------- tones, rings, beeps, paging

int q_cm_msg_normal_tone(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  QCmBody b{body, length};
  uint8_t kind = b[3], count = b[4];
  const char* name = q_cm_tone_name(kind);
  if (!name) {
    CM_TRACE(2, "kind_tone = --default-- (0x%02x), count = %d, maybe error, so return", kind, count);
    return Q_CM_ERR_TONE;
  }
  CM_TRACE(2, "kind_tone = %s, count = %d", name, count);
  // Kind 0x00 is in the table as well, so turning the tone off takes this same way to the DSP.
  cm_send_to_dsp_message(1, kind, count);
  return Q_CM_OK;
}

// Has no registration check, so button tones sound on an unregistered telephone too.
int q_cm_msg_normal_btone(QCm* cm, const uint8_t* body, int length) {
  if (!cm || !body) {
    q_assert_failed("cm && msg", __FILE__, __LINE__);
    return Q_CM_ERR_ARGS;
  }
  QCmBody b{body, length};
  // The DSP numbers these tones from 1: a byte of 0 is sent as 1. The sum is an int, so 255
  // becomes 256 and does not wrap.
  cm_send_to_dsp_message(3, (uint32_t)(b[3] + 1), 0);
  return Q_CM_OK;
}

int q_cm_msg_normal_brng(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  Q_CM_REFUSE_SHORT(length, 6);
  // ringing through the loudspeaker while dialling on hook
  if (cm->state == Q_CM_STATE_OVERLAP_DIAL && cm->hook == 0 && cm->speaker == 0) {
    cm_send_to_dsp_message(0, DSP_ACTION_SPEAKER_ON, 0);
    cm->audio_path = speaker_path(cm);
  }
  cm_send_to_dsp_message(2, (uint32_t)(body[3] + 1), 2);
  return Q_CM_OK;
}

int q_cm_msg_normal_ring(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  Q_CM_REFUSE_SHORT(length, 6);
  uint8_t ring = body[3];
  // Handled ahead of the range and manner-mode checks, so a ring can be stopped in manner mode as
  // well.
  if (ring == 0) {
    pm_ring_off();
    return Q_CM_OK;
  }
  if (ring >= 17) {
    q_assert_failed("ring <= 16", __FILE__, __LINE__);
    return Q_CM_ERR_RING;
  }
  if (cm->manner_mode == 0) {
    // the telephone's own ring colour chooses the ring, not the PBX's number
    CM_TRACE(2, "kind_ring = %d, ring_color = %d ", ring, (int)cm->phone_setup.ring_color);
    pm_ring_on((int)cm->phone_setup.ring_color);
  } else {
    CM_TRACE(2, "MANNER MODE IS ON");
  }
  return Q_CM_OK;
}

int q_cm_msg_normal_page_all(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  Q_CM_REFUSE_SHORT(length, 24);
  // Only raises the mark; a message with 0 here does not clear it, but the DSP gets the paging
  // order in both cases.
  if (body[2] != 0) cm->broadcast_status = 1;
  cm_send_to_dsp_message(4, 2, body[21]);  // the loudspeaker volume of the announcement
  return Q_CM_OK;
}

// ---------------------------------------------------------------- the spot display

int q_cm_msg_normal_disp_info(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  if (iap()) Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  QCmBody b{body, length};
  uint8_t k = b[2], s = b[3], v = b[4];
  uint8_t data[Q_CM_IDC_DISP_INFO_SIZE];
  b.copy(data, 2, sizeof data);
  // Sub-kinds 3 and 1 have slots of their own, one behind the other, so neither overwrites the
  // other. They are stored before the service type is checked.
  if (k == 3) q_cm_cache_store(Q_CM_IDC_DISP_INFO, data, sizeof data);
  else if (k == 1) q_cm_cache_store(Q_CM_IDC_DISP_INFO + Q_CM_IDC_DISP_INFO_SIZE, data, sizeof data);
  CM_TRACE(2, " Disp SubID[%d], Serv_type[%d] Cmd[%d]", k, s, v);
  bool kp = !iap();
  // Leaves before the display choice, so this sub-kind never changes what is shown.
  if (k == 2) {
    if (s > 1) {
      q_assert_failed("serv_type <= 1", __FILE__, __LINE__);
      return Q_CM_ERR_DISP_INFO;
    }
    _spot_info.service = s;
    _spot_info.value = v;
    return Q_CM_OK;
  }
  if (k == 1) {
    _spot_info.info = v;
    if (kp && s == 1) _spot_info.new_text = v;
  } else if (k == 3) {
    if (s == 0) {
      _spot_info.call = v;
      // Outside IAP one message both marks the call and switches the display: value 1 shows the
      // call text at once, value 0 clears the display. Under IAP a separate sub-kind 1 message
      // must have set info.
      if (kp) _spot_info.info = v;
    } else if (s == 1) {
      _spot_info.new_text = v;
    } else if (s == 2) {
      _spot_info.choice = v;
    } else {
      q_assert_failed("serv_type <= 2", __FILE__, __LINE__);
      return Q_CM_ERR_DISP_INFO;
    }
  } else {
    q_assert_failed("sub_id == 1 || sub_id == 2 || sub_id == 3", __FILE__, __LINE__);
    return Q_CM_ERR_DISP_INFO;
  }
  CM_TRACE(2, "INFO[%d] NEW[%d] CALL[%d] CHOICE[%d] ", (int)_spot_info.info, (int)_spot_info.new_text,
           (int)_spot_info.call, (int)_spot_info.choice);
  if (_spot_info.info == 1) {
    // A call goes before news when both are marked. With info at 1 and neither marked, the display
    // stays as it is.
    if (_spot_info.call == 1) {
      CM_TRACE(2, " SPOT CHOICE DISPLAY");
      q_cm_ind_ca_spot_call(cm, _spot_call);
    } else if (_spot_info.new_text == 1) {
      CM_TRACE(2, " SPOT NEWS DISPLAY");
      q_cm_ind_ca_spot_news(cm, 1, _spot_news);
    }
  } else if (_spot_info.info == 0) {
    q_cm_ind_ca_spot_news(cm, 0, nullptr);
  }
  return Q_CM_OK;
}

// ---------------------------------------------------------------- the tables

void q_cm_call_handlers_install() {
  QCmMsgHandler* n = _cm_recv_normal_func;
  // The NORMAL table starts at IAP_NORMAL_FIRST_SID, so the sub-id is shifted down by it. The
  // LARGE table below is indexed by the sub-id directly.
  auto normal = [n](uint8_t sid, QCmMsgHandler h) { n[sid - IAP_NORMAL_FIRST_SID] = h; };
  normal(NORMAL_DGP_DATE, q_cm_msg_normal_date);
  normal(NORMAL_DURATION, q_cm_msg_normal_duration);
  normal(NORMAL_LED, q_cm_msg_normal_led);
  normal(NORMAL_DGP_MSG, q_cm_msg_normal_msg);
  normal(NORMAL_DGP_LCD, q_cm_msg_normal_lcd);
  normal(NORMAL_DGP_TONE, q_cm_msg_normal_tone);
  normal(NORMAL_DGP_BRNG, q_cm_msg_normal_brng);
  normal(NORMAL_DGPBTON, q_cm_msg_normal_btone);
  normal(NORMAL_DGPRING, q_cm_msg_normal_ring);
  normal(NORMAL_DGP_RINGLED, q_cm_msg_normal_ring_led);
  normal(NORMAL_PAGE_ALL, q_cm_msg_normal_page_all);
  normal(NORMAL_DISP_INFO, q_cm_msg_normal_disp_info);
  QCmMsgHandler* l = _cm_recv_large_func;
  l[LARGE_CALL_RESP] = q_cm_msg_large_call_resp;
  l[LARGE_CALL_STATUS] = q_cm_msg_large_call_status;
  l[LARGE_IDLE_STATUS] = q_cm_msg_large_idle_status;
  l[LARGE_CALL_NUMBER] = q_cm_msg_large_call_number;
  l[LARGE_DIAL_NUMBER] = q_cm_msg_large_dial_number;
  l[LARGE_LED_DATA] = q_cm_msg_large_led_data;
  l[LARGE_CALL_DICONNECT] = q_cm_msg_large_call_disconnect;
  l[LARGE_MISSED_CALL] = q_cm_msg_large_missed_call;
  l[LARGE_TODC_YEAR] = q_cm_msg_large_todc_year;
  l[LARGE_DISP_INFO] = q_cm_msg_normal_disp_info;
  l[LARGE_BGM_STATE] = q_cm_msg_large_bgm_state;
  l[LARGE_VIDEO_CONN] = q_cm_msg_large_video_conn;
  l[LARGE_ICON_STATUS] = q_cm_msg_large_icon_status;
  l[LARGE_LCDKEY_MODE] = q_cm_msg_large_key_mode;
  l[LARGE_VOL_WINDOW] = q_cm_msg_large_volume_window;
  l[LARGE_VIDEO_RESEND] = q_cm_msg_large_video_resend;
}
