// The absence-message window: the PBX's twenty absence messages (the call
// manager's program_msg record) with the one in force (prog_msg of
// phone_setup) marked; the user chooses the message in force or switches it
// off and, with a KP PBX, edits or empties the own messages 16 to 20. Every
// read and change of the two records holds app_cm_mutex; each change is
// announced with one request when its pop-up goes. Opened from the Setup
// menu (argument 0) and the my-phone status window (argument 1). Runs in
// the APP task.
#pragma once
#include <FL/Fl_Window.H>

class Fl_Widget;

constexpr int Q_APP_ABSMSG_COUNT = 20;
constexpr int Q_APP_ABSMSG_NAME = 17;   // 16 bytes and the NUL

// The factory; the argument is where it was opened from (0 Setup menu,
// 1 my-phone status window).
Fl_Window* app_absmsg_window(void* from);
// What the tests read: button i of the open window (null when none), the
// title now shown and the focused row.
Fl_Widget* q_app_absmsg_button(int i);
const char* q_app_absmsg_title();
int q_app_absmsg_focused();
