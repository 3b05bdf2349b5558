// The indication builders of a call and of the PBX's display: the LCD lines,
// characters per line, the call-log records, the call response, the call
// timer, the key LEDs and the spot displays. Each fills one record on the
// stack and sends it once.
#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "common/common-debug/q_assert.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "vx_io.h"

namespace {
bool have(QCm* cm) {
  if (cm && cm->ind_ca_fd > 0) return true;
  q_assert_failed("cm && cm->ind_ca_fd > 0", __FILE__, __LINE__);
  return false;
}
int send_u8(QCm* cm, uint32_t id, uint8_t value) {
  if (!have(cm)) return 500;
  uint8_t r[Q_CM_IF_MSG_MAX];
  return q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_byte({id, value}, r, sizeof r));
}

// One LCD line of 25 two-byte cells as text: a cell whose first byte starts
// a double-byte character gives both bytes, any other cell its character.
void lcd_line_text(const QCmLcdCell* cells, char* out) {
  int d = 0;
  for (int i = 0; i < Q_CM_LCD_CELLS; ++i) {
    if (cells[i].attr >= 0x80) {
      out[d++] = (char)cells[i].attr;
      out[d++] = (char)cells[i].ch;
    } else {
      out[d++] = (char)cells[i].ch;
    }
  }
  out[d] = 0;
  if (d >= 2 * Q_CM_LCD_CELLS) q_assert_failed("index_d < index_s", __FILE__, __LINE__);
}

// The call-log record (id 24).
void call_log(QCm* cm, uint32_t direction, uint32_t call_id, const uint8_t* number, const char* name,
              uint8_t last) {
  if (!have(cm)) return;
  if (!number || !name) {
    q_assert_failed("num && name", __FILE__, __LINE__);
    return;
  }
  QCmIndCallLog c;
  c.direction = direction;
  c.call_id = call_id;
  // the name text as the handler took it (at most 19 bytes), NUL at +31
  size_t n = strnlen(name, sizeof c.name - 1);
  std::memcpy(c.name, name, n);
  q_cm_bcd_to_string(c.number, number, 16);
  c.time = q_os_time();
  c.last = last;
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_call_log(c, r, sizeof r));
}

bool g_duration_running = false;  // _is_duration_start: a counter runs on the screen

int send_duration(QCm* cm, int32_t mode, uint8_t minutes, uint8_t seconds, uint8_t position) {
  QCmIndDuration d;
  d.mode = mode;
  d.minutes = minutes;
  d.seconds = seconds;
  int column = q_cm_duration_column(position);
  if (column >= 0) d.column = (uint32_t)column;  // other codes leave it unset (0)
  // the line of the position code is worked out but only 0x0B and 0x33 keep it
  uint32_t line = (position >= 0x10 && position <= 0x1F) || (position >= 0x40 && position <= 0x47) ? 1 : 0;
  d.flag = position == 0x0B || position == 0x33 ? line : 1;
  uint8_t r[Q_CM_IF_MSG_MAX];
  return q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_duration(d, r, sizeof r));
}

}  // namespace

void q_cm_ind_ca_lcd(QCm* cm) {
  if (!have(cm)) return;
  QCmIndLcd l;
  lcd_line_text(cm->lcd[0], l.line1);
  lcd_line_text(cm->lcd[1], l.line2);
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_lcd(l, r, sizeof r));
}

void q_cm_ind_ca_char_per_line(QCm* cm, uint32_t chars) { send_u8(cm, Q_KV_CM_IND_CHAR_PER_LINE, chars == 24 ? 24 : 16); }

void q_cm_ind_ca_dial_number(QCm* cm, uint32_t call_id, const uint8_t* number, const char* name) {
  call_log(cm, 1, call_id, number, name, 0xFF);
}

void q_cm_ind_ca_call_number(QCm* cm, uint32_t call_id, const uint8_t* number, const char* name, uint8_t extra) {
  call_log(cm, 0, call_id, number, name, extra);
}

void q_cm_ind_ca_call_disconnect(QCm* cm, uint32_t call_id, uint32_t missed) {
  if (!have(cm)) return;
  if (missed > 1) q_assert_failed("is_missed == Q_TRUE || is_missed == Q_FALSE", __FILE__, __LINE__);
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_call_disconnect({call_id, missed, q_os_time()}, r, sizeof r));
}

void q_cm_ind_ca_call_resp(QCm* cm, uint8_t response) { send_u8(cm, Q_KV_CM_IND_RESPONSE, response); }

uint32_t q_cm_led_state_of(uint32_t code) {
  uint32_t s = code & 7;
  return s == 0 ? 0 : s == 7 ? 1 : 2;
}

int q_cm_ind_ca_led_data(QCm* cm, uint32_t count, const uint8_t* keys, const uint32_t* states) {
  if (!have(cm)) return 500;
  if (!keys || !states) {
    q_assert_failed("keys && states", __FILE__, __LINE__);
    return 500;
  }
  if (count > Q_CM_PROGRAM_KEY_DATA_MAX) {
    q_assert_failed("led_count <= Q_CM_PROGRAM_KEY_DATA_MAX", __FILE__, __LINE__);
    count = Q_CM_PROGRAM_KEY_DATA_MAX;
  }
  QCmIndLedData l;
  l.count = count;
  std::memcpy(l.key, keys, count);
  for (uint32_t i = 0; i < count; ++i) l.state[i] = states[i];
  uint8_t r[Q_CM_IF_MSG_MAX];
  return q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_led_data(l, r, sizeof r));
}

int q_cm_ind_ca_led_one_data(QCm* cm, uint8_t key, uint32_t code) {
  uint32_t state = q_cm_led_state_of(code);
  return q_cm_ind_ca_led_data(cm, 1, &key, &state);
}

int q_cm_duration_column(uint8_t position) {
  if (position <= 0x0F) return position;
  if (position <= 0x1F) return position - 0x10;
  if (position >= 0x30 && position <= 0x37) return position - 0x20;
  if (position >= 0x40 && position <= 0x47) return position - 0x30;
  return -1;
}

int q_cm_ind_ca_duration(QCm* cm, uint8_t control, uint8_t minutes, uint8_t seconds, uint8_t position) {
  if (!have(cm)) return 500;
  int r = 1;
  if (control != 0) {
    if (g_duration_running) send_duration(cm, 2, minutes, seconds, position);
    r = send_duration(cm, 1, minutes, seconds, position);
    g_duration_running = true;
  } else if (g_duration_running) {
    vx::printf("[2]control=%x, _is_duration_start=%d\n", control, 1);
    send_duration(cm, 0, minutes, seconds, position);
    r = send_duration(cm, 2, minutes, seconds, position);
    g_duration_running = false;
  } else {
    vx::printf("[4]control=%x, _is_duration_start=%d\n", control, 0);
  }
  return r;
}

bool q_cm_ind_duration_running() { return g_duration_running; }
void q_cm_ind_duration_reset() { g_duration_running = false; }

void q_cm_ind_ca_spot_news(QCm* cm, uint32_t mode, const char* text) {
  if (!have(cm)) return;
  QCmIndSpotNews s;
  s.mode = mode;
  if (text) {
    size_t n = strnlen(text, sizeof s.text - 1);  // a longer text is cut
    std::memcpy(s.text, text, n);
  }
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_spot_news(s, r, sizeof r));
}

void q_cm_ind_ca_spot_call(QCm* cm, const char* text) {
  if (!have(cm)) return;
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_address({Q_KV_CM_IND_SPOT_CALL, text}, r, sizeof r));
}
