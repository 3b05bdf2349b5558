// What the engineer unit's files share among themselves: the pop-up of the
// menu's look, and the deferred call.
#pragma once

class Fl_Widget;
class Zn_App_Dialog;

// String ids of the pop-ups.
constexpr int kStrError = 7, kStrInfo = 8, kStrSaved = 23, kStrEnterNumber = 32, kStrUpgradeDone = 472;

// A pop-up titled by the string id (7 gives it the error icon, any other
// the information icon) with the text (copied), `timeout` seconds (0: none)
// and the callback run when it closes.
Zn_App_Dialog* engineer_popup(int title_id, const char* text, int timeout, void (*cb)(Fl_Widget*, void*));
// Runs fn(arg) once the event handled now is over.
void engineer_defer(void (*fn)(void*), void* arg);
// The server dialogs' common handling of a key in the text field: ESCAPE
// closes the dialog; ENTER with an empty text shows string 32 and the
// dialog stays; ENTER with a text keeps it as the menu's server, closes
// the dialog and answers true.
bool engineer_server_taken(Fl_Widget* text, void* dialog);
// Shows "Downloading..." without keys and, 0.5 s later, fetches and runs
// the script of the download kind.
void engineer_script_download_start();
