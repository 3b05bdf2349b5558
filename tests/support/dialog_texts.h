// Whether a text shows on the screen's dialogs: a label of the group or of
// any group inside it, compared whole.
#pragma once
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include <cstring>

#include "gui/gui-widget/varesco/src/zn_wmanager.h"

inline bool group_shows(Fl_Group* g, const char* text) {
  for (int i = 0; i < g->children(); ++i) {
    Fl_Widget* c = g->child(i);
    if (c->label() && std::strcmp(c->label(), text) == 0) return true;
    if (Fl_Group* inner = c->as_group())
      if (group_shows(inner, text)) return true;
  }
  return false;
}

// Any open dialog of the window manager shows the text.
inline bool dialogs_show(const char* text) {
  for (Fl_Window* w : Zn_Wmanager::get_dialog_list())
    if (group_shows(w, text)) return true;
  return false;
}
