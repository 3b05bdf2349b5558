// MAIN's key, hook and wheel handlers. Normal mode: a press is reported at
// once, the long-key timer gives the long press after 420 ms and the
// continue timer a continuous press every 300 ms after it; a key that does
// not repeat is not reported again when pressed within 100 ms of its release.
// Boot-menu mode: keys go to the menu of the boot mode, with a 20 ms rest
// after every release and a one-second hold of cancel or left as code 255.
// Both run only in MAIN; the timers post their expiries into MAIN's queue.
#include "pform/application/uiu/uiu_keyact.h"

#include "mxp.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/voice_services.h"
#include "pform/application/uiu/boot_menus.h"
#include "pform/application/uiu/kpi_report.h"
#include "vx_io.h"
#include "vxworks.h"

volatile uint32_t key_valid = 0;

namespace {

appmain_timer_slot& slot(int t) { return main_mcb.timer[t]; }
int spy() { return main_mcb.spy[MCB_SPY_SM]; }

void start(int t, uint32_t key, uint32_t ms) {
  slot(t).running = 1;
  slot(t).record.u.a.arg1 = (uint8_t)key;
  appmain_timer_start(t, ms, key);
}

void stop(int t) {
  slot(t).running = 0;
  appmain_timer_abort(t);
}

}  // namespace

bool uiu_is_long_press_key(uint32_t k) { return k <= 17 || k == 25 || k == 26 || (k >= 29 && k <= 32); }
bool uiu_is_repeat_key(uint32_t k) { return k <= 17 || (k >= 29 && k <= 32); }
bool uiu_is_no_window_key(uint32_t k) {
  return k <= 17 || k == 26 || (k >= 29 && k <= 32) || k == 112 || k == 113;
}

void uiu_action_api(uint32_t event, uint32_t key, uint32_t value) {
  Xspy(spy(), XSPY_ENTER, "uiu_action_api()\n");
  switch (event) {
    case UIU_EVENT_KEY_DOWN:
      Xspy(spy(), XSPY_EVENT, "[MCU]: Key Down(%d)\n", (int)key);
      if (slot(APPMAIN_TIMER_SAME_KEY).running && key == main_mcb.last_released_key) {
        Xspy(spy(), XSPY_EVENT, "[MCU]: same key(%d) pressed in the 100ms... key ignored\n", (int)key);
        stop(APPMAIN_TIMER_SAME_KEY);
        return;
      }
      kpi_uiu_report_key_down(key);
      if (uiu_is_long_press_key(key) && !slot(APPMAIN_TIMER_LONG_KEY).running)
        start(APPMAIN_TIMER_LONG_KEY, key, UIU_LONG_KEY_MS);
      break;

    case UIU_EVENT_KEY_UP:
      Xspy(spy(), XSPY_EVENT, "[MCU]: Key Up event(%d)\n", (int)key);
      if (uiu_is_long_press_key(key)) {
        if (slot(APPMAIN_TIMER_LONG_KEY).running) stop(APPMAIN_TIMER_LONG_KEY);
        if (slot(APPMAIN_TIMER_CONTINUE).running) stop(APPMAIN_TIMER_CONTINUE);
      }
      kpi_uiu_report_key_up(key, value);
      if (!uiu_is_no_window_key(key)) {
        main_mcb.last_released_key = key;
        start(APPMAIN_TIMER_SAME_KEY, key, UIU_SAME_KEY_MS);
      } else {
        slot(APPMAIN_TIMER_SAME_KEY).running = 0;
      }
      break;

    case UIU_EVENT_LONG_KEY_TIMER:
      Xspy(spy(), XSPY_EVENT, "[MCU]: Longkey Press.(%d)\n", (int)key);
      // an expiry that was already queued when the key was released is stale
      if (!uiu_is_long_press_key(key) || !slot(APPMAIN_TIMER_LONG_KEY).running) break;
      slot(APPMAIN_TIMER_LONG_KEY).running = 0;
      kpi_uiu_report_key_longpress(key);
      if (key != UIU_KEY_SEND && key != UIU_KEY_ESCAPE) start(APPMAIN_TIMER_CONTINUE, key, UIU_CONTINUE_MS);
      break;

    case UIU_EVENT_CONTINUE_TIMER:
      Xspy(spy(), XSPY_EVENT, "Long Repeated(%d)\n", (int)key);
      if (!uiu_is_repeat_key(key) || !slot(APPMAIN_TIMER_CONTINUE).running) break;
      start(APPMAIN_TIMER_CONTINUE, key, UIU_CONTINUE_MS);
      kpi_uiu_report_key_continpress(key);
      break;

    case UIU_EVENT_SAME_KEY_TIMER:
      Xspy(spy(), XSPY_EVENT, "[MCU]: timeout for same key check\n");
      slot(APPMAIN_TIMER_SAME_KEY).running = 0;
      main_mcb.last_released_key = UIU_NO_KEY_RELEASED;
      break;

    case UIU_EVENT_HOOK_OFF:
    case UIU_EVENT_HOOK_ON: {
      bool off = event == UIU_EVENT_HOOK_OFF;
      Xspy(spy(), XSPY_EVENT, off ? "[MCU]: Hook Off.\n" : "[MCU]: Hook On.\n");
      main_mcb.hook_status = off ? 1 : 0;
      if (!(platform_protocol_type() != 0 && main_mcb.headset)) kpi_uiu_report_hook(off ? 1 : 0);
      break;
    }

    case UIU_EVENT_SCROLL:
      send_key_msg_to_cm((uint8_t)key, 0, KPI_STATE_NORMAL);
      break;

    case UIU_EVENT_MIN_KEY_TIMER:
      break;

    default:
      logMsg("????? UIU Task: unknown message(eventid:%d, keyId:%d) \n\n", (intptr_t)event, (intptr_t)key);
      break;
  }
}

void uiu_menu_api(uint32_t event, uint32_t key, uint32_t) {
  Xspy(spy(), XSPY_ENTER, "uiu_menu_api()\n");
  uint8_t mode = main_mcb.boot_mode;
  switch (event) {
    case UIU_EVENT_KEY_DOWN:
      Xspy(spy(), XSPY_EVENT, "Key Down(%d)\n", (int)key);
      if (!slot(APPMAIN_TIMER_SHORT_KEY).running) start(APPMAIN_TIMER_SHORT_KEY, key, UIU_SHORT_KEY_MS);
      if (slot(APPMAIN_TIMER_KEY_REST).running) {
        key_valid = 0;
        return;
      }
      if (mode == 1) {
        if (main_mcb.diag_armed) {
          main_mcb.diag_skip = 0;
          platform_menus().menu_diag_keydown(key);
        } else {
          main_mcb.diag_skip = 1;
        }
      } else if (mode == 2) {
        platform_menus().setup_operate(key);
      } else if (mode == 3) {
        platform_menus().menu_eim_keydown(key);
      }
      key_valid = 1;
      break;

    case UIU_EVENT_KEY_UP:
      Xspy(spy(), XSPY_EVENT, "Key Up(%d)\n", (int)key);
      if (slot(APPMAIN_TIMER_SHORT_KEY).running) stop(APPMAIN_TIMER_SHORT_KEY);
      if (!key_valid) break;
      if (mode == 1) {
        if (!main_mcb.diag_skip) platform_menus().menu_diag_keyup(key, UIU_KEY_REST_MS);
        else main_mcb.diag_skip = 0;
        start(APPMAIN_TIMER_KEY_REST, key, UIU_KEY_REST_MS);
      } else if (mode == 2) {
        start(APPMAIN_TIMER_KEY_REST, key, UIU_KEY_REST_MS);
      } else if (mode == 3) {
        platform_menus().menu_eim_keyup(key);
        start(APPMAIN_TIMER_KEY_REST, key, UIU_KEY_REST_MS);
      } else {
        vx::printf("check boot menu\n");
      }
      key_valid = 0;
      break;

    case UIU_EVENT_SHORT_KEY_TIMER:
      Xspy(spy(), XSPY_EVENT, "Long Cancel\n");
      // a hold that ended before this expiry was handled is no hold
      if (!slot(APPMAIN_TIMER_SHORT_KEY).running) break;
      if (key == UIU_KEY_ESCAPE || key == UIU_KEY_LEFT) {
        if (mode == 2) platform_menus().setup_operate(255);
        else if (mode == 3) platform_menus().menu_eim_keydown(255);
      }
      break;

    case UIU_EVENT_SCROLL:
      // a wheel step, handed over by the wheel scan: the self-test's alone
      if (mode == 1 && main_mcb.diag_armed) platform_menus().menu_diag_keydown(key);
      else vx::printf("uiu menu: unknown message(eventid: %d)\n", (int)event);
      break;

    case UIU_EVENT_KEY_REST_TIMER:
      Xspy(spy(), XSPY_EVENT, "REST Minimum Pressed(%d)\n", (int)key);
      stop(APPMAIN_TIMER_KEY_REST);
      break;

    default:
      vx::printf("uiu menu: unknown message(eventid: %d)\n", (int)event);
      break;
  }
}

void uiu_timer_test() { appmain_timer_abort(APPMAIN_TIMER_SAME_KEY); }
