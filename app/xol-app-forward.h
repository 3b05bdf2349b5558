// The call-forward window, the sixth entry of the main menu: the forward
// kinds the PBX supports with their numbers and on marks; a number entered
// or cleared, busy and no answer set in one step, or every forward
// cancelled. It changes the call manager's forward record under
// app_cm_mutex and sends one SET_FORWARD request when the confirmation
// pop-up goes, which also leaves the window. Runs in the APP task.
#pragma once
#include <FL/Fl_Window.H>

#include "gui/gui-widget/varesco/src/zn_button.h"

// A check button with a second text (the forward's kind) left of its label
// (the forward's number).
class Zn_Check_Button2 : public Zn_Check_Button {
 public:
  Zn_Check_Button2(int x, int y, int w, int h, char* label, char* second);
  void draw() override;
  const char* second_text() const { return second_; }

 private:
  char* second_;
};

// The factory; null without the forward record.
Fl_Window* app_forward_window(void*);
// What the tests read: button i of the open window (null past its count).
Zn_Check_Button2* q_app_forward_button(int i);
