// Lamps, backlight, telephone-control requests, the add-on module's set-up
// record and the device shell aids of the call manager.
#include "cm/xol-pm-api/xol_pm_device.h"

#include <cstdint>
#include <cstring>

#include "bsp/lcd/khd270pa.h"
#include "cm/xol-cm-base/xol_cm_app.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "pform/application/main/appmain.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "target/shell.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

// Turns lamp, backlight and telephone-control calls into messages, DAC writes and ioctl requests
// on fd_sp, and keeps the add-on module's set-up record in the call manager's handle. Lamps take
// two routes: pm_led_on and pm_led_off post to the LED task, while pm_led_set and
// pm_led_flickering pack a request through ledOnOffSet. A request timer from q_req_timer_create
// deletes itself on expiry and then reports a network failure. save_ip_aom_info fills its record
// one item per message, clearing it at the first item after pm_aom_first_save_clear.
int fd_sp = -1;
volatile int pm_errno = 0;
volatile uint32_t gpm_aom_key_sound = 0;

namespace {
constexpr int kCtlLed = 0x20007320;
constexpr int kCtlSp = 0x20007315;
constexpr uint32_t kLampColour = 1;
constexpr uint32_t kLampSteady = 7;
constexpr uint32_t kLedOn = 1, kLedOff = 3;

uint32_t g_first_aom_save = 0;

// The lamp of a phone LED id, or 0 for an id without one.
uint32_t lamp_of(uint32_t id) {
  switch (id) {
    case PM_LED_SPEAKER: return 120;
    case PM_LED_LOCK: return 121;
    case PM_LED_FORWARD: return 122;
    default: return 0;
  }
}

// Reads exactly four words and packs each high byte first, so the request does not depend on the
// CPU's byte order: 0x0102 goes out as 01 02.
int sp_request(const uint16_t* words) {
  uint8_t req[8];
  for (int i = 0; i < 4; ++i) {
    req[2 * i] = (uint8_t)(words[i] >> 8);
    req[2 * i + 1] = (uint8_t)words[i];
  }
  return vx::ioctl(fd_sp, kCtlSp, reinterpret_cast<intptr_t>(req));
}
}  // namespace

// The request is four 32-bit words in network order. Both callers give times, in milliseconds,
// only with mode 2 and pass zeros otherwise.
int ledOnOffSet(uint32_t led, uint32_t mode, uint32_t on_ms, uint32_t off_ms) {
  uint8_t req[16];
  const uint32_t w[4] = {led, mode, on_ms, off_ms};
  for (int i = 0; i < 4; ++i) {
    uint32_t be = htonl(w[i]);
    std::memcpy(req + 4 * i, &be, 4);
  }
  return vx::ioctl(fd_sp, kCtlLed, reinterpret_cast<intptr_t>(req));
}

// Modes 1 to 5 halve the blink period each time, from 2000 ms to 125 ms; mode 5 splits the odd 125
// as 62 + 63. Mode 6 and unknown modes send nothing and still answer 0.
int pm_led_set(uint32_t led, uint32_t mode) {
  switch (mode) {
    case 0: return ledOnOffSet(led, 1, 0, 0);
    case 1: return ledOnOffSet(led, 2, 1000, 1000);
    case 2: return ledOnOffSet(led, 2, 500, 500);
    case 3: return ledOnOffSet(led, 2, 250, 250);
    case 4: return ledOnOffSet(led, 2, 125, 125);
    case 5: return ledOnOffSet(led, 2, 62, 63);
    case 7: return ledOnOffSet(led, 2, 3000, 1000);
    case 8: return ledOnOffSet(led, 0, 0, 0);
    default: return 0;
  }
}

// Unlike pm_led_set, an unknown pattern is an error here. pm_errno is not cleared on success, so
// it means something only after a -1.
int pm_led_flickering(uint32_t led, uint32_t pattern) {
  dbg_cmPrint(__FILE__, __LINE__, 3, "LED FLICKERING id=0x%02x", led);
  switch (pattern) {
    case 1: return ledOnOffSet(led, 2, 1000, 1000);
    case 2: return ledOnOffSet(led, 2, 500, 500);
    case 3: return ledOnOffSet(led, 2, 250, 250);
    case 4: return ledOnOffSet(led, 2, 120, 130);
    case 5: return ledOnOffSet(led, 2, 60, 60);
    case 7: return ledOnOffSet(led, 2, 3000, 1000);
    default:
      pm_errno = -1;
      return -1;
  }
}

int pm_led_on(uint32_t id) {
  dbg_cmPrint(__FILE__, __LINE__, 3, "[PM] LED ON id=%d", (int)id);
  // The key-sound id has no lamp, so lamp_of gives 0 and only the flag changes; other unknown ids
  // do nothing.
  if (uint32_t lamp = lamp_of(id)) cm_send_to_led_message(kLedOn, lamp, kLampColour, kLampSteady);
  else if (id == PM_LED_AOM_KEY_SOUND) gpm_aom_key_sound = 1;
  return 0;
}

int pm_led_off(uint32_t id) {
  dbg_cmPrint(__FILE__, __LINE__, 3, "[PM] LED OFF id=%d", (int)id);
  if (uint32_t lamp = lamp_of(id)) cm_send_to_led_message(kLedOff, lamp, 0, 0);
  else if (id == PM_LED_AOM_KEY_SOUND) gpm_aom_key_sound = 0;
  return 0;
}

int pm_volume_control(uint32_t kind, uint16_t level) {
  dbg_cmPrint(__FILE__, __LINE__, 3, "pm_volume_control_%d,_%d", (int)kind, (int)level);
  if (kind != 2 && kind != 3) return 0;
  // The first word is 1 here and 2 to 4 in pm_sp_contrl, which keeps the two kinds of request
  // apart on the same ioctl code.
  const uint16_t w[4] = {1, (uint16_t)(kind == 2 ? 1 : 2), level, 0};
  return sp_request(w);
}

int pm_sp_contrl(uint16_t kind, uint16_t a, uint16_t b) {
  dbg_cmPrint(__FILE__, __LINE__, 3, "pm_TAD_control_%d,_%d_%d", (int)kind, (int)a, (int)b);
  if (kind < 1 || kind > 3) return -1;  // no command value for other kinds
  const uint16_t w[4] = {(uint16_t)(kind + 1), kind, a, b};
  return sp_request(w);
}

int pm_brightness_dac_value(uint32_t level) {
  // The scale runs downwards: level 1 gives 21 and level 8 gives 0, so a lower DAC value is
  // brighter.
  if (level >= 1 && level <= 8) return (int)(24 - 3 * level);
  if (level == 20) return 63;
  return -1;
}

void pm_brightness_control(uint32_t level) {
  int dac = pm_brightness_dac_value(level);
  // Zero is a real DAC value (level 8), so only the -1 of an unknown level is skipped.
  if (dac >= 0) lcd_dac_control(dac);
}

uint32_t get_cm_phone_setup_ring_vol() { return q_cm_get_handle()->phone_setup.ring_vol; }
uint16_t get_v_port() { return __atomic_load_n(&q_cm_get_handle()->v_port, __ATOMIC_RELAXED); }
uint32_t get_place_mode() { return __atomic_load_n(&q_cm_get_handle()->place_mode, __ATOMIC_RELAXED); }
void set_volume_dialog_state_close() { q_cm_get_handle()->is_vol_state = 0; }

void* q_req_timer_create(int32_t ms) {
  WDOG_ID wd = wdCreate();
  if (!wd) {
    vx::printf("vxtimer: Error in creating the timer\n");
    return nullptr;
  }
  int rate = sysClkRateGet();
  // Rounds up so that a short delay never becomes zero ticks: at 60 ticks a second, 10 ms gives
  // (600 + 999) / 1000 = 1. The product is 64-bit to avoid overflow, and a negative delay counts
  // as 0.
  int ticks = (int)(((int64_t)(ms < 0 ? 0 : ms) * rate + 999) / 1000);
  // The watchdog's own id is the handler's argument, which is how the expiry knows what to delete.
  if (wdStart(wd, ticks, _q_cm_req_timeout, reinterpret_cast<intptr_t>(wd)) != OK) {
    vx::printf("vxtimer: Error in setting the timer\n");
    wdDelete(wd);
    return nullptr;
  }
  return wd;
}

int q_req_timer_delete(void* timer) {
  if (!timer || wdDelete(static_cast<WDOG_ID>(timer)) != OK) {
    vx::printf("vxtimer: Error in deleting the timer\n");
    return -1;
  }
  return 1;
}

// After expiry the handle from q_req_timer_create is dead, so its holder must not pass it to
// q_req_timer_delete any more.
void _q_cm_req_timeout(intptr_t timer) {
  q_req_timer_delete(reinterpret_cast<void*>(timer));
  q_cm_app().net_fail();
}

void pm_aom_first_save_clear() { g_first_aom_save = 0; }

void save_ip_aom_info(const uint8_t* msg) {
  if (!msg) return;
  QCmAomInfo& a = q_cm_get_handle()->aom_info;
  // Clears once per run, so a field that this run does not send cannot keep its value from an
  // earlier one.
  if (g_first_aom_save == 0) {
    std::memset(a.ip, 0, sizeof a.ip);
    std::memset(a.netmask, 0, sizeof a.netmask);
    std::memset(a.gateway, 0, sizeof a.gateway);
    std::memset(a.server, 0, sizeof a.server);
    std::memset(a.user_id, 0, sizeof a.user_id);
    std::memset(a.password, 0, sizeof a.password);
    std::memset(a.port, 0, sizeof a.port);
    g_first_aom_save = 1;
  }
  char text[17];
  // The text is copied at full width whatever the item, so the message must have 25 readable
  // bytes. The seventeenth byte here ends a text that fills all 16.
  std::memcpy(text, msg + 9, 16);
  text[16] = 0;
  uint8_t item = msg[8];
  // Stays null for the items stored as raw bytes; items 0 to 3 set it and share the address
  // conversion below.
  uint8_t* addr_field = nullptr;
  switch (item) {
    case 0:
      a.addr_mode = msg[6];
      a.mode2 = msg[7];
      addr_field = a.ip;
      break;
    case 1: addr_field = a.netmask; break;
    case 2: addr_field = a.gateway; break;
    case 3: addr_field = a.server; break;
    case 4: std::memcpy(a.user_id, msg + 9, 16); break;
    case 5: std::memcpy(a.password, msg + 9, 8); break;
    case 6: std::memcpy(a.port, msg + 9, 8); break;
    default: vx::printf("no AOM setup data!!\n"); break;
  }
  if (addr_field) {
    uint32_t addr = ntohl(vx::inet_addr(text));
    q_cm_ip_to_array(addr_field, addr);
    if (item == 0) {
      vx::printf("tmp_addr = 0x%x,\n", (unsigned)addr);
      vx::printf("aom_ip = 0x%x 0x%x 0x%x 0x%x\n", a.ip[0], a.ip[1], a.ip[2], a.ip[3]);
    }
  }
  // the password is never printed
  if (item != 5) vx::printf("aom_info = %s\n", text);
}

int OpenFile(const char* path) {
  // A null path takes the same failure exit as a file that cannot be opened, and 0 counts as a
  // failed open.
  int fd = path ? q_io_fs_fopen(path, "r") : 0;
  if (fd <= 0) {
    vx::printf("[FAC##] CAN NOT OPEN %s FILE !\n", path ? path : "(null)");
    return 0;
  }
  // One byte more than a read, for the terminator. A line break follows each chunk, so long files
  // show an extra one every 512 bytes.
  char chunk[513];
  for (;;) {
    int n = q_io_fs_read(fd, chunk, 512);
    if (n <= 0) break;
    chunk[n] = 0;
    vx::printf("%s\n", chunk);
    if (n < 512) break;
  }
  q_io_fs_close(fd);
  return 1;
}

void show_clog_msgq(uint32_t level) {
  // An unknown level falls back to the plain summary.
  if (level > 1) level = 0;
  intptr_t q = get_drn4870W_queue_id();
  vx::printf("CM_DRN4870W queue 0x%lx: %d messages waiting, %d at most, %d bytes each\n", (long)q,
             q ? q_vxworks_msgq_get_count((QMsgq)q) : 0, Q_CM_TASK_QUEUE_DEPTH, Q_CM_TASK_MSG_MAX);
  if (level == 1) vx::printf("  posted since the task last took one: %u\n", (unsigned)q_cm_send_msg_count());
}

void pm_device_shell_register() {
  sim::shell_add_symbol("OpenFile", &OpenFile);
  sim::shell_add_symbol("show_clog_msgq", &show_clog_msgq);
  sim::shell_add_symbol("q_req_timer_create", &q_req_timer_create);
  sim::shell_add_symbol("q_req_timer_delete", &q_req_timer_delete);
  sim::shell_add_symbol("pm_brightness_control", &pm_brightness_control);
  sim::shell_add_symbol("pm_led_on", &pm_led_on);
  sim::shell_add_symbol("pm_led_off", &pm_led_off);
}
