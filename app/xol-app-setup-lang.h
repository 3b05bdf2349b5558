// Two dialogs of the settings that the My-phone menu opens: the language
// chooser, whose change goes to the PBX and restarts the telephone in the
// new language, and the version dialog with the software version and build
// date, in which the key sequence "*274#" followed by the phone password
// opens the engineer menu. Both run in the APP task.
#pragma once
#include <cstdint>

#include "app/xol-app-main/xol_app.h"

class Fl_Widget;
class Zn_App_Dialog_RadioChoice;

// The language names the chooser shows, by language code (0 English,
// 1 Korean, 2 Italian, ...); filled by the My-phone menu when it is built.
constexpr int Q_APP_SUB_LANGUAGES = 10;
extern char* _str_sub_language[Q_APP_SUB_LANGUAGES];
// The highest language code a telephone keeps.
constexpr int Q_APP_LANGUAGE_MAX = 11;

// Opens the language chooser; the dialog, or null when no string database
// is loaded, no settings record was handed over, or the stored language is
// outside 0..11 (then error 400 is shown and the language reset to 0 and
// sent to the PBX).
Zn_App_Dialog_RadioChoice* qapp_sub_lang(void*);
// The chooser's item callback (item index; ENTER stores, ESCAPE closes).
void combo_sub5_callback(Fl_Widget* item, void* index);
// The callback of the "Saved." notice: the restart notice, the settings
// written at once, and the restart 2 s later.
void _lang_set_ok_cb(Fl_Widget*, void*);
// The restart: the settings record to the PBX, 1 s later the board reset.
void _system_restart(void*);

// Opens the version dialog (5 s).
void _q_app_myphone_version();
// The version dialog's key hook.
int _version_dialog_window_cb(Fl_Widget* widget, void* dialog);
// The version dialog's text as shown now.
const char* q_app_version_text();

// The version store and the engineer menu, registered by their owners at
// start-up (null: not there; version 0 and date "----").
void q_app_setup_lang_register_version(uint32_t (*number)(), const char* (*date)());
void q_app_setup_lang_register_engineer(QAppFactory factory);
