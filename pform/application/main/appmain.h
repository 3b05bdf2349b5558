// MAIN, the platform side's event task. Interrupt handlers and network tasks
// post small records to its queue "MAIQ" and return; MAIN takes them one at a
// time and runs the key, hook and wheel handlers, the expiries of its six key
// timers and the network-status handlers. The call manager's DSP, RTP, LCD,
// LED and set-up-menu requests are the direct request functions at the end:
// they run at once in the caller's task and never pass through the queue.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mxp.h"

// ---- record kinds ----
enum : uint32_t {
  EVENT_UIU = 0,
  EVENT_DSP = 1,
  EVENT_RTP = 2,
  EVENT_RTCP = 3,
  EVENT_LCD = 4,
  EVENT_LED = 5,
  EVENT_NETWORK = 7,
  EVENT_CM_TIMER = 8,
};

// ---- events of EVENT_UIU (arg1 = key index) ----
enum : uint32_t {
  UIU_EVENT_KEY_DOWN = 0,
  UIU_EVENT_KEY_UP = 1,
  UIU_EVENT_HOOK_OFF = 2,
  UIU_EVENT_HOOK_ON = 3,
  UIU_EVENT_SHORT_KEY_TIMER = 4,
  UIU_EVENT_LONG_KEY_TIMER = 5,
  UIU_EVENT_CONTINUE_TIMER = 6,
  UIU_EVENT_SAME_KEY_TIMER = 7,
  UIU_EVENT_MIN_KEY_TIMER = 8,
  UIU_EVENT_KEY_REST_TIMER = 9,
  UIU_EVENT_SCROLL = 10,
};

// ---- events of EVENT_NETWORK ----
enum : uint32_t {
  NETWORK_EVENT_LINK = 0,             // arg1 port (0 LAN, 1 PC), arg2 state (0 up, 1 down)
  NETWORK_EVENT_PPPOE = 2,            // arg1 cause (0 link failure, 1 authentication failure)
  NETWORK_EVENT_IP_CONFLICT = 3,      // text: the other station's MAC address
  NETWORK_EVENT_MAC_CONFLICT = 4,     // text: the MAC address
  NETWORK_EVENT_IP_CHANGED = 5,
  NETWORK_EVENT_IP_CONFLICT_CLEAR = 6,
  NETWORK_EVENT_DHCP_IP_CHANGED = 7,
};

// ---- network-status codes sent to the call manager ----
enum : uint8_t {
  NET_STATUS_LINK_ON_MSG = 0x01,
  NET_STATUS_LINK_OFF_MSG = 0x02,
  NET_STATUS_IP_CONFLICT_MSG = 0x03,
  NET_STATUS_IP_CONFLICT_RELEASE_MSG = 0x04,
  NET_STATUS_DHCP_IP_CHANGED_MSG = 0x0A,
};

constexpr size_t APPMAIN_PAYLOAD_SIZE = 4100;
constexpr int APPMAIN_RING_SIZE = 40;       // records of each producer
constexpr int APPMAIN_QUEUE_DEPTH = 500;
constexpr int APPMAIN_MAX_PENDING = 40;     // a producer posts only below this
constexpr uint32_t APPMAIN_QUEUE_EVENT = 0x1;

// The MAIN-queue record (4,108 bytes); the queue carries only its address.
// The payload is either two one-byte arguments and a 32-bit value on the
// next 32-bit boundary, or a zero-terminated text starting where arg1 is.
struct appmain_msg {
  uint32_t kind;
  uint32_t event;
  union {
    struct {
      uint8_t arg1;
      uint8_t arg2;
      uint8_t pad[2];
      uint32_t value;
    } a;
    uint32_t words[4];  // the four values of an EVENT_RTCP record
    char text[APPMAIN_PAYLOAD_SIZE];
  } u;
};
static_assert(sizeof(appmain_msg) == 4108, "the MAIN record is 4,108 bytes");

// ---- MAIN's six key timers, in the order of their slots ----
enum : int {
  APPMAIN_TIMER_SHORT_KEY = 0,
  APPMAIN_TIMER_LONG_KEY = 1,
  APPMAIN_TIMER_CONTINUE = 2,
  APPMAIN_TIMER_SAME_KEY = 3,
  APPMAIN_TIMER_MIN_KEY = 4,
  APPMAIN_TIMER_KEY_REST = 5,
  APPMAIN_TIMER_COUNT = 6,
};

// ---- posting functions: 1 posted, 0 not; they never wait ----
// Registers MAIN's reports with the keypad driver (keys, hook, wheel, link
// changes, the one-second tick); appmain_task_create does it.
void appmain_register_driver_reports();
int send_keyhook_message_to_main(uint32_t event, uint32_t key, uint32_t value);
int send_scroll_message_to_main(uint32_t event, uint32_t key, uint32_t value);
int cm_send_to_network_message(uint32_t event, uint32_t arg1, uint32_t arg2, const char* text);
int send_timer_msg_to_main(uint32_t event);
int cm_send_to_rtcp_message(uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4);

// ---- the direct request functions of the call manager: they return 1 ----
int cm_send_to_dsp_message(uint32_t event, uint32_t arg1, uint32_t arg2);
int cm_send_to_rtp_message(uint32_t event, uint32_t codec, uint32_t packet_time, const uint32_t* local_block,
                           const uint32_t* remote_block);
int cm_send_to_lcd_message(uint32_t event, uint32_t arg1, uint32_t arg2, const char* data);
int cm_send_to_led_message(uint32_t command, uint32_t led, uint32_t colour, uint32_t speed);
int cm_send_to_menusetup_message(uint32_t event, uint32_t result);

// ---- task and timers ----
// Creates MAIN, MAIQ and the six timers; 1 when all exist, else 0.
int appmain_task_create();
void appmain_task();
// Takes and handles every record waiting in MAIQ (MAIN's loop body).
void appmain_event_handler();
void appmain_timer_start(int timer, uint32_t milliseconds, uint32_t argument);
void appmain_timer_abort(int timer);

// The queue (null before appmain_task_create) and MAIN's task id.
XQID appmain_queue();
XTID appmain_task_id();

// ---- flags ----
extern volatile uint32_t hoff_dup;        // the last hook event posted was hook-off
extern volatile uint32_t Q_PRINT;         // debug switch: every post is logged
extern volatile uint32_t aom_set_result;  // add-on-module set-up: 1 complete, 2 no answer, 3 failure
