// The e-diary's unit conversion: the menu of the five categories, the
// conversion dialog (the unit to convert from, the value, the unit to
// convert to) and the result dialog. The factors and the conversion are the
// unit engine's; nothing is stored.
#include <FL/Fl.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-ediary/xol_app_ediary.h"
#include "app/xol-app-ediary/xol_app_ediary_ui.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-ediary/q_app_lib_unit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
constexpr int kMaxUnits = 7, kText = 50;
const int kTitles[Q_APP_UNIT_CATEGORIES] = {185, 186, 187, 188, 189};
// The row is the category and the column is the unit index handed to the engine, so the ids must
// stay in the engine's unit order. Short rows are zero-filled: the last has two ids and five
// zeros, and q_app_lib_unit_count decides how many get read.
const int kUnitIds[Q_APP_UNIT_CATEGORIES][kMaxUnits] = {
    {190, 191, 192, 193, 194, 195},
    {200, 201, 202, 203, 204, 205},
    {213, 214, 215, 216, 217},
    {221, 222, 223, 224, 225, 226, 227},
    {228, 229},
};

char g_menu_title[kText];
char* g_names[Q_APP_UNIT_CATEGORIES];
char* g_units[kMaxUnits];
int g_category = 0;
Zn_App_Dialog_Msg* g_dialog = nullptr;
Zn_Choice* g_from = nullptr;
Zn_Text* g_value = nullptr;
Zn_Choice* g_to = nullptr;
Zn_App_Dialog_Msg* g_result = nullptr;
// Value, source unit, result and target unit, in the order they are drawn; q_app_unit_result_text
// reads index 2.
char g_lines[4][kText];

// The comma expression registers the hook during static initialization; the bool exists only to
// make that happen. The hook forgets the widgets without destroying them.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_dialog = g_result = nullptr;
                             g_from = g_to = nullptr;
                             g_value = nullptr;
                           }),
                           true);

void _q_app_unit_convert_init() {
  std::snprintf(g_menu_title, sizeof g_menu_title, "%s", ediary_str(162));
  for (int i = 0; i < Q_APP_UNIT_CATEGORIES; ++i) g_names[i] = ediary_str(kTitles[i]);
}

void result_destroyed(Fl_Widget* w) {
  if (w == g_result) g_result = nullptr;
}

// A result cannot outlive its conversion dialog. g_result is cleared before destroy(), so
// result_destroyed finds no match if it runs during the call.
void dialog_destroyed(Fl_Widget* w) {
  if (w != g_dialog) return;
  g_dialog = nullptr;
  g_from = g_to = nullptr;
  g_value = nullptr;
  if (g_result) {
    Zn_App_Dialog_Msg* r = g_result;
    g_result = nullptr;
    r->destroy();
  }
}

// Empties the value but keeps both chosen units, then returns focus once the result is gone. Each
// pointer is tested because the dialog may have closed before this deferred call runs.
void close_result(void*) {
  if (g_value) {
    g_value->clear_text();
    g_value->redraw();
  }
  if (g_result) {
    Zn_App_Dialog_Msg* r = g_result;
    g_result = nullptr;
    r->destroy();
  }
  if (g_value) g_value->take_focus();
}

int result_key(Fl_Widget*, void*) {
  const int key = Fl::event_key();
  if (key == (int)Q_KEY_ENTER || key == (int)Q_KEY_ESCAPE) {
    // close_result destroys the window whose key callback is running, so it is deferred instead of
    // called here.
    ediary_defer(close_result, nullptr);
    return 1;
  }
  // Other keys are swallowed too.
  return 1;
}

// Reads back the index that unit_chooser stored in the item; with no chooser or no selection it
// falls back to unit 0.
int unit_of(Zn_Choice* c) { return c && c->get_item() ? (int)(intptr_t)c->get_item()->arg : 0; }

// from and to index g_units, which qapp_unit_callback filled for the open category. The boxes must
// be created before d->end() to become children of the dialog.
void qapp_sub_unit_ok(const char* value, int from, int to, const char* result) {
  std::snprintf(g_lines[0], kText, "%s", value);
  std::snprintf(g_lines[1], kText, "%s", g_units[from]);
  std::snprintf(g_lines[2], kText, "%s", result);
  std::snprintf(g_lines[3], kText, "%s", g_units[to]);
  auto* d = new Zn_App_Dialog_Msg(DIALOG_MSG_TALL, g_names[g_category], nullptr);
  const int ys[4] = {46, 71, 106, 131};
  for (int i = 0; i < 4; ++i) new Zn_Box_Base(0, ys[i], 280, 18, g_lines[i]);
  auto* arrow = new Zn_Box_Base(132, 96, 15, 8);
  (new Zn_Pixmap(const_cast<char*>("/configs/images/korvane/app/ediary/00_arrow_down.bmp")))->label(arrow);
  d->add_window_callback(result_key, nullptr);
  d->dialog_destructor_callback(result_destroyed);
  g_result = d;
  d->end();
  d->show();
  Fl::focus(d);
}

void qapp_unit_result_callback(void*) {
  if (!g_dialog || !g_value) return;
  char input[50], output[Q_APP_UNIT_OUTPUT_SIZE];
  std::snprintf(input, sizeof input, "%s", g_value->get_text() ? g_value->get_text() : "");
  const int from = unit_of(g_from), to = unit_of(g_to);
  const int r = q_app_lib_unit_main(g_category, from, to, input, output);
  if (r == 0) {
    qapp_sub_unit_ok(input, from, to, output);
    return;
  }
  // Codes -1, -2 and -3 select messages 230, 231 and 232; any other nonzero code shows nothing.
  if (r == -1 || r == -2 || r == -3) ediary_result(7, r == -1 ? 230 : r == -2 ? 231 : 232, nullptr);
}

void close_dialog(void*) {
  if (g_dialog) g_dialog->destroy();
}

// Enter computes and Escape closes, in any of the three fields; the star
// key in the value adds the decimal point.
int qapp_unit_cb(Fl_Widget* w, int key) {
  // With a result open, keys are left unhandled here, so Enter does not queue another conversion.
  if (g_result) return 0;
  if (key == (int)Q_KEY_ENTER) {
    ediary_defer(qapp_unit_result_callback, nullptr);
    return 1;
  }
  if (key == (int)Q_KEY_ESCAPE) {
    ediary_defer(close_dialog, nullptr);
    return 1;
  }
  if (key == (int)Q_KEY_STAR && w == g_value) {
    const char* t = g_value->get_text() ? g_value->get_text() : "";
    // Allows one point, after at most seven characters: "12" becomes "12.", while "1.5" stays as
    // it is. The key is consumed even when no point is added.
    if (!std::strchr(t, '.') && std::strlen(t) < 8) {
      char v[16];
      std::snprintf(v, sizeof v, "%s.", t);
      g_value->set_text(v);
      g_value->redraw();
    }
    return 1;
  }
  return 0;
}

Zn_Choice* unit_chooser(int y, int n) {
  auto* c = new Ediary_Keyed<Zn_Choice>(qapp_unit_cb, 59, y, 174, 24);
  c->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
  for (int i = 0; i < n; ++i) c->add(g_units[i], nullptr, nullptr, nullptr, (void*)(intptr_t)i);
  return c;
}
}  // namespace

Fl_Window* qapp_convert(void*) {
  _q_app_unit_convert_init();
  // Clears FLTK's current group so the new window is not added to a group left open elsewhere.
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(g_menu_title, 0, Q_APP_UNIT_CATEGORIES, 0);
  w->set_label(g_names, Q_APP_UNIT_CATEGORIES);
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  void* args[Q_APP_UNIT_CATEGORIES];
  for (int i = 0; i < Q_APP_UNIT_CATEGORIES; ++i) args[i] = reinterpret_cast<void*>((intptr_t)i);
  w->set_common_callback(qapp_unit_callback, Q_APP_UNIT_CATEGORIES, args);
  w->end();
  return w;
}

void qapp_unit_callback(Fl_Widget*, void* category) {
  const int c = (int)(intptr_t)category;
  // One dialog at a time: g_category and g_units are shared, and changing them under an open
  // dialog would mismatch its choosers.
  if (c < 0 || c >= Q_APP_UNIT_CATEGORIES || g_dialog) return;
  g_category = c;
  const int n = q_app_lib_unit_count(c);
  // Must precede both unit_chooser calls, which read these names; n may not exceed kMaxUnits.
  for (int i = 0; i < n; ++i) g_units[i] = ediary_str(kUnitIds[c][i]);
  auto* d = new Zn_App_Dialog_Msg(DIALOG_MSG_TALL, g_names[c], nullptr);
  g_from = unit_chooser(50, n);
  g_value = new Ediary_Keyed<Zn_Text>(qapp_unit_cb, 69, 80, 154, 24);
  g_value->labelfont(11);
  g_value->set_mode(ZN_MODE_NUMBER);
  g_value->set_mode_window_enable(0);
  g_value->set_style(ZN_TEXT_STYLE_RIGHT);
  g_value->set_maxbytes(Q_APP_UNIT_INPUT_MAX);
  g_to = unit_chooser(110, n);
  d->dialog_destructor_callback(dialog_destroyed);
  g_dialog = d;
  d->end();
  d->show();
  g_from->take_focus();
}

// Indexes follow the fields from top to bottom; the pointer is null while no dialog is open.
Fl_Widget* q_app_unit_field(int i) {
  if (i == 0) return g_from;
  if (i == 1) return g_value;
  if (i == 2) return g_to;
  return nullptr;
}

// Tests g_result because g_lines keeps the previous text after the result closes.
const char* q_app_unit_result_text() { return g_result ? g_lines[2] : nullptr; }
