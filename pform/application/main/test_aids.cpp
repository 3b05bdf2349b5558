// The test aids of the target shell: call counters, the automatic calling
// and answering tests, the flash rewrite test and the message stress test,
// and the dial-address conversions.
#include "pform/application/main/test_aids.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bsp/flash/flash_hw.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/sys_env.h"
#include "mxp.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/uiu_services.h"
#include "vx_io.h"
#include "vx_mem.h"
#include "vxworks.h"

// Converts dial addresses, counts calls, and exercises the telephone with simulated keys, flash
// rewrites and bursts of messages. For calling, drn_autotest stores its settings in globals,
// raises test_start and spawns CALLTS, which dials until the flag falls. For answering, lcs_ready
// must come first: it creates the LCS task and queue, lcs_send_message posts to them, and the task
// waits and presses the answering keys. The memory report has its own task, tied to the id in
// g_memchk_task.
volatile uint32_t call_try_count = 0;
volatile uint32_t rtp_call_show = 0;
volatile uint32_t test_start = 0;
volatile uint32_t lcs_start_flag = 0;
volatile uint32_t lcs_response_key = 0;
// In seconds, unlike the millisecond settings of the calling test; lcs_ready keeps the present
// value when it is given 0.
volatile uint32_t lcs_response_time = 1;

namespace {

constexpr int kSpeakerKey = 50;
constexpr int kAutoNumberMax = 9;
constexpr int kLcsQueueDepth = 20;
constexpr uint32_t kLcsEvent = 48;

volatile uint32_t g_tx_count = 0;
char g_number[kAutoNumberMax + 1];
volatile int g_call_mode = 0;
volatile int g_setup_ms = 0, g_comm_ms = 0, g_idle_ms = 0;

XQID g_lcs_q = nullptr;
XTID g_lcs_task = 0;
// Queue records are pointers into this ring, so a slot must keep its value until the LCS task has
// read it.
uint8_t g_lcs_ring[kLcsQueueDepth];
int g_lcs_next = 0;

const char kFrame[] = "###################################\n";

// A positive time never becomes a zero delay: at 100 ticks a second, 5 ms works out as 0 ticks and
// is raised to 1, while 1000 ms gives 100.
int ms_to_ticks(int ms) {
  long t = (long)ms * sysClkRateGet() / 1000;
  return (int)(t > 0 ? t : (ms > 0 ? 1 : 0));
}

void print_rtp_count() {
  vx::printf("%s", kFrame);
  vx::printf("# RTP count = %04d            \n", (int)call_try_count);
  vx::printf("%s", kFrame);
}

void lcs_entry(intptr_t) { lcs_task(); }
void autocall_entry(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                    intptr_t) {
  drn_autocall_test();
}

// One section copied to RAM, then erased, written back and verified `passes` times.
int rewrite_section(const char* title, uint32_t base, uint32_t size, const std::vector<uint8_t>& copy,
                    int passes) {
  vx::printf("%s", title);
  for (int pass = 0; pass < passes; ++pass) {
    if (!FWBErase(base, size, 0)) {
      vx::printf("Write Error(count=%d)\n", pass);
      return 3;
    }
    vx::printf("\nErase OK... ");
    if (!FWBOpen(base)) {
      vx::printf("Write Error(count=%d)\n", pass);
      return 3;
    }
    bool ok = true;
    for (uint32_t i = 0; i < size && ok; ++i) ok = FWBWriteByte(base + i, copy[i]) == 1;
    if (!ok || FWBClose() != 1) {
      vx::printf("Write Error(count=%d)\n", pass);
      return 3;
    }
    vx::printf("Write OK... ");
    const uint8_t* now = flash_ptr(base);
    if (!now || std::memcmp(now, copy.data(), size) != 0) {
      vx::printf("Verify Error(count=%d)\n", pass);
      return 4;
    }
    vx::printf("Verify OK... ");
  }
  return 0;
}

// False when the section lies outside the flash or the RAM for the copy cannot be had; the
// exception is caught here so that it does not reach the shell.
bool copy_section(uint32_t base, uint32_t size, std::vector<uint8_t>& out) {
  const uint8_t* p = flash_ptr(base);
  if (!p || !flash_range_in_flash(base, size)) return false;
  try {
    out.assign(p, p + size);
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

// ---- dial addresses ----

uint8_t tsg_ascii_to_dial_digit(char c) {
  if (c >= '0' && c <= '9') return (uint8_t)(c - '0');
  if (c >= 'a' && c <= 'd') return (uint8_t)(c - 'a' + 10);
  if (c >= 'A' && c <= 'D') return (uint8_t)(c - 'A' + 10);
  switch (c) {
    case '*': case 'e': case 'E': return 14;
    case '#': case 'f': case 'F': return 15;
    case ',': return 128;
    case '!': return 129;
    case '%': return 127;
    default: return TSG_NO_DIGIT;
  }
}

// Returns 0 for values with no character, such as 16 to 126; 0 would end a string, so callers must
// test the digit or the result.
char tsg_dial_digit_to_ascii(uint8_t d) {
  if (d <= 9) return (char)('0' + d);
  if (d <= 13) return (char)('a' + d - 10);
  switch (d) {
    case 14: return '*';
    case 15: return '#';
    case 127: return '%';
    case 128: return ',';
    case 129: return '!';
    default: return 0;
  }
}

int tsg_ascii_to_dial_addr(const char* text, tsg_dial_addr* out) {
  if (!out) return 0;
  int n = 0;
  for (const char* p = text ? text : ""; *p && n < TSG_DIAL_DIGITS; ++p) {
    uint8_t d = tsg_ascii_to_dial_digit(*p);
    // Characters without a digit are skipped and take no room: "12-34" gives four digits. Text
    // beyond 30 digits is ignored.
    if (d != TSG_NO_DIGIT) out->digit[n++] = d;
  }
  // Only a convenience for readers of the bytes: 0 is also the digit "0", so the length alone
  // tells where the address ends.
  if (n < TSG_DIAL_DIGITS) out->digit[n] = 0;
  out->length = (uint8_t)n;
  return n;
}

// Returns 0 when done and 1 for a null argument. `out` needs 31 bytes, for 30 digits and the
// terminator.
int tsg_dial_addr_to_ascii(const tsg_dial_addr* addr, char* out) {
  if (!addr || !out) return 1;
  int n = 0;
  int len = addr->length > TSG_DIAL_DIGITS ? TSG_DIAL_DIGITS : addr->length;
  for (int i = 0; i < len; ++i) {
    uint8_t d = addr->digit[i];
    // Of the special codes only 128, the comma, is kept; 127 and 129 are left out of the text.
    if (d <= 15 || d == 128) out[n++] = tsg_dial_digit_to_ascii(d);
  }
  out[n] = '\0';
  return 0;
}

void tsg_copy_dial_addr(tsg_dial_addr* target, const tsg_dial_addr* source) {
  if (!target || !source) return;
  if (source->length < TSG_DIAL_DIGITS) {
    target->length = source->length;
    std::memcpy(target->digit, source->digit, TSG_DIAL_DIGITS);
  } else {
    target->length = 0;
  }
}

// Only the digits both addresses have are compared, so "12" against "1234" gives 0 with `compared`
// at 2. Otherwise the result is the difference at the first unequal digit, as an unsigned number:
// 3 against 5 gives 0xFFFFFFFE. A null address also gives 0.
uint32_t tsg_dial_addr_match(const tsg_dial_addr* a, const tsg_dial_addr* b, int* compared) {
  if (!a || !b) {
    if (compared) *compared = 0;
    return 0;
  }
  int la = a->length > TSG_DIAL_DIGITS ? TSG_DIAL_DIGITS : a->length;
  int lb = b->length > TSG_DIAL_DIGITS ? TSG_DIAL_DIGITS : b->length;
  int n = la < lb ? la : lb;
  int i = 0;
  uint32_t diff = 0;
  for (; i < n; ++i) {
    if (a->digit[i] != b->digit[i]) {
      diff = (uint32_t)a->digit[i] - (uint32_t)b->digit[i];
      break;
    }
  }
  if (compared) *compared = i;
  return diff;
}

uint32_t tsg_dial_addr_compare(const tsg_dial_addr* a, const tsg_dial_addr* b) {
  return tsg_dial_addr_match(a, b, nullptr);
}

int tsg_dial_addr_append(tsg_dial_addr* target, const tsg_dial_addr* source) {
  if (!target || !source) return 0;
  // The joined length must stay below 30: 20 + 9 is accepted, 20 + 10 is refused with 0 and the
  // target left unchanged.
  if (target->length + source->length >= TSG_DIAL_DIGITS) return 0;
  std::memcpy(target->digit + target->length, source->digit, source->length);
  target->length = (uint8_t)(target->length + source->length);
  return source->length;
}

int tsg_dial_addr_extract(const tsg_dial_addr* source, tsg_dial_addr* target, int start, int count) {
  if (!source || !target) return 0;
  int len = source->length > TSG_DIAL_DIGITS ? TSG_DIAL_DIGITS : source->length;
  if (start < 0 || start > len || count < 0) {
    target->length = 0;
    return 0;
  }
  // Cut to what the source still holds: from 7 digits, start 5 and count 4 give 2. A start equal
  // to the length gives an empty address.
  int n = len - start < count ? len - start : count;
  std::memcpy(target->digit, source->digit + start, (size_t)n);
  target->length = (uint8_t)n;
  return n;
}

// ---- call counters ----

void increse_total_call() {
  call_try_count = call_try_count + 1;
  if (rtp_call_show) print_rtp_count();
}

void show_total_call() { print_rtp_count(); }

void increse_tx_call(int print) {
  g_tx_count = g_tx_count + 1;
  if (print) {
    vx::printf("%s", kFrame);
    vx::printf("# Signal count = %04d  \n", (int)g_tx_count);
    vx::printf("# RTP    count = %04d  \n", (int)call_try_count);
    vx::printf("%s", kFrame);
  }
}

void show_tx_call() {
  vx::printf("%s", kFrame);
  vx::printf("# Signal count = %04d         \n", (int)g_tx_count);
  vx::printf("%s", kFrame);
}

void clear_tx_call() { g_tx_count = 0; }
void set_tx_call(uint32_t v) { g_tx_count = v; }
void clear_total_call() { call_try_count = 0; }
void set_total_call(uint32_t v) { call_try_count = v; }
uint32_t get_tx_call() { return g_tx_count; }

// Called when the LCS task starts, so the count begins at 0 and each later increse_total_call
// prints it.
void autocall_ready() {
  call_try_count = 0;
  rtp_call_show = 1;
  print_rtp_count();
}

// ---- test commands ----

int drn_autotest(int mode, int on, const char* number, int call_mode, int setup_ms, int comm_ms, int idle_ms) {
  if (mode == 1) {
    int r = drn_memory_test(10);
    if (r == 0)
      vx::printf("Memory Test Success...\n\n");
    else
      vx::printf("Memory Test Error(r=%d)...\n\n", r);
  } else if (mode == 2 && on) {
    // CALLTS reads these globals rather than arguments. They are stored before the range check, so
    // a refused start has already replaced the earlier settings.
    g_call_mode = call_mode;
    g_setup_ms = setup_ms;
    g_comm_ms = comm_ms;
    g_idle_ms = idle_ms;
    if (setup_ms < 1 || comm_ms < 1 || idle_ms < 1) {
      vx::printf("setting time is short. must longer than 1 secs\n");
      return -1;
    }
    std::memset(g_number, 0, sizeof g_number);
    std::strncpy(g_number, number ? number : "", kAutoNumberMax);
    vx::printf("Auto Call Start => %s\n", g_number);
    // Must be set before the spawn: drn_autocall_test tests it at the top of its loop and would
    // end at once if it found 0.
    test_start = 1;
    taskSpawn("CALLTS", 100, 0, 32768, autocall_entry);
  } else if (mode == 2) {
    // CALLTS sees this only between calls, so the call in progress runs through its hang-up and
    // idle time first.
    test_start = 0;
  }
  return 0;
}

void drn_test_start(uint32_t value) { test_start = value; }

int drn_memory_test(int passes) {
  vx::printf("\n\n  <<<Memory Test>>>\n");
  // The sizes start at 0 so that a section the lookup does not fill in is refused below instead of
  // being rewritten.
  uint32_t env_base = 0, env_size = 0, ffs_base = 0, ffs_size = 0;
  FMMGetSectionInfo("ENV", &env_base, &env_size);
  FMMGetSectionInfo("FFS", &ffs_base, &ffs_size);
  vx::printf(" - ENV Section : 0x%x(size : 0x%x)\n", env_base, env_size);
  vx::printf(" - FFS Section : 0x%x(size : 0x%x)\n", ffs_base, ffs_size);
  // Held until the function returns, so the copies and both rewrites fall under one lock.
  FlashLock lock;
  std::vector<uint8_t> env, ffs;
  if (!env_size || !copy_section(env_base, env_size, env)) {
    vx::printf("Allocate env section error!\n");
    return 1;
  }
  // Both copies are made before the first erase; if this one fails, neither section has been
  // touched.
  if (!ffs_size || !copy_section(ffs_base, ffs_size, ffs)) {
    vx::printf("Allocate ffs section error!\n");
    return 1;
  }
  int r = rewrite_section("\n1. ENV Section\n", env_base, env_size, env, passes);
  if (r == 0) r = rewrite_section("\n2. FFS Section\n", ffs_base, ffs_size, ffs, passes);
  return r;
}

void drn_autocall_test() {
  if (!g_number[0]) return;
  clear_tx_call();
  clear_total_call();
  const char kStars[] = "**************************************\n";
  vx::printf("%s", kStars);
  vx::printf(g_call_mode ? "* Call Test : DRN to Test Device\t  \n" : "* Call Test : DRN to DRN\t\t\t  \n");
  vx::printf("%s", kStars);
  vx::printf("* setup time : %d(msec)                \n", g_setup_ms);
  vx::printf("* comm  time : %d(msec)                \n", g_comm_ms);
  vx::printf("* idle  time : %d(msec)                \n", g_idle_ms);
  vx::printf("%s", kStars);
  const int digit_ticks = 50;
  while (test_start) {
    int digits = 0;
    for (const char* p = g_number; *p; ++p) {
      if (*p >= '0' && *p <= '9') {
        platform_uiu().key_down((uint32_t)(*p - '0'));
        ++digits;
        taskDelay(digit_ticks);
      }
    }
    // Dialling already used part of the setup time, which is taken off here. At 100 ticks a
    // second, 4 digits take 4 * 50 * 1000 / 100 = 2000 ms, so a setup time of 5000 ms leaves 3000.
    // Nothing is waited when dialling took longer.
    int setup_rest = g_setup_ms - digits * digit_ticks * 1000 / sysClkRateGet();
    if (setup_rest > 0) taskDelay(ms_to_ticks(setup_rest));
    taskDelay(ms_to_ticks(g_comm_ms));
    platform_uiu().key_down(kSpeakerKey);
    taskDelay(ms_to_ticks(g_idle_ms));
    increse_tx_call(1);
  }
  vx::printf("\n\n");
}

// Switching off only clears the flag; the task and queue stay for the next start. While the task
// lives, another call just changes the key and the time, which the handler reads at each ring. The
// result is 0 even when creation fails.
int lcs_ready(int on, int response_key, int response_time) {
  if (!on) {
    lcs_start_flag = 0;
    return 0;
  }
  lcs_start_flag = 1;
  lcs_response_key = (uint32_t)response_key;
  if (response_time) lcs_response_time = (uint32_t)response_time;
  if (!g_lcs_task || !taskIdVerify(g_lcs_task)) {  // the first call, or the task is gone
    g_lcs_q = nullptr;
    // The task comes first because XqCreate needs its id. Until the queue exists the task has
    // nothing to take, and it reads g_lcs_q anew after each event.
    g_lcs_task = XtCreate("LCS", 150, 32768, lcs_entry, 0);
    if (!g_lcs_task) {
      vx::printf("LCS Task: Failed. rc = %d\n", -1);
      return 0;
    }
    g_lcs_q = XqCreate("LCSQ", kLcsQueueDepth, g_lcs_task, kLcsEvent);
    if (!g_lcs_q) vx::printf("LCS Queue Task: Failed. rc = %d", -1);
  }
  return 0;
}

// Returns 1 when the message was posted, or when answering is off and it is simply ignored; 0 when
// there is no queue, it is full or the post fails.
int lcs_send_message(int kind) {
  if (!lcs_start_flag) return 1;
  if (!g_lcs_q) return 0;
  int pending = XqInquiry(g_lcs_q);
  // Besides keeping to the queue's depth, this guards the ring: with 20 records waiting, the next
  // slot could still belong to one of them.
  if (pending >= 0 && pending < kLcsQueueDepth) {
    uint8_t* slot = &g_lcs_ring[g_lcs_next];
    g_lcs_next = (g_lcs_next + 1) % kLcsQueueDepth;
    *slot = (uint8_t)kind;
    if (XqPost(g_lcs_q, slot) == 0) return 1;
    vx::printf("[%s] XqPost Error!\n", "lcs_send_message");
    return 0;
  }
  vx::printf("[%s]Queue error(rc=%d, count=%d)\n", "lcs_send_message", -1, pending);
  send_syslog_error("[lcs_send_messge]Queue error");
  return 0;
}

// Runs in the LCS task, so its delays hold up the messages behind it. With response key 0 the call
// is only answered; otherwise that key follows 500 ticks after the speaker key.
void lcs_event_handler(uint8_t kind) {
  if (kind != 1) return;
  int wait = (int)lcs_response_time * sysClkRateGet();
  if (lcs_response_key == 0) {
    vx::printf("incomming AutoCall_RING!\n");
    taskDelay(wait);
    platform_uiu().key_down(kSpeakerKey);
  } else {
    vx::printf("incomming LCS_RING!\n");
    taskDelay(wait);
    platform_uiu().key_down(kSpeakerKey);
    taskDelay(500);
    platform_uiu().key_down(lcs_response_key);
  }
}

void lcs_task() {
  autocall_ready();
  for (;;) {
    if (!(XevWait(kLcsEvent, WAIT_FOREVER) & kLcsEvent)) continue;
    // One event may stand for several messages, so records are taken until XqWait returns none.
    while (XQID q = g_lcs_q) {
      void* rec = XqWait(q);
      if (!rec) break;
      lcs_event_handler(*static_cast<uint8_t*>(rec));
    }
  }
}

// The messages go out back to back with no delay, to load the receiving queues. An unknown kind
// sends nothing and still returns 0.
int drn_msg_test(int kind, int count) {
  for (int i = 0; i < count; ++i) {
    switch (kind) {
      case 1: cm_send_to_lcd_message(2, 1, 0, "test"); break;
      case 3:
        cm_send_to_dsp_message(0, 0, 0);
        cm_send_to_dsp_message(0, 1, 0);
        break;
      case 4: sys_setenv("IMAGE_INDEX", "1"); break;
      case 5:
        send_keyhook_message_to_main(UIU_EVENT_KEY_DOWN, 5, 0);
        send_keyhook_message_to_main(UIU_EVENT_KEY_UP, 5, 10);
        break;
      case 6: cm_send_to_dsp_message(1, 16, 255); break;
      case 7: cm_send_to_dsp_message(2, 3, 0); break;
      default: break;
    }
  }
  return 0;
}

// The dialling script: its mode word starts at 2, so a call does nothing
// until the mode is set from the shell (0 or 1).
namespace {
volatile int g_test_call_mode = 2;
int g_test_call_step = 0;
int g_test_call_entry = 0;
int g_test_call_digit = 0;
volatile int g_test_call_keys = 0;
const char* const kTestNumbers[] = {"1001", "1002", "1003", "1004"};

void press(uint32_t key) {
  send_keyhook_message_to_main(UIU_EVENT_KEY_DOWN, key, 0);
  send_keyhook_message_to_main(UIU_EVENT_KEY_UP, key, 10);
}
}  // namespace

// Each call is one step of the script, so the caller's rate sets the timing. Mode 0 goes off hook
// at step 300, presses key 8 at 400, sends the four digits at 450, 465, 480 and 495, and hangs up
// at 1495 before moving to the next number.
void test_call() {
  if (g_test_call_mode == 0) {
    int s = ++g_test_call_step;
    const char* number = kTestNumbers[g_test_call_entry];
    if (s == 300) send_keyhook_message_to_main(UIU_EVENT_HOOK_OFF, 0, 0);
    if (s == 400) press(8);
    for (int d = 0; d < 4; ++d)
      if (s == 450 + 15 * d) press((uint32_t)(number[d] - '0'));
    if (s == 1495) {
      send_keyhook_message_to_main(UIU_EVENT_HOOK_ON, 0, 0);
      g_test_call_step = 0;
      g_test_call_entry = (g_test_call_entry + 1) % 4;
    }
  } else if (g_test_call_mode == 1) {
    int s = ++g_test_call_step;
    if (s == 1001) send_keyhook_message_to_main(UIU_EVENT_HOOK_OFF, 0, 0);
    if (s == 1006) press(8);
    // Mode 1 sends one digit at steps 1007, 1057, 1107 and so on, running from 0 to 9 and round
    // again. With g_test_call_keys set it hangs up after each digit and restarts the script.
    if (s >= 1007 && (s - 1007) % 50 == 0) {
      press((uint32_t)g_test_call_digit);
      g_test_call_digit = (g_test_call_digit + 1) % 10;
      if (g_test_call_keys) {
        send_keyhook_message_to_main(UIU_EVENT_HOOK_ON, 0, 0);
        g_test_call_step = 0;
      }
    }
  }
}

uint8_t test_mem_area[4096];

void init_test_mem() {
  // The values run from 0 to 254, so the pattern shifts against 256-byte blocks: byte 255 holds 0
  // and byte 256 holds 1.
  for (int i = 0; i < 4096; ++i) test_mem_area[i] = (uint8_t)(i % 255);
}

// ---- the periodic memory report ----
namespace {
std::atomic<TASK_ID> g_memchk_task{0};
std::atomic<int> g_memchk_period{0};

void memchk_entry(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                  intptr_t) {
  for (;;) {
    // the period in ticks, worked out wide: a long period waits the longest delay
    int64_t ticks = (int64_t)g_memchk_period.load() * sysClkRateGet();
    taskDelay(ticks > INT32_MAX ? INT32_MAX : (int)ticks);
    // The stored id is also the stop signal: a task that no longer finds its own id there leaves
    // without printing.
    if (g_memchk_task.load() != taskIdSelf()) return;  // ended while waiting
    mem_show_print();
  }
}
}  // namespace

void mem_show_print() { memShow(0); }

int memchk_begin(int period) {
  TASK_ID running = g_memchk_task.load();
  if (running && taskIdVerify(running)) return 0;  // one report at a time
  if (period <= 0) {
    vx::printf("vxtimer: Error in setting the timer\n");
    return -1;
  }
  // Set before the spawn, because the new task reads the period as soon as it runs.
  g_memchk_period = period;
  TASK_ID t = taskSpawn("tMemChk", 250, 0, 8192, memchk_entry);
  if (t == (TASK_ID)ERROR || t == 0) {
    vx::printf("vxtimer: Error in creating the timer\n");
    return -1;
  }
  g_memchk_task = t;
  return 0;
}

int memchk_end() {
  // The exchange lets only one caller obtain the id, so two ends cannot both delete the same task.
  // Without a report running the result is -1.
  TASK_ID t = g_memchk_task.exchange(0);
  if (!t || taskDelete(t) != OK) {
    vx::printf("vxtimer: Error in deleting the timer\n");
    return -1;
  }
  return 0;
}
