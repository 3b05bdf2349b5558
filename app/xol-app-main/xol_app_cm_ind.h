// The dispatcher of the call manager's indications: one indication record
// per datagram of the indication pipe, read in the APP task and turned into
// an action of the graphical side: a window switch, an animation, the
// emulated two-line display of the call screens, a dialog, or a message to
// the hub mailbox of the screen that owns it.
//
// What the mailboxes receive: the record as it came on the pipe (big-endian
// fields, xol_cm_if_msg.h's decoders read it), or as much of it as the
// mailbox's code names; a code that carries a number ('list', 'cnt') gets a
// pointer to an int in the host's order with length 4. "call-pb" gets the
// call-log message of q_app_clog_msg_encode (88 bytes). A mailbox that
// nobody registered drops the message with one trace line.
#pragma once
#include <cstdint>

#include "app/xol-app-main/xol_app.h"

// Registers the small display with the window switch (the call window shows
// the PBX's two lines when it comes up); 0.
int q_app_cm_ind_init();
// Dispatches one indication; 1 acted on, 0 only traced (an unknown id, a
// record shorter than its id's, or an id this pipe never carries).
int q_app_cm_ind_command(_QApp* app, const uint8_t* msg, int length);
// Indications read so far (for the tests and the shell).
uint32_t q_app_cm_ind_count();
// Reads one record of the key pipe: 1 with the key state and code of a key
// record (id 48), 0 for a record of another id, -1 when nothing was read.
int q_app_cm_read_key(int fd, uint32_t* state, uint32_t* code);

// The windows the dispatcher opens of screens not built yet (the spot-news
// choice, the PC link, the extension login). Each screen registers its
// entries when it starts; a null entry is skipped with a trace.
struct QAppIndScreens {
  QAppFactory spot_choice_window;
  QAppFactory pclink_window;
  QAppFactory hotdesk_login_window;
};
// Takes the non-null entries; null forgets every entry.
void q_app_cm_ind_register_screens(const QAppIndScreens* screens);

// ---- the emulated display of the call screens (app->lcd_box[0..5]; a null
// box is skipped) ----
void show_small_lcd(_QApp* app);
void hide_small_lcd(_QApp* app);
void show_big_lcd(_QApp* app);
void hide_big_lcd(_QApp* app);
void adjustBigLcd(_QApp* app, int length);
void clearDigitLcd();
// Characters per line of the large display (6, 8, 10 or 11; 10 at power-on).
int q_app_cm_ind_max_char_in_line();
void q_app_cm_ind_lcd(_QApp* app, const char* line1, const char* line2);
void q_app_cm_ind_big_lcd(_QApp* app, const char* text, int hide);
void q_app_cm_ind_char_per_line(_QApp* app, int n);
// The first payload word of the last call-log record (1 while a conference
// is logged; -1 at power-on).
int q_app_cm_ind_log_where();
// The PC-link companion's phonebook: each of the index, entry and group
// files replaces its store only when the file is whole (the store stays as
// it was otherwise); answers MIREL_OK or MIREL_ERR. 1 all three replaced.
int q_app_mirel2ipp_pbook(_QApp* app);
// Back to the power-on state (a restart of the target in this process).
void q_app_cm_ind_power_on_reset();
