// Device control of the call manager and the applications: the lamps through
// the platform's LED task, the LCD backlight through the panel's DAC, and the
// requests of the telephone-control device (LED blinking by pattern, volumes,
// the answering device), whose descriptor nothing opens, so those requests
// fail and change nothing. Also the add-on module's set-up record from the
// boot menu and a few getters and shell aids.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

// Phone LED ids and the LED task's lamps.
constexpr uint32_t PM_LED_SPEAKER = 0;        // lamp 120
constexpr uint32_t PM_LED_LOCK = 1;           // lamp 121
constexpr uint32_t PM_LED_FORWARD = 33;       // lamp 122
constexpr uint32_t PM_LED_AOM_KEY_SOUND = 40; // the add-on module's key-sound flag

extern int fd_sp;                 // the telephone-control device: -1, never opened
extern volatile int pm_errno;
extern volatile uint32_t gpm_aom_key_sound;

int ledOnOffSet(uint32_t led, uint32_t mode, uint32_t on_ms, uint32_t off_ms);
int pm_led_set(uint32_t led, uint32_t mode);
int pm_led_flickering(uint32_t led, uint32_t pattern);
int pm_led_on(uint32_t id);
int pm_led_off(uint32_t id);
int pm_volume_control(uint32_t kind, uint16_t level);
int pm_sp_contrl(uint16_t kind, uint16_t a, uint16_t b);
// Backlight levels 1 (dimmest step) to 8 (brightest), 20 when the time-out
// expires; other levels change nothing.
void pm_brightness_control(uint32_t level);
// The DAC value of a backlight level, or -1 for a level without one.
int pm_brightness_dac_value(uint32_t level);

uint32_t get_cm_phone_setup_ring_vol();
uint16_t get_v_port();
uint32_t get_place_mode();
void set_volume_dialog_state_close();

// A one-shot timer whose expiry shows "No Response from Server."
void* q_req_timer_create(int32_t ms);
int q_req_timer_delete(void* timer);
void _q_cm_req_timeout(intptr_t timer);

// One set-up item of the boot menu (an internal message of type 10).
void save_ip_aom_info(const uint8_t* msg);
// The end of each boot-menu run: the next item starts a cleared record.
void pm_aom_first_save_clear();

int OpenFile(const char* path);
void show_clog_msgq(uint32_t level);
void pm_device_shell_register();
