// The Setup menu, the last entry of the main menu: the station settings the
// PBX keeps (dial mode, reply mode, the extension buttons' display), the
// out-code that splits dialled numbers on the display, the add-on module's
// keys per page, the absence messages, the on/off display list and, behind
// the phone password, the network information. The settings of the PBX are
// changed in the call manager's phone_setup record under app_cm_mutex and
// announced with one PHONE_SETUP request once the confirmation pop-up has
// gone. Also the start-up of the settings screens and personal windows of
// this family (registrations with the main menu, the dispatcher and the idle
// window). Runs in the APP task.
#pragma once
#include <FL/Fl_Window.H>

#include "app/xol-app-main/xol_app.h"

class Fl_Widget;
class Zn_App_Dialog_Base;

// Holds app_cm_mutex for a scope (nothing when the handle has no lock yet).
class QAppCmLocked {
 public:
  explicit QAppCmLocked(_QApp* app) : m_(app ? app->app_cm_mutex : QMutex{}) {
    if (m_) q_vxworks_mutex_lock(m_);
  }
  ~QAppCmLocked() {
    if (m_) q_vxworks_mutex_unlock(m_);
  }
  QAppCmLocked(const QAppCmLocked&) = delete;
  QAppCmLocked& operator=(const QAppCmLocked&) = delete;

 private:
  QMutex m_;
};

// The menu's item ids, assigned at every build by the protocol family (the
// two KP-only items stay -1 in IAP), and their count.
extern int Q_APP_PM_REPLY_MODE, Q_APP_ABSENT_MESG, Q_APP_EXT_BUTTON, Q_APP_AOM_SCREEN, Q_APP_DIAL_MODE,
    Q_APP_ONOFF_DISP, Q_APP_OUTCODE_SETUP, Q_APP_SET_NETWORK, Q_APP_SETUP_MAX_ELEMENT;

// The menu's factory (built anew at each opening).
Fl_Window* app_setup_window(void*);
// The common callback of the menu's items (the argument is the item id).
void setupbtn_callback(Fl_Widget* widget, void* item);
// Moves the open menu's focus to an item (nothing when it is not open).
void set_setupmenuitem_focus(int item);
// Destroys the chooser or input dialog this unit holds open (kind 0 or 1;
// another kind is reported and does nothing).
void fl_destroy(int kind);
// The dialog fl_destroy destroys (the language chooser of the my-phone menu
// keeps its dialog here too); null forgets it. A dialog held here is
// forgotten by itself when it goes.
void q_app_setup_hold_dialog(Zn_App_Dialog_Base* dialog);
Zn_App_Dialog_Base* q_app_setup_held_dialog();
void dump_phone_setup();

// The out-code file's writer: exactly 4 bytes, the text's characters and
// NUL bytes up to 4, into a new file that then replaces the old one; 1, or
// 0 (reported on the console as "write_file error...").
int write_file(const char* path, const char* text);
// The out-code as the file holds it (at most 4 characters); empty without one.
void q_app_setup_read_outcode(char* out, int size);

// The add-on module's screen.
Fl_Window* setup_aom_window(void*);

// Registers the Setup menu and call forward with the main menu (call
// forward and the absence messages also with the my-phone status window),
// the spot choice window with the dispatcher, the spot-news contents window with the
// idle window and the executive/secretary send selection; a half-made
// out-code file of a cut write is taken up. Called at every registration;
// registering twice changes nothing.
void q_app_setup_init();
// What the tests read: the menu window while it is open, and the setting
// dialog open now (null when none).
Fl_Window* q_app_setup_menu_window();
