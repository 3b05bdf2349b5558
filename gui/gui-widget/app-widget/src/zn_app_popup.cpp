// The pop-up helpers (see zn_app_popup.h): the icon, message and button
// layout of a message pop-up, its melody, the self-closing information
// pop-up, the question and choice pop-ups, the numbered menu with its keys,
// and the row of image buttons.
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"

// Builds pop-up dialogs by stacking helpers: one creates the dialog and its buttons, the next adds
// icon and text, and the information, question and choice pop-ups set their own sizes and defaults
// on top. The numbered menu and the image-button pop-up create their dialogs directly. A dialog
// stays the open FLTK group while children are added, and is ended and shown last unless the
// caller passes no_show, in which case ending and showing are left to the caller. The menu also
// records its rows in two globals, which its key handler reads to turn a digit into a button
// press.
Fl_Widget* submenu_btns[ZN_MENU_ROWS_MAX] = {};
// Despite its name this is no fixed limit: q_dialog_menu sets it to the row count of the menu it
// last built, and the key handler tests digits against it.
int MAX_SUB_MENU = 0;

namespace {
void (*g_play)(const char*, int, int) = nullptr;
int (*g_key_tone_volume)() = nullptr;
int g_dropped = 0;

constexpr int kErrorTitle = 7, kYes = 11, kNo = 12;
constexpr int kMessageFont = 10;
constexpr int kMessageAlign = 149;
const char* const kInfoMelody = "/configs/sound_music/report_info_melody.mmf";
const char* const kErrMelody = "/configs/sound_music/report_err_melody.mmf";
const char* const app_index[ZN_MENU_ROWS_MAX] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};

// Without a player the request is only counted, never queued, so a melody asked for before the
// hooks are set is not played later. The volume falls back to 15 when no volume hook is set, and
// the mask keeps it in 0..255, so 256 would wrap to 0.
void play(const char* path) {
  if (!g_play) {
    ++g_dropped;
    return;
  }
  int volume = g_key_tone_volume ? g_key_tone_volume() : 15;
  g_play(path, volume & 255, 1);
}

// The image directory depends on the colour scheme: 1 for orange, 0 for any other. INFO and
// INFO_SILENT share one picture, as they differ only in sound.
std::string icon_path(int icon) {
  const char* name = icon == DIALOG_ICON_QUESTION ? "00_popup_question.bmp"
                     : icon == DIALOG_ICON_ALERT  ? "00_popup_alert.bmp"
                                                  : "00_popup_info.bmp";
  int scheme = ZnFl::GuiColorScheme() == FL_GUI_COLOR_SCHEME_ORANGE ? 1 : 0;
  return "/configs/images/gui/gui-widget/app-widget/" + std::to_string(scheme) + "/" + name;
}

// Priorities of 4 and above leave the dialog's top setting untouched. With no_show the group is
// not ended, so widgets created next still land in the dialog.
void finish(Zn_App_Dialog* d, int priority, int no_show) {
  if (priority < 4) {
    d->top_enable(1);
    d->top_priority(priority);
  }
  if (!no_show) {
    d->end();
    d->show();
  }
}

// Returning 1 marks a key as used and 0 passes it on. Digits are used up even when no row answers,
// so with three rows the key '7' does nothing and goes no further.
int menu_keys(Fl_Widget*, void* self) {
  auto* d = static_cast<Zn_App_Dialog*>(self);
  int key = Fl::event_key();
  // '1' to '9' map to rows 0 to 8 and '0' to row 9, matching the labels in app_index, where the
  // tenth row reads "10".
  int row = key >= '1' && key <= '9' ? key - '1' : key == '0' ? 9 : -1;
  if (row >= 0) {
    // The row table is shared by all menus and refilled by each new one, so the contains() test
    // keeps this dialog from pressing a button that sits in another menu.
    if (row < MAX_SUB_MENU && submenu_btns[row] && d->contains(submenu_btns[row])) {
      Fl_Widget* b = submenu_btns[row];
      b->take_focus();
      b->do_callback();
    }
    return 1;
  }
  if (key == '*' || key == '#' || key == ZN_KEY_MENU) return 1;
  if (key == ZN_KEY_ESCAPE) {
    d->destroy();
    return 1;
  }
  return 0;
}
}  // namespace

void zn_popup_set_sound_hooks(void (*p)(const char*, int, int), int (*volume)()) {
  g_play = p;
  g_key_tone_volume = volume;
}

int zn_popup_dropped_sounds() { return g_dropped; }

// Walks the text one wrapped line at a time, with fl_expand returning where the next line starts.
// The count stops at limit, so a result equal to limit means "that many or more". Empty text gives
// 0.
int zn_popup_message_lines(const char* message, int width, int limit) {
  std::string text = zn_bounded_copy(message, ZN_POPUP_TEXT_MAX);
  if (text.empty()) return 0;
  // The font must be set before measuring, because FLTK computes widths with the current font.
  fl_font(kMessageFont, 14);
  char line[ZN_LINE_MAX + 1];
  const char* p = text.c_str();
  const char* end = p + text.size();
  int lines = 0;
  while (p < end && lines < limit) {
    int n = 0;
    double w = 0;
    const char* next = fl_expand(p, line, sizeof line, width, n, w, kMessageAlign);
    ++lines;
    if (next <= p) break;   // no progress: a width too narrow for one character
    p = next;
  }
  return lines;
}

// Passing max_btn of 0 gives a dialog without buttons, and then the names, init_val and cb are not
// used at all. Otherwise one to three names are expected, with init_val a 0-based index below
// max_btn.
Zn_App_Dialog* q_dialog_message_border(char* title, int max_btn, char** btn_name, int init_val,
                                       void (*cb)(Fl_Widget*, void*), int x, int y, int w, int h) {
  auto* d = new Zn_App_Dialog(title, x, y, w, h);
  if (max_btn > 0) {
    if (!(max_btn <= 3)) q_assert_text("max_btn <= 3");
    if (!btn_name || !btn_name[0]) q_assert_text("btn_name[0]");
    if (!(max_btn < 2 || (btn_name && btn_name[1]))) q_assert_text("max_btn < 2 || btn_name[1]");
    if (!(max_btn < 3 || (btn_name && btn_name[2]))) q_assert_text("max_btn < 3 || btn_name[2]");
    if (!(init_val >= 0 && init_val < max_btn)) q_assert_text("init_val >= 0 && init_val < max_btn");
    d->insert_button(max_btn, btn_name, init_val, cb);
  }
  return d;
}

// Lays out text and icon inside the dialog from q_dialog_message_border. The unnamed int parameter
// has no effect here, so the values callers pass for it, such as 276, change nothing.
Zn_App_Dialog* q_dialog_message_normal(char* title, int max_btn, char** btn_name, int init_val,
                                       void (*cb)(Fl_Widget*, void*), DialogIconType icon, char* message, int,
                                       int x, int y, int w, int h, int scroll, Fl_Font font) {
  Zn_App_Dialog* d = q_dialog_message_border(title, max_btn, btn_name, init_val, cb, x, y, w, h);
  if (!d) {
    q_assert_text("0");
    return nullptr;
  }
  const char* error_title = _q_strs_get(kErrorTitle);
  // A title equal to the error string forces the alert icon, whatever the caller asked for, even
  // DIALOG_ICON_NONE. This has to come before the switch, which picks both the melody and the text
  // column from the icon.
  if (title && error_title && std::strcmp(title, error_title) == 0) icon = DIALOG_ICON_ALERT;
  bool buttons = max_btn > 0;
  int ax = 0, aw = 0, ay = 57, ah = 50;
  // Makes the dialog the current group again, so that the icon and text widgets created below
  // become its children.
  d->begin();
  switch (icon) {
    case DIALOG_ICON_NONE:
      ax = 21;
      // Without an icon the text takes nearly the full width: for the usual 292 wide dialog that
      // is 240, against 190 beside an icon.
      aw = w - 52;
      break;
    case DIALOG_ICON_QUESTION:
    case DIALOG_ICON_INFO:
    case DIALOG_ICON_ALERT:
    case DIALOG_ICON_INFO_SILENT: {
      if (icon == DIALOG_ICON_INFO) play(kInfoMelody);
      if (icon == DIALOG_ICON_ALERT) play(kErrMelody);
      std::string path = icon_path(icon);
      auto* img = new Zn_Pixmap(const_cast<char*>(path.c_str()));
      // Negative image sizes are clamped to 0, so an image that reports no usable size gives an
      // empty box instead of a negative one.
      int iw = img->width() > 0 ? img->width() : 0, ih = img->height() > 0 ? img->height() : 0;
      auto* box = new Zn_Box_Base(21, buttons ? 47 : 53, iw, ih);
      img->label(box);
      ax = 90;
      aw = 190;
      break;
    }
    default: q_assert_text("!\"Unknown 'DialogIconType'\\n\""); break;
  }
  if (message && *message) {
    ay = buttons ? 54 : 57;
    ah = buttons ? 60 : 50;
  }
  std::string text = zn_bounded_copy(message, ZN_POPUP_TEXT_MAX);
  if (scroll) {
    auto* v = new Zn_VScroll_Box(30, 38, 247, 120, const_cast<char*>(text.c_str()));
    v->color(61);
    v->labelcolor(FL_BLACK);
    v->key_enable(1);
    if (font) v->labelfont(font);
    v->end();
  } else if (message) {
    // Counting up to 4 is enough, since the layout only tells one, two, three and more lines
    // apart. One line gets a box 50 high; one to three lines also get a flat background, while
    // longer text does not.
    int lines = zn_popup_message_lines(text.c_str(), aw, 4);
    auto* b = new Zn_Box_Base(ax, ay, aw, lines == 1 ? 50 : ah);
    // The label is copied because text is a local string that ends with this function.
    b->copy_label(text.c_str());
    if (lines >= 1 && lines <= 3) {
      b->box(FL_FLAT_BOX);
      b->color(61);
    }
    zn_set_align(b, lines == 1 ? 144 : lines == 2 ? 661 : kMessageAlign);
    if (font) b->labelfont(font);
  }
  return d;   // open for more children, neither ended nor shown
}

// This pop-up has no buttons, so cb is attached separately further down instead of through the
// button code. A timeout of 0 or less leaves self-closing off. The dialog is 172 high with a
// scroll box and 138 without.
Zn_App_Dialog* q_dialog_info(char* title, char* message, void (*cb)(Fl_Widget*, void*), int timeout,
                             DialogIconType icon, int scroll, int seventh, Fl_Font font, int priority, int no_show) {
  Zn_App_Dialog* d = q_dialog_message_normal(title, 0, nullptr, 0, nullptr, icon, message, seventh, 14, 48, 292,
                                             scroll ? 172 : 138, scroll, font);
  if (!d) return nullptr;
  if (timeout > 0) {
    d->auto_destroy(1);
    d->auto_destroy_interval(timeout);
  }
  if (priority < 4) {
    d->top_enable(1);
    d->top_priority(priority);
  }
  if (cb) d->add_callback(cb);
  if (!no_show) {
    d->end();
    d->show();
  }
  return d;
}

// A null yes or no falls back to the string table. Index 0 is yes and 1 is no, for init_val as
// well.
Zn_App_Dialog* q_dialog_yes_no(char* title, char* message, char* yes, char* no, char init_val,
                               void (*cb)(Fl_Widget*, void*), int scroll, int priority, int no_show) {
  char* names[2] = {yes ? yes : const_cast<char*>(_q_strs_get(kYes)), no ? no : const_cast<char*>(_q_strs_get(kNo))};
  Zn_App_Dialog* d = q_dialog_message_normal(title, 2, names, init_val, cb, DIALOG_ICON_QUESTION, message, 0, 14,
                                             48, 292, 172, scroll, 0);
  if (!d) return nullptr;
  finish(d, priority, no_show);
  return d;
}

// The names go through the button checks of q_dialog_message_border, so n is expected to be at
// most 3.
Zn_App_Dialog* q_dialog_select(char* title, char* message, int n, char** names, char init_val,
                               void (*cb)(Fl_Widget*, void*), int scroll, int priority, int no_show) {
  Zn_App_Dialog* d = q_dialog_message_normal(title, n, names, init_val, cb, DIALOG_ICON_NONE, message, 276, 14, 48,
                                             292, 172, scroll, 0);
  if (!d) return nullptr;
  finish(d, priority, no_show);
  return d;
}

Zn_App_Dialog* q_dialog_menu(int n, char** items, void (*cb)(Fl_Widget*, void*), int priority, int no_show) {
  if (n > ZN_MENU_ROWS_MAX) {
    q_assert_text("n <= MAX_SUB_MENU");
    n = ZN_MENU_ROWS_MAX;
  }
  if (n < 0 || !items) n = 0;
  // the longest item, the first of equal lengths
  int longest = -1;
  size_t longest_len = 0;
  for (int i = 0; i < n; ++i) {
    size_t len = items[i] ? strnlen(items[i], ZN_POPUP_TEXT_MAX) : 0;
    // The strict comparison keeps the first of equal items. Length is counted in bytes, and only
    // this one item is measured in pixels.
    if (longest < 0 || len > longest_len) {
      longest = i;
      longest_len = len;
    }
  }
  int width = 0;
  if (longest >= 0 && longest_len > 0) {
    fl_font(kMessageFont, 14);
    width = (int)fl_width(items[longest], (int)longest_len);
  }
  int W = width + 62;
  if (W < 156) W = 156;
  // Items of 12 bytes or more get extra room that grows with their length: 12 bytes measuring 100
  // pixels give 36 + 100 + 62 - 33 = 165.
  if (longest_len >= 12) W = 3 * (int)longest_len + width + 62 - 33;
  // Rows are 36 apart, start at 8 and are 31 high, so the last one ends at 36 * n + 3 and 8 pixels
  // remain below it. Three rows give H = 119 and a top edge at 240 - 119 = 121.
  int H = 36 * n + 11;
  auto* d = new Zn_App_Dialog(nullptr, 317 - W, 240 - H, W, H);
  d->set_dialog_type(1);
  MAX_SUB_MENU = n;
  // Clears the whole table first, so no entry from a longer earlier menu survives beyond the new
  // count.
  for (int i = 0; i < ZN_MENU_ROWS_MAX; ++i) submenu_btns[i] = nullptr;
  for (int i = 0; i < n; ++i) {
    auto* row = new Zn_Double_Button(8, 8 + 36 * i, W - 14, 31, const_cast<char*>(app_index[i]), items[i]);
    row->set_first_box_width(25);
    row->set_space_width(3);
    row->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
    // The row index travels inside the callback's pointer argument; no memory is allocated for it.
    row->callback(Zn_App_Dialog::button_callback, reinterpret_cast<void*>((intptr_t)i));
    submenu_btns[i] = row;
  }
  if (priority < 4) {
    d->top_enable(1);
    d->top_priority(priority);
  }
  if (cb) d->add_callback(cb);
  d->Zn_WidgetExt::when(ZN_WHEN_UNFOCUS | ZN_WHEN_DEACTIVATE);
  d->callback([](Fl_Widget*, void*) {});
  // The dialog passes itself as the argument, which menu_keys casts back to Zn_App_Dialog.
  d->add_window_callback(menu_keys, d);
  if (!no_show) {
    d->end();
    d->show();
  }
  return d;
}

Zn_App_Dialog* q_dialog_pixmap(char* title, char* message, int n, Zn_Pixmap** images, char init_val,
                               void (*cb)(Fl_Widget*, void*), int timeout, int priority, int no_show) {
  auto* d = new Zn_App_Dialog(title, 14, 48, 292, 172);
  int x, y, w, h;
  d->get_client_rect(x, y, w, h);
  if (message) {
    // Only x, w and h of the client area are used; the top is fixed at 43, and 68 is taken off the
    // height to leave room for the buttons at 120.
    auto* b = new Zn_Box_Base(x, 43, w, h - 68);
    b->copy_label(zn_bounded_copy(message, ZN_POPUP_TEXT_MAX).c_str());
    zn_set_align(b, 656);
  }
  Zn_Button* focus = nullptr;
  for (int i = 0; i < n && images; ++i) {
    auto* b = new Zn_Button(77 + 33 * i, 120, 27, 27);
    b->add_pixmap(1, 2, 25, 23, images[i]);
    b->focus_color(80);
    b->color(61);
    b->callback(Zn_App_Dialog::button_callback, reinterpret_cast<void*>((intptr_t)i));
    // An init_val that matches no button leaves focus null, and no button is given the focus here.
    if (i == init_val) focus = b;
  }
  if (focus) focus->take_focus();
  if (cb) d->add_callback(cb);
  if (timeout > 0) {
    d->auto_destroy(1);
    d->auto_destroy_interval(timeout);
  }
  finish(d, priority, no_show);
  return d;
}
