// MAIN and its queue: the producers that post records from interrupt
// handlers and network tasks, the task and its six key timers, and the
// dispatcher that runs the key and network handlers one record at a time.
//
// Each producer owns a ring of 40 records and posts only while fewer than 40
// records wait in MAIQ. A producer may run in several contexts at once (the
// network ring has the link watch, the IP stack, the DHCP client, PPPoE and
// the announcer), so the pending check, the taking of the slot and the post
// are one step under the interrupt lock; MAIN copies a record out under the
// same lock as it takes it, so the slot a producer reuses 40 posts later is
// never one that MAIN is still reading.
#include "pform/application/main/appmain.h"

#include <cstdio>
#include <cstring>

#include "bsp/board_net_type.h"
#include "bsp/board_startup.h"
#include "bsp/keypad/kpad_drv.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/main/cm_task_msg.h"
#include "pform/application/main/ip_conflict.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/net_services.h"
#include "pform/application/main/reboot.h"
#include "pform/application/main/uiu_services.h"
#include "vx_io.h"
#include "vxworks.h"

// Turns keypad, hook, link and network reports into fixed-size records whose addresses travel
// through one queue to a single task, which copies each record and runs the handler for its kind.
// A producer fills its record inside post_record and passes the outcome to finish, which logs a
// failure and reduces it to 1 or 0. appmain_task_create registers the driver reports first, then
// creates the task, the queue and the timers, each needing the one before it. The key timers use
// records of their own in main_mcb instead of a ring.
volatile uint32_t hoff_dup = 0;
volatile uint32_t Q_PRINT = 0;
volatile uint32_t aom_set_result = 0;

namespace {

struct Ring {
  appmain_msg rec[APPMAIN_RING_SIZE];
  int index = 0;
};

Ring g_keyhook_ring;  // to_uiu_keyhook_msg
Ring g_scroll_ring;   // to_uiu_scroll_msg
Ring g_network_ring;  // to_uiu_network_msg
Ring g_timer_ring;    // to_uiu_timer_msg
Ring g_rtcp_ring;     // to_rtcp_msg

XQID g_maiq = nullptr;
XTID g_main_tid = 0;
// Stays true until the first appmain_task_create, so that a later call leaves the hook, headset
// and audio-path words as they are.
bool g_first_create = true;

// The next slot of a ring; called with the interrupt lock held.
appmain_msg* take_slot(Ring& r) {
  // The wrap is done on entry, so index may rest at 40 between calls: after slot 39 is handed out
  // it is 40, and the next call starts again at slot 0.
  if (r.index >= APPMAIN_RING_SIZE) r.index = 0;
  appmain_msg* m = &r.rec[r.index];
  ++r.index;
  // The fill functions set only the fields their event uses, so without this clearing a record
  // would carry arguments or text left from the slot's previous use.
  std::memset(m, 0, sizeof *m);
  return m;
}

// How a post ended: NoQueue means MAIN is not set up yet, Full that too many records wait or the
// count failed, Refused that XqPost returned an error, Dropped that the fill function declined the
// record.
enum class Post { Posted, NoQueue, Full, Refused, Dropped };

// rc and count exist for the error log: a full queue gives rc 0 and the pending count, such as 40,
// while a failed inquiry gives rc -1 and count 0.
struct Outcome {
  Post post;
  int rc;
  int count;
};

// Checks the pending count, takes a slot, fills and posts it, all under the
// interrupt lock. `fill` fills the zeroed record and may drop it (false).
template <typename Fill, typename Posted>
Outcome post_record(Ring& ring, uint32_t kind, uint32_t event, Fill fill, Posted posted) {
  XQID q = g_maiq;
  if (!q && !main_mcb.main_ready) return {Post::NoQueue, 0, 0};
  int key = intLock();
  // The count covers the whole queue, not this ring alone, so records from one busy producer also
  // hold back the others.
  int n = XqInquiry(q);
  if (n < 0 || n >= APPMAIN_MAX_PENDING) {
    intUnlock(key);
    return {Post::Full, n < 0 ? -1 : 0, n < 0 ? 0 : n};
  }
  appmain_msg* m = take_slot(ring);
  m->kind = kind;
  m->event = event;
  if (!fill(m)) {
    intUnlock(key);
    return {Post::Dropped, 0, n};
  }
  int rc = XqPost(q, m);
  // The callback runs before the lock is released, so any state it changes matches the queue for
  // the next producer that gets the lock. It is skipped when XqPost fails.
  if (rc == 0) posted();
  intUnlock(key);
  return {rc == 0 ? Post::Posted : Post::Refused, rc, n};
}

// For producers that have no state to update after a successful post.
template <typename Fill>
Outcome post_record(Ring& ring, uint32_t kind, uint32_t event, Fill fill) {
  return post_record(ring, kind, event, fill, [] {});
}

// Writes the same text to the console log and to syslog. It runs after post_record has released
// the interrupt lock, which keeps the formatting out of the locked section.
void report_queue_error(const char* producer, const Outcome& o) {
  logMsg("[%s]Queue error(rc=%d, count=%d)\n", reinterpret_cast<intptr_t>(producer), o.rc, o.count);
  char line[80];
  std::snprintf(line, sizeof line, "[%s]Queue error(rc=%d, count=%d)\n", producer, o.rc, o.count);
  send_syslog_error(line);
}

// The common ending of a producer: logs a refusal, returns 1 or 0.
int finish(const Outcome& o, const char* producer, const char* function, const char* remote_xqpost) {
  switch (o.post) {
    case Post::Posted: return 1;
    case Post::Full: report_queue_error(producer, o); return 0;
    case Post::Refused:
      logMsg("[%s] XqPost Error!\n", reinterpret_cast<intptr_t>(function));
      // The syslog text is optional: a caller that passes null gets the console line only.
      if (remote_xqpost) send_syslog_error(remote_xqpost);
      return 0;
    // NoQueue and Dropped return 0 without a log line here; post_uiu reports its own dropped
    // hook-off before it would get this far.
    default: return 0;
  }
}

// Shared by the key and hook producer and the wheel producer. The keyhook flag selects the log
// texts and turns on the filter for repeated hook-off reports, which wheel records never pass
// through.
int post_uiu(Ring& ring, uint32_t event, uint32_t key, uint32_t value, bool keyhook) {
  const char* function = keyhook ? "send_keyhook_message_to_main" : "send_scroll_message_to_main";
  if (Q_PRINT) {
    if (keyhook) logMsg("___[keyhook_send_to_uiu_message] eventid:0x%x, keyid:0x%x\n", event, key);
    else logMsg("___[send_scroll_message_to_main] eventid:0x%x, keyid:0x%x\n", event, key);
  }
  bool dup = false;
  Outcome o = post_record(ring, EVENT_UIU, event, [&](appmain_msg* m) {
    m->u.a.arg1 = (uint8_t)key;
    m->u.a.value = value;
    // The test sits in the fill function so that it runs under the same lock as the update of
    // hoff_dup below. Tested outside, two hook-off reports arriving together could both pass.
    if (keyhook && event == UIU_EVENT_HOOK_OFF && hoff_dup) {
      dup = true;
      return false;
    }
    return true;
  }, [&] {
    if (!keyhook) return;
    // The flag changes only once the record is in the queue. A hook-off that was refused or met a
    // full queue leaves it at 0, so the next hook-off report is still accepted; a posted hook-on
    // clears it.
    if (event == UIU_EVENT_HOOK_OFF) hoff_dup = 1;
    else if (event == UIU_EVENT_HOOK_ON) hoff_dup = 0;
  });
  if (dup) {
    send_syslog_error("[send_keyhook_message_to_main] HookOff is dup. !! Skipping !!");
    logMsg("[send_keyhook_message_to_main] HookOff is dup. !! Skipping !!\n");
    return 0;
  }
  return finish(o, "send_keyhook_message_to_main()", function,
                keyhook ? "[send_keyhook_message_to_main] XqPost Error" : "[send_scroll_message_to_main] XqPost Error");
}

// ---- network-status messages to the call manager ----
void send_net_status(uint8_t code) {
  uint8_t msg[CM_TASK_MSG_MAX] = {};  // the status code, then zeros
  cm_task_msg_fields f;
  f.type = CM_TASK_MSG_NETWORK;
  // The length is the whole buffer, not the bytes in use, and the same full size is handed to
  // send_msg_to_cm.
  f.length = CM_TASK_MSG_MAX;
  f.sub_code = code;
  cm_task_msg_encode(f, msg);
  platform_cm().send_msg_to_cm(msg, (int)sizeof msg);
}

int spy_sm() { return main_mcb.spy[MCB_SPY_SM]; }

// "00:11:22:33:44:55" is shown as "0011:2233:4455".
void conflict_display_text(const char* text, char* out, size_t size) {
  size_t o = 0;
  int copied = 0;
  for (const char* p = text; *p && o + 2 < size; ++p) {
    if (*p == ':') continue;
    out[o++] = *p;
    ++copied;
    if ((copied == 4 || copied == 8) && o + 2 < size) out[o++] = ':';
  }
  out[o] = 0;
}

// Runs in MAIN's task for one network record. An event without a case, NETWORK_EVENT_PPPOE among
// them, needs no work here.
void network_event(const appmain_msg& m) {
  switch (m.event) {
    case NETWORK_EVENT_LINK: {
      uint8_t port = m.u.a.arg1, state = m.u.a.arg2;
      if (port == 0) {
        // Port 0 is recorded as the WAN link when the network type is 1 and as the LAN link
        // otherwise; the display and call-manager messages are the same for both.
        uint32_t& link = DRN48XX_get_network_type() == 1 ? main_mcb.wan_link : main_mcb.lan_link;
        if (state == 0) {
          // The stored word is the inverse of the reported state: state 0 means up and stores 1,
          // state 1 means down and stores 0. Any other state changes nothing.
          link = 1;
          cm_send_to_lcd_message(0, 0x11, 0, nullptr);
          send_net_status(NET_STATUS_LINK_ON_MSG);
        } else if (state == 1) {
          link = 0;
          cm_send_to_lcd_message(0, 0x10, 0, nullptr);
          save_log_msg("[Err] LINK WAN_DISCONNECT");
          send_net_status(NET_STATUS_LINK_OFF_MSG);
        }
      } else if (port == 1) {
        if (state == 0) main_mcb.pc_link = 1;
        else if (state == 1) main_mcb.pc_link = 0;
      }
      break;
    }
    case NETWORK_EVENT_IP_CONFLICT: {
      uint32_t ip = 0;
      platform_net().hwu_get_ip_address(&ip);
      // While the phone has no address of its own there is nothing to conflict with, so the report
      // is ignored and no flag is set.
      if (ip == 0) break;
      save_log_msg("[Err] NETWORK IP_CONFLICT");
      vx::printf("IP Conflict : %s\n", m.u.text);
      is_ip_conflict = 1;
      // The address is saved as it was received; only the copy for the display is regrouped.
      save_conflict_macaddress(m.u.text);
      char shown[64];
      conflict_display_text(m.u.text, shown, sizeof shown);
      vx::printf("%s\n", shown);
      cm_send_to_lcd_message(0, 0x12, 0, shown);
      send_net_status(NET_STATUS_IP_CONFLICT_MSG);
      break;
    }
    case NETWORK_EVENT_MAC_CONFLICT:
      save_log_msg("[Err] NETWORK MAC_CONFLICT");
      vx::printf("MAC Conflict : %s\n", m.u.text);
      cm_send_to_lcd_message(0, 0x13, 0, m.u.text);
      break;
    case NETWORK_EVENT_IP_CHANGED:
      save_log_msg("[B00T] REBOOT IP_CHANGED");
      platform_uiu().lcd_report_message(6, 0, 0, nullptr);
      // The delay counts clock ticks, so its length depends on the system clock rate. It holds up
      // MAIN itself, and no other record is handled between the display message and the reset.
      taskDelay(2500);
      app_hw_reset("[appmain_event_handler]IP Changed");
      break;
    case NETWORK_EVENT_IP_CONFLICT_CLEAR:
      vx::printf("IP conflict clear!!!\n");
      set_ip_conflict_info();
      send_net_status(NET_STATUS_IP_CONFLICT_RELEASE_MSG);
      break;
    case NETWORK_EVENT_DHCP_IP_CHANGED:
      vx::printf("[DHCP] IP address changed!!!\n");
      send_net_status(NET_STATUS_DHCP_IP_CHANGED_MSG);
      break;
    default:
      break;
  }
}

void dispatch(const appmain_msg& m) {
  // Only the low byte selects the handler, so a kind of 0x100 would be handled as EVENT_UIU.
  uint32_t kind = m.kind & 0xFF;
  switch (kind) {
    case EVENT_UIU:
      Xspy(spy_sm(), XSPY_EVENT, "==> EVENT_UIU\n");
      // Boot mode decides who gets the keys: in mode 0 they go to the normal key handler, in any
      // other mode to the menu. Key timer expiries carry the same kind and take the same route.
      if (main_mcb.boot_mode == 0) platform_uiu().action(m.event, m.u.a.arg1, m.u.a.value);
      else platform_uiu().menu(m.event, m.u.a.arg1, m.u.a.value);
      break;
    case EVENT_NETWORK:
      Xspy(spy_sm(), XSPY_EVENT, "==> EVENT_NETWORK\n");
      network_event(m);
      break;
    case EVENT_CM_TIMER:
      // The record is only a wake-up: its event number is not passed on.
      platform_uiu().send_timer_msg_to_cm();
      break;
    default:
      // Kinds below 9 that have no case are ignored silently; only 9 and above are traced.
      if (kind >= 9) Xspy(spy_sm(), XSPY_MAJOR, "MAIN: ******* Unknown Event(%d) **********\n", (int)kind);
      break;
  }
}

void main_entry(intptr_t) { appmain_task(); }

// Indexed by timer slot, so the order must follow the APPMAIN_TIMER_ values.
const char* const kTimerFailText[APPMAIN_TIMER_COUNT] = {
    "UIU Short Key Timer Init Failed.\n", "UIU Long Key Timer Init Failed.\n",
    "UIU Continue Timer Init Failed.\n",  "UIU SameKey Timer Init Failed.\n",
    "UIU MinKey Timer Init Failed.\n",    "UIU Key Rest Timer Init Failed.\n",
};

}  // namespace

// ------------------------------------------------------------- producers

int send_keyhook_message_to_main(uint32_t event, uint32_t key, uint32_t value) {
  return post_uiu(g_keyhook_ring, event, key, value, true);
}

int send_scroll_message_to_main(uint32_t event, uint32_t key, uint32_t value) {
  return post_uiu(g_scroll_ring, event, key, value, false);
}

// Which arguments are used depends on the event: a link event takes two bytes, a conflict event
// takes the text, and the events without a case post a zeroed payload. A null text is sent as an
// empty one.
int cm_send_to_network_message(uint32_t event, uint32_t arg1, uint32_t arg2, const char* text) {
  if (Q_PRINT) logMsg("___[cm_send_to_network_message] eventid:0x%x, cmd:0x%x\n", event, arg1);
  Outcome o = post_record(g_network_ring, EVENT_NETWORK, event, [&](appmain_msg* m) {
    switch (event) {
      case NETWORK_EVENT_LINK:
        m->u.a.arg1 = (uint8_t)arg1;
        m->u.a.arg2 = (uint8_t)arg2;
        break;
      case NETWORK_EVENT_IP_CONFLICT:
      case NETWORK_EVENT_MAC_CONFLICT:
        // the zeroed record terminates the text
        if (text) std::strncpy(m->u.text, text, APPMAIN_PAYLOAD_SIZE - 1);
        break;
      case NETWORK_EVENT_PPPOE:
        m->u.a.arg1 = (uint8_t)arg1;
        if (arg1 == 0) {
          logMsg("NETWORK_EVENT_PPPOE: LINK FAIL\n");
        } else if (arg1 == 1) {
          // The flag is set in the caller's context while the record is being filled, so it holds
          // at once and stays set even if XqPost then refuses the record.
          pppoe_auth_fail = 1;
          logMsg("NETWORK_EVENT_PPPOE: AUTH FAIL\n");
        }
        break;
      default:
        break;
    }
    return true;
  });
  return finish(o, "cm_send_to_network_message()", "cm_send_to_network_message",
                "[cm_send_to_network_message] XqPost Error");
}

int send_timer_msg_to_main(uint32_t event) {
  // Outside boot mode 0 the call does nothing and returns 0, so the call manager gets no timer
  // messages through MAIN while the menu takes the keys.
  if (main_mcb.boot_mode != 0) return 0;
  if (Q_PRINT) logMsg("___[send_timer_msg_to_main] eventid:0x%x\n", event);
  Outcome o = post_record(g_timer_ring, EVENT_CM_TIMER, event, [](appmain_msg*) { return true; });
  return finish(o, "send_timer_msg_to_main()", "send_timer_msg_to_main", "[send_timer_msg_to_main] XqPost Error");
}

int cm_send_to_rtcp_message(uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4) {
  Outcome o = post_record(g_rtcp_ring, EVENT_RTCP, 0, [&](appmain_msg* m) {
    m->u.words[0] = v1;
    m->u.words[1] = v2;
    m->u.words[2] = v3;
    m->u.words[3] = v4;
    return true;
  });
  // The null means that a refusal by XqPost is logged on the console only; a full queue is still
  // reported to syslog as well.
  return finish(o, "cm_send_to_rtcp_message()", "cm_send_to_rtcp_message", nullptr);
}

// ------------------------------------------------------- task and timers

namespace {
// The keypad driver's reports, as MAIN's events.
int report_key_down(uint32_t key) { return send_keyhook_message_to_main(UIU_EVENT_KEY_DOWN, key, 0); }
int report_key_up(uint32_t key, uint32_t value) { return send_keyhook_message_to_main(UIU_EVENT_KEY_UP, key, value); }
int report_hook(uint32_t off_hook) {
  return send_keyhook_message_to_main(off_hook ? UIU_EVENT_HOOK_OFF : UIU_EVENT_HOOK_ON, 0, 0);
}
int report_wheel(uint32_t key) { return send_scroll_message_to_main(UIU_EVENT_SCROLL, key, 0); }
// The driver's down flag already has the values of the link state, 0 up and 1 down, so it is
// passed on unchanged, always for port 0.
int report_link(uint32_t down) { return cm_send_to_network_message(NETWORK_EVENT_LINK, 0, down, nullptr); }
// The one-second tick does not go through the queue: the handler runs directly in the context the
// driver calls from.
int report_second() { return platform_uiu().second_tick(); }
}  // namespace

void appmain_register_driver_reports() {
  kpad_reports r{};
  r.key_down = report_key_down;
  r.key_up = report_key_up;
  r.hook = report_hook;
  r.wheel = report_wheel;
  r.link_changed = report_link;
  r.second_tick = report_second;
  kpad_register_reports(&r);
}

// Can be called again to replace MAIN. Each failure is logged and turns the result to 0, but the
// remaining steps still run, so every timer slot ends in a defined state.
int appmain_task_create() {
  appmain_register_driver_reports();
  if (g_first_create) {
    g_first_create = false;
    main_mcb.hook_status = 0;
    main_mcb.headset = 0;
    main_mcb.ccb[0].audio_path = 0;
    main_mcb.headset_speaker = 0;
  }
  int ok = 1;
  XTID tid = XtCreate("MAIN", 6, 16384, main_entry, 0);
  if (!tid) {
    logMsg("MAIN Task: Failed. rc = %d\n", tid);
    ok = 0;
  }
  g_main_tid = tid;
  // The task has to exist first because the queue is created for its id. MAIN may already be
  // running by now; until g_maiq is set, appmain_event_handler finds no queue and returns.
  XQID q = tid ? XqCreate("MAIQ", APPMAIN_QUEUE_DEPTH, tid, APPMAIN_QUEUE_EVENT) : nullptr;
  if (!q) {
    logMsg("MAIN Queue Task: Failed. rc = %d", -1);
    ok = 0;
  }
  g_maiq = q;
  for (int i = 0; i < APPMAIN_TIMER_COUNT; ++i) {
    appmain_timer_slot& slot = main_mcb.timer[i];
    if (slot.handle) XtmrDelete(slot.handle);  // a replaced MAIN: the old timers posted to the old queue
    slot.handle = nullptr;
    slot.running = 0;
    std::memset(&slot.record, 0, sizeof slot.record);
    slot.record.kind = EVENT_UIU;
    // Relies on the six timer events being consecutive and in slot order: slot 0 gives event 4 and
    // slot 5 gives event 9.
    slot.record.event = UIU_EVENT_SHORT_KEY_TIMER + (uint32_t)i;
    // Without a queue no timer is created, and each slot then logs its own failure text.
    if (q) slot.handle = XtmrCreate(q, &slot.record);
    if (!slot.handle) {
      logMsg(kTimerFailText[i]);
      ok = 0;
    }
  }
  main_mcb.main_ready = 1;
  return ok;
}

void appmain_task() {
  for (;;) {
    XevWait(APPMAIN_QUEUE_EVENT, -1);
    // One wake-up can stand for several posts, so the handler empties the queue before MAIN waits
    // again; taking one record per event could leave others behind.
    appmain_event_handler();
  }
}

void appmain_event_handler() {
  // The copy takes 4,108 bytes of MAIN's 16,384-byte stack, which limits what the handlers called
  // below may use.
  appmain_msg m;
  for (;;) {
    XQID q = g_maiq;
    if (!q) return;
    int key = intLock();
    void* p = XqWait(q);
    if (p) std::memcpy(&m, p, sizeof m);
    intUnlock(key);
    if (!p) return;
    // Handlers run with interrupts enabled and on the private copy, so they may take long or post
    // new records, which this same loop then picks up.
    dispatch(m);
  }
}

void appmain_timer_start(int timer, uint32_t milliseconds, uint32_t argument) {
  if (timer < 0 || timer >= APPMAIN_TIMER_COUNT) return;
  appmain_timer_slot& slot = main_mcb.timer[timer];
  if (!slot.handle) return;
  int rate = sysClkRateGet();
  // The time is taken modulo 65,536 ms, so 70,000 becomes 4,464. The 64-bit product avoids
  // overflow, and the division rounds down to whole ticks.
  uint32_t ticks = (uint32_t)((uint64_t)(milliseconds % 65536u) * (uint32_t)rate / 1000u);
  // Stored in the slot's own record, whose address the timer got at creation; only the low 16 bits
  // are kept.
  slot.record.u.a.value = argument & 0xFFFFu;
  // the task environment's timers count milliseconds: the ticks back in ms
  uint32_t ms = (uint32_t)(((uint64_t)ticks * 1000u + (uint32_t)rate - 1) / (uint32_t)rate);
  XtmrStart(slot.handle, ms, 0);
}

void appmain_timer_abort(int timer) {
  if (timer < 0 || timer >= APPMAIN_TIMER_COUNT) return;
  if (main_mcb.timer[timer].handle) XtmrAbort(main_mcb.timer[timer].handle);
}

XQID appmain_queue() { return g_maiq; }
XTID appmain_task_id() { return g_main_tid; }
