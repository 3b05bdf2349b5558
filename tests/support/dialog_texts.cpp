/*
 * Searches the open dialogs for a label equal to a given text, going down through nested groups
 * until the first match. The comparison is exact, so part of a label does not match, and a null
 * text matches nothing.
 */
#include "support/dialog_texts.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include <cstring>

#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"

bool group_shows(Fl_Group* g, const char* text) {
  if (!g || !text) return false;
  if (g->label() && std::strcmp(g->label(), text) == 0) return true;
  for (int i = 0; i < g->children(); ++i) {
    Fl_Widget* c = g->child(i);
    if (c->label() && std::strcmp(c->label(), text) == 0) return true;
    if (Fl_Group* inner = c->as_group())
      if (group_shows(inner, text)) return true;
  }
  return false;
}

bool dialog_shows(const char* text) {
  for (Fl_Window* w : Zn_Wmanager::get_dialog_list())
    if (group_shows(w, text)) return true;
  return false;
}

bool dialog_shows(int id) { return dialog_shows(_q_strs_get(id)); }
