// The executive/secretary send selection: the partner selection (one check
// button per partner place that holds a number, ticked by its sel flag of
// the call manager's exec_secr record) and the text selection (the ten
// fixed texts of the text_msg record, sent, edited or emptied). The choice
// reaches the call manager through the "text-call" mailbox ('sel\0' with the
// text's index, 'edit' after a change), Escape through TEXT_STOP. Each
// window holds the call manager's protect-dialog counter raised while it is
// shown. Every access to the two records holds app_cm_mutex. Runs in the
// APP task.
#pragma once
#include <FL/Fl_Window.H>

class Fl_Widget;

constexpr int Q_APP_BOSS_TEXTS = 10;

Fl_Window* app_bossmsg_sel_secr_window(void*);
Fl_Window* app_bossmsg_sel_msg_window(void*);
// Registers both windows with the executive/secretary start.
void q_app_bossmsg_sel_init();
// What the tests read: the partner selection's buttons and the place each
// stands for, and the text selection's title and focused text.
int q_app_bossmsg_sel_partner_count();
Fl_Widget* q_app_bossmsg_sel_partner_button(int i);
int q_app_bossmsg_sel_partner_place(int i);
Fl_Widget* q_app_bossmsg_sel_next_button();
const char* q_app_bossmsg_sel_msg_title();
Fl_Widget* q_app_bossmsg_sel_msg_button(int i);
