// The keypad, hook switch and wheel driver. It runs inside two timer
// interrupts: a 3 ms tick (wheel, external watchdog line) and a 10 ms tick
// (key matrix, hook switch, the call manager's one-second tick and the LAN
// link watch). A key is found by its matrix position, translated through the
// active key map into a key index and reported to MAIN as a press or a
// release; MAIN does the long-press and repeat timing.
#pragma once
#include <cstdint>

constexpr uint32_t KPAD_REG_BASE = 0xA8612200;
constexpr uint32_t KPAD_NO_KEY = 128;
constexpr int KPAD_MAP_ENTRIES = 128;
constexpr uint32_t KPAD_RELEASE_VALUE = 200;
constexpr uint32_t KPAD_WHEEL_UP_KEY = 112;
constexpr uint32_t KPAD_WHEEL_DOWN_KEY = 113;

// Events in bits 16-23 of a poll's key code.
enum : int { KPAD_EV_NONE = 0, KPAD_EV_PRESS = 1, KPAD_EV_RELEASE = 2, KPAD_EV_LONG = 3, KPAD_EV_CONTINUOUS = 4 };

// One entry of a key map: the key index at (row, column); an index of 128
// ends the map.
struct kpad_keymap_entry {
  uint32_t key_index;
  uint16_t row;
  uint16_t column;
};

extern kpad_keymap_entry g_keymap[KPAD_MAP_ENTRIES];
extern const kpad_keymap_entry* const g_keymap_4830x;
extern const kpad_keymap_entry* const g_keymap_4850v;
extern const kpad_keymap_entry* const g_keymap_4890y;
extern const kpad_keymap_entry* const g_keymap_4870w;
// A model's map by its selector (1 4830X, 2 4850V, 3 4890Y, 4 4870W), null
// for another; usable before the pointers above are set.
const kpad_keymap_entry* kpad_keymap_for_model(int selector);
// The entries of a map before its terminator (at most KPAD_MAP_ENTRIES).
int kpad_keymap_length(const kpad_keymap_entry* map);

typedef int (*kpad_down_handler)(uint32_t row, uint32_t column);
typedef int (*kpad_up_handler)(uint32_t row, uint32_t column, uint32_t value);

// Hook confirmation thresholds (scans of 30 ms); adjustable from the shell.
extern volatile uint32_t hOn_cnt;
extern volatile uint32_t hOff_cnt;
// The 10 ms tick counter.
extern volatile uint32_t timer1_count;

// Where the driver's reports go; the layers above register them when they
// start. Until a report is registered its events are dropped and counted
// (kpad_dropped_reports).
struct kpad_reports {
  // MAIN: key and hook events for its queue; non-zero when posted.
  int (*key_down)(uint32_t key);
  int (*key_up)(uint32_t key, uint32_t value);
  int (*hook)(uint32_t off_hook);  // 1 off hook, 0 on hook
  // MAIN: a wheel step (KPAD_WHEEL_UP_KEY or KPAD_WHEEL_DOWN_KEY) in normal boot mode.
  int (*wheel)(uint32_t key);
  // MAIN: the LAN link went down (1) or came up (0).
  int (*link_changed)(uint32_t link_down);
  // The key reports: the call manager's one-second tick.
  int (*second_tick)();
  // The diagnostic self-test menu (boot mode 1): a wheel step.
  void (*diag_wheel)(uint32_t key);
  // The Ethernet driver: the ports' status word (0x80 LAN link ...).
  uint32_t (*link_status)(int verbose);
};
// Each non-null member of `reports` replaces the registered one.
void kpad_register_reports(const kpad_reports* reports);
// Forgets every registered report (a test between worlds).
void kpad_clear_reports();
// Reports dropped because nothing was registered for them.
uint32_t kpad_dropped_reports();

int kpad_drv_init(uint32_t reg_base, uint32_t bus_freq_hz, uint32_t unused1, uint32_t unused2);
void set_key_mapping(int selector);
uint32_t GetKeyPadByRowColumn(uint16_t row, uint16_t column);
int KeypadDownHandler(uint32_t row, uint32_t column);
int KeypadUpHandler(uint32_t row, uint32_t column, uint32_t value);
void key_down_report(uint32_t key);
void key_up_report(uint32_t key, uint32_t value);
uint32_t hook_report(uint32_t event);
void myHookSwitchHandler(uint32_t event);
int hookswitch_dev_init();
void hookswitch_callback_install(void (*callback)(uint32_t event));
void qrm_wheel_init();
int kpad_drv_open(kpad_down_handler down, kpad_up_handler up);
int kpad_drv_close(int slot);
void* os_platform_malloc(unsigned size);
void os_platform_free(void* p);
void* os_platform_memset(void* p, int c, unsigned n);

// The driver's steps, one per call (the ticks run them).
int qrm_kpad_poll();
void qrm_keypad_scan();
void hookswitch_scan();
void qrm_wheel_scan();
void scroll_up_event();
void scroll_down_event();
void link_monitor_func();
void kpad_tick_3ms(intptr_t);
void kpad_tick_10ms(intptr_t);
