// The executive/secretary texts on a KP PBX: a text from a partner, handed
// over by the indication reader, is stored (the oldest of ten gives way) and
// shown in a pop-up with a reply button; the reply, and the PBX's request
// to choose a text, open the send selection (the partner or the message
// selection window, registered by their owner). Runs in the APP task.
#pragma once
#include <cstdint>

#include "app/xol-app-main/xol_app.h"

// A text from a partner: its number (at most 8 digits) and its text (at
// most 16 bytes); 0.
int q_app_bossmsg_recv_msg(_QApp* app, const char* tel_number, const char* message);
// Starts the send selection (mode 1; mode 0 does nothing, another mode is
// reported); with clear the partner choice starts empty. 0.
int q_app_bossmsg_start(_QApp* app, int mode, int clear);
// Closes the reception pop-up when it is open.
void boss_msg_destroy();
// 1 while the reception pop-up is open.
int is_boss_msg_on();
// boss_msg_count of the settings record from the stored unread texts.
void _q_app_boss_reserved_init();
// Registers the entries of the window switch and of the indication reader
// that this part provides.
void q_app_bossmsg_init();

// The send selection windows, registered by their owner; null entries skip.
struct QAppBossScreens {
  QAppFactory partner_select_window;
  QAppFactory message_select_window;
};
void q_app_bossmsg_register_screens(const QAppBossScreens* screens);

// What the pop-up shows and whom a reply goes to (tests and the shell): the
// text, and the partner index 0..3 (4: no partner).
const char* q_app_bossmsg_popup_text();
int q_app_bossmsg_partner();
void q_app_bossmsg_power_on_reset();
