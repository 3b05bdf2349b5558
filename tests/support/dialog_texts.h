// What the dialogs open now say: a dialog (its title or any widget inside it)
// labelled with a text, or with a string of the string database.
#pragma once

class Fl_Group;

// The group's label or the label of any widget inside it is `text`.
bool group_shows(Fl_Group* group, const char* text);
// A dialog open now shows `text` / string `id`.
bool dialog_shows(const char* text);
bool dialog_shows(int id);
