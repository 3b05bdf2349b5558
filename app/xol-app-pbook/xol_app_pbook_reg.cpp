// The entry registration and edit form (see xol_app_pbook.h): name, five
// numbers with short keys for the first four, e-mail, group and memo;
// checked, then written with its short keys through the document layer.
#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-pbook/xol_app_pbook_button.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

namespace {

// Builds the form for a new or an existing entry, keeps its short-key fields in step with the
// numbers and saves the result. The widgets and the entry being edited live in file-scope
// variables, which serve one form at a time. q_app_pbook_sub_register reads the groups, creates
// the rows and fills them from the entry it is given. Enter travels through pbook_cb and key_done
// to save, which runs check before it writes. window_gone drops the widget pointers, while the
// group list stays until q_app_pbook_reg_free.
constexpr int kRows = 9, kKeys = Q_PBOOK_KEYS;
constexpr int kStrTitle = 72, kStrNumberLabel = 112, kStrKeyInUse = 113, kStrNumberKnown = 116,
              kStrBadMail = 123, kStrNoNumber = 86, kStrKeyTwice = 115, kStrSaved = 30, kStrNoName = 103;
const int kLabelIds[kRows] = {73, 74, 75, 76, 77, 78, 79, 142, 85};
const char kNoKey[] = " - ";
constexpr Fl_Color kGround = 60;

// Indexed by form row: 0 name, 1 to 5 numbers, 6 e-mail, 8 memo. Row 7 is the group and stays null
// here, as _ch_group holds its widget.
Zn_Text* _num[kRows];
Zn_Choice* _ch_group = nullptr;
Zn_Text* _index[kKeys];
char* _app_entry[kRows];
char (*_app_group)[40] = nullptr;
int _group_len = 0;
// The groups read when the form opened. save looks up the chosen group's id here, so the list must
// live as long as the form.
tagQDlist* _data = nullptr;
// Short keys the entry had when the form opened, -1 where it had none. check lets these pass
// without asking the phonebook.
int _pre_skey[kKeys];
uint16_t _rename = 0xFFFF, _flag = 0xFFFF;
char _title_str[50];
int index_focus = -1;
// Cleared when a key field takes the focus and set again when it loses it, so a second focus event
// in between proposes nothing.
int m_first_visit = 1;
Fl_Window* g_window = nullptr;

// The form's icons: name, the five numbers, e-mail, group, memo.
const int kIcons[kRows] = {8, 0, 1, 2, 3, 4, 5, 6, 7};

bool no_key(const char* t) { return !t || !t[0] || std::strncmp(t, " -", 2) == 0; }

// A short-key field's value, or -1.
int key_value(int i) {
  // Digits are read up to the first other character, so "12a" counts as 12. Text without digits
  // and values outside 0 to Q_PBOOK_INDEX_MAX - 1 give -1, like an empty field.
  const char* t = _index[i] ? _index[i]->get_text() : nullptr;
  if (no_key(t)) return -1;
  char* end = nullptr;
  long v = std::strtol(t, &end, 10);
  return end != t && v >= 0 && v < Q_PBOOK_INDEX_MAX ? (int)v : -1;
}

bool number_empty(int i) {
  const char* t = _num[1 + i] ? _num[1 + i]->get_text() : nullptr;
  return !t || !t[0];
}

void withdraw_key(int i) {
  if (i < 0 || i >= kKeys || !_index[i]) return;
  if (std::strcmp(_index[i]->get_text(), kNoKey) != 0) _index[i]->set_text(kNoKey);
}

// Puts the first free key that the form does not already use into field i. The query is not told
// of keys typed but not yet saved, so four candidates are fetched: the other three fields can take
// up three at most. With 0 and 1 typed elsewhere and 0 to 3 free, the field gets 2.
void propose_key(int i) {
  uint16_t free_keys[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  if (q_app_pbook_doc_get_index(free_keys, 4) != 0) return;
  for (uint16_t k : free_keys) {
    if (k == 0xFFFF) break;
    bool taken = false;
    for (int f = 0; f < kKeys; ++f) taken |= key_value(f) == (int)k;
    if (taken) continue;
    char text[8];
    std::snprintf(text, sizeof text, "%d", k);
    _index[i]->set_text(text);
    return;
  }
}

// Short-key fields: focus proposes a key on the first visit; leaving puts
// " - " back into an empty field.
void focus_in_cb(Fl_Widget*, int event, void* row) {
  const int r = (int)(intptr_t)row;   // 0..3
  index_focus = r;
  if (event == FL_UNFOCUS || event == FL_SHOW) {
    m_first_visit = 1;
    if (!_index[r]->get_text()[0]) _index[r]->set_text(kNoKey);
    return;
  }
  if (event != FL_FOCUS) return;
  if (r >= 1 && number_empty(r - 1)) withdraw_key(r - 1);
  if (m_first_visit) {
    m_first_visit = 0;
    if (no_key(_index[r]->get_text())) propose_key(r);
  }
}

// Name, number, e-mail and memo fields: a short key whose number was left
// empty is withdrawn as the focus moves on.
void focus_num_in_cb(Fl_Widget* w, int event, void* row) {
  const int r = (int)(intptr_t)row;   // 0 name, 1..5 numbers, 6 e-mail, 8 memo
  if (event == FL_SHOW) {
    auto* t = static_cast<Zn_Text*>(w);
    if (!t->get_text()[0]) t->set_text("");
    return;
  }
  if (event != FL_FOCUS) return;
  // Key r belongs to the number in row r + 1, so on row 1 the second key is examined. It is spared
  // if its field was the last key field to have an event.
  if (r >= 0 && r <= 3 && index_focus != r && number_empty(r)) withdraw_key(r);
  if (r == 5 && number_empty(3)) withdraw_key(3);
}

void error(int id, DialogIconType icon) { pbook_error_notice(id, nullptr, icon); }

void save_info_cb(Fl_Widget*, void*) { wm_restore_window(); }

// The record of the form; false (with its pop-up) when a check fails.
bool check() {
  // The first failing check ends the test, so one pop-up appears at a time. Rows without a key are
  // skipped here, so a number is looked up in the phonebook only when it is given a new key.
  for (int i = 0; i < kKeys; ++i) {
    const int v = key_value(i);
    if (v < 0) continue;
    bool known = false;
    // A key of the entry itself is accepted in whichever field it now stands, so keys can be
    // swapped between its numbers.
    for (int p : _pre_skey) known |= p == v;
    if (known) continue;
    char key[12];
    std::snprintf(key, sizeof key, "%d", v);
    if (q_app_pbook_doc_query(Q_APP_PB_FIND_CALL_KEY, key) == 1) {
      error(kStrKeyInUse, DIALOG_ICON_ALERT);
      return false;
    }
    // the number already in the phonebook: the entry being changed does
    // not count, so its own number may take a new short key
    char number[40];
    pbook_copy(number, sizeof number, _num[1 + i]->get_text());
    if (number[0]) {
      int count = 0;
      tagQDlist* found = q_app_pbook_doc_read(Q_APP_PB_FIND_NUMBER, Q_APP_PBOOK_DB_BASE, number, &count);
      bool other = false;
      for (tagQDlist* n = found; n; n = n->next)
        other |= static_cast<tagQPbookDbBase*>(n->data)->addr_id != _rename;
      if (found) q_app_pbook_doc_free_data(found);
      if (other) {
        error(kStrNumberKnown, DIALOG_ICON_ALERT);
        return false;
      }
    }
  }
  const char* mail = _num[6]->get_text();
  const size_t mail_len = std::strlen(mail);
  // An empty address is allowed. Otherwise an @ is required that is not the first character: "a@"
  // passes, "@b" does not.
  if (mail_len > 0 && mail_len <= 64) {
    const char* at = std::strchr(mail, '@');
    if (!at || at == mail) {
      error(kStrBadMail, DIALOG_ICON_INFO);
      return false;
    }
  }
  bool any = false;
  for (int i = 0; i < Q_PBOOK_NUMS; ++i) any |= !number_empty(i);
  if (!any) {
    error(kStrNoNumber, DIALOG_ICON_INFO);
    return false;
  }
  // Compares values rather than text, so "07" and "7" clash. Empty fields give -1 and are left
  // out, or two of them would count as the same key.
  for (int i = 0; i < kKeys; ++i)
    for (int j = i + 1; j < kKeys; ++j)
      if (key_value(i) >= 0 && key_value(i) == key_value(j)) {
        error(kStrKeyTwice, DIALOG_ICON_INFO);
        return false;
      }
  return true;
}

void copy_field(char* out, size_t size, Zn_Text* t) {
  std::memset(out, 0, size);
  pbook_copy(out, size, t ? t->get_text() : "");
}

// Collects the form into one record, writes it, then writes an index record for each short key.
// The entry goes first because the index records carry the id that this write returns.
void save() {
  if (!check()) return;
  tagQPbookDbBase e;
  std::memset(&e, 0, sizeof e);
  char name[64];
  pbook_copy(name, sizeof name, _num[0]->get_text());
  leftTrim(name);
  rightTrim(name);
  _num[0]->set_text(name);
  pbook_copy(e.name, sizeof e.name, name[0] ? name : _q_strs_get(kStrNoName));
  copy_field(e.email, sizeof e.email, _num[6]);
  copy_field(e.memo, sizeof e.memo, _num[8]);
  for (int i = 0; i < Q_PBOOK_NUMS; ++i) copy_field(e.num[i], sizeof e.num[i], _num[1 + i]);
  e.addr_id = _rename;
  e.state = _flag;
  const int g = _ch_group ? _ch_group->get_item_focus() : 0;
  if (g >= 0 && g < _group_len) {
    pbook_copy(e.group_name, sizeof e.group_name, _app_group[g]);
    // The choice gives a position but the record needs the group's id, so the name is looked up in
    // the list read at opening. The comparison is bounded because a stored name may fill its array
    // without a terminator. Without a match group_id keeps the 0 set by memset.
    int pos = 0;
    for (tagQDlist* n = _data; n && pos < Q_PBOOK_GROUP_MAX; n = n->next, ++pos) {
      auto* grp = static_cast<tagQPbookDbGrp*>(n->data);
      if (std::strncmp(grp->name, e.group_name, sizeof grp->name) == 0) {
        e.group_id = grp->id;
        break;
      }
    }
  }
  e.save_time = q_os_time();
  for (int i = 0; i < kKeys; ++i) {
    const int v = key_value(i);
    // A key whose number is empty is dropped: key 5 beside an empty number is saved as
    // Q_PBOOK_NO_KEY.
    e.short_key[i] = v < 0 || number_empty(i) ? Q_PBOOK_NO_KEY : (uint16_t)v;
  }
  bool ok = true;
  const int id = q_app_pbook_doc_write(Q_APP_PBOOK_DB_BASE, &e);
  if (id < 0) {
    q_assert_text("q_app_pbook_doc_write");
    ok = false;
  } else {
    for (int i = 0; i < kKeys; ++i) {
      if (e.short_key[i] == Q_PBOOK_NO_KEY) continue;
      tagQPbookDbInd ind{(uint32_t)i, e.short_key[i], (uint16_t)id};
      // The write stands before && ok, so the remaining keys are still written after one has
      // failed.
      ok = q_app_pbook_doc_write(Q_APP_PBOOK_DB_INDEX, &ind) == 0 && ok;
    }
  }
  pbook_result(ok, kStrSaved, save_info_cb);
}

// Holds the key for key_done, because Fl::event_key() may describe a later event by the time that
// runs.
int g_key = 0;
void key_done(void* window) {
  if (window != g_window || !g_window) return;
  if (g_key == (int)Q_KEY_ESCAPE) wm_restore_window();
  else if (g_key == (int)Q_KEY_ENTER) save();
}

void pbook_cb(Fl_Widget*, void*) {
  g_key = Fl::event_key();
  // Both keys can lead to the form's window being taken down, so the work goes to pbook_defer
  // instead of running inside the widget's own callback.
  if (g_key == (int)Q_KEY_ESCAPE || g_key == (int)Q_KEY_ENTER) pbook_defer(key_done, g_window);
}

// Fills the fields from a stored entry and remembers its id, state and keys for save and check. It
// needs the finished widgets and group names, and must run after _rename, _flag and _pre_skey get
// their defaults, or those would overwrite its values.
void preset(const tagQPbookDbBase* e) {
  char t[72];
  auto put = [&](Zn_Text* f, const char* src, size_t n) {
    std::memset(t, 0, sizeof t);
    std::memcpy(t, src, n < sizeof t - 1 ? n : sizeof t - 1);
    pbook_copy(t, sizeof t, t);
    if (t[0] && f) f->set_text(t);
  };
  put(_num[0], e->name, sizeof e->name);
  for (int i = 0; i < Q_PBOOK_NUMS; ++i) put(_num[1 + i], e->num[i], sizeof e->num[i]);
  put(_num[6], e->email, sizeof e->email);
  put(_num[8], e->memo, sizeof e->memo);
  char grp[sizeof e->group_name + 1] = {};
  std::memcpy(grp, e->group_name, sizeof e->group_name);
  for (int g = 0; g < _group_len; ++g)
    if (std::strcmp(_app_group[g], grp) == 0) {
      if (_ch_group) _ch_group->set_item_focus(g, 0);
      break;
    }
  for (int i = 0; i < kKeys; ++i) {
    if (e->short_key[i] == Q_PBOOK_NO_KEY) continue;
    std::snprintf(t, sizeof t, "%d", e->short_key[i]);
    _index[i]->set_text(t);
    _pre_skey[i] = e->short_key[i];
  }
  _rename = e->addr_id;
  _flag = e->state;
}

// If a newer form has already taken over g_window, the variables belong to that one and are left
// alone.
void window_gone(Fl_Window* w) {
  if (w != g_window) return;
  g_window = nullptr;
  for (Zn_Text*& t : _num) t = nullptr;
  for (Zn_Text*& t : _index) t = nullptr;
  _ch_group = nullptr;
}

Zn_Text* make_text(int x, int y, int w, int maxbytes) {
  auto* t = new Zn_Text(x, y, w, 27);
  t->color(kGround);
  t->set_maxbytes(maxbytes);
  t->callback(pbook_cb, nullptr);
  return t;
}

void number_field(Zn_Text* t) {
  t->set_mode(ZN_MODE_NUMBER);
  t->telephone_input(1);
  t->set_mode_window_enable(0);
  t->set_style(ZN_TEXT_STYLE_SCROLL);
}

}  // namespace

char* leftTrim(char* text) {
  if (!text) return text;
  size_t lead = 0;
  while (text[lead] == ' ') ++lead;
  // The ranges overlap, hence memmove, and the + 1 takes the terminator along: with two blanks
  // before "Ann", four bytes move to the front.
  if (lead) std::memmove(text, text + lead, std::strlen(text + lead) + 1);
  return text;
}

char* rightTrim(char* text) {
  if (!text) return text;
  size_t n = std::strlen(text);
  while (n && text[n - 1] == ' ') text[--n] = 0;
  return text;
}

int q_app_pbook_reg_init() {
  for (int i = 0; i < kRows; ++i) _app_entry[i] = const_cast<char*>(_q_strs_get(kLabelIds[i]));
  if (!_app_group) _app_group = new (std::nothrow) char[Q_PBOOK_GROUP_MAX][40]();
  if (!_app_group) {
    q_assert_text("_app_group");
    return -1;
  }
  return 0;
}

Fl_Window* q_app_pbook_sub_register(void* entry) {
  if (q_app_pbook_reg_init() != 0) return nullptr;
  for (int& k : _pre_skey) k = -1;
  q_app_pbook_reg_free(nullptr);
  int count = 0;
  _data = q_app_pbook_doc_read(Q_APP_PB_FIND_ALL_NAME, Q_APP_PBOOK_DB_GROUP, nullptr, &count);
  _group_len = 0;
  if (!_data) q_assert_text("len != 0");
  // Without a list the choice stays empty and save stores no group; groups past Q_PBOOK_GROUP_MAX
  // are left out.
  for (tagQDlist* n = _data; n && _group_len < Q_PBOOK_GROUP_MAX; n = n->next) {
    auto* g = static_cast<tagQPbookDbGrp*>(n->data);
    char name[sizeof g->name + 1] = {};
    std::memcpy(name, g->name, sizeof g->name);
    pbook_copy(_app_group[_group_len++], 40, name);
  }
  pbook_copy(_title_str, sizeof _title_str, _q_strs_get(kStrTitle));
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Window>(_title_str, 1);
  w->gone = window_gone;
  g_window = w;
  w->title()->use_icon_time_label(1, 1);
  // The first four numbers stand below their label and key, as with 80 and 110 for the first; the
  // fifth has no key and shares its label's line at 335.
  const int label_y[kRows] = {50, 80, 140, 200, 275, 335, 365, 395, 440};
  const int number_y[Q_PBOOK_NUMS] = {110, 170, 245, 305, 335};
  for (int r = 0; r < kRows; ++r) {
    const int y = label_y[r];
    auto* icon = new Zn_Box_Base(5, y, 20, 23);
    (new Zn_Pixmap(const_cast<char*>(q_app_pbook_icon_path(kIcons[r]).c_str())))->label(icon);
    auto* label = new Zn_Box_Base(30, y, 63, 27, _app_entry[r]);
    label->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
    label->color(kGround);
    if (r == 0) {
      _num[0] = make_text(95, y, 202, 16);
      _num[0]->add_event_callback(focus_num_in_cb, (void*)0);
    } else if (r >= 1 && r <= 5) {
      const int i = r - 1;
      if (i < kKeys) {
        _index[i] = make_text(260, y, 40, 3);
        _index[i]->set_mode(ZN_MODE_NUMBER);
        _index[i]->set_mode_window_enable(0);
        _index[i]->set_text(kNoKey);
        _index[i]->add_event_callback(focus_in_cb, (void*)(intptr_t)i);
        auto* nl = new Zn_Box_Base(30, number_y[i], 40, 27, pbook_str(kStrNumberLabel));
        nl->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
      }
      _num[r] = make_text(73, number_y[i], 224, 32);
      number_field(_num[r]);
      _num[r]->add_event_callback(focus_num_in_cb, (void*)(intptr_t)r);
    } else if (r == 6) {
      _num[6] = make_text(95, y, 202, 64);
      _num[6]->set_mode(ZN_MODE_LOWER);
      _num[6]->add_event_callback(focus_num_in_cb, (void*)6);
    } else if (r == 7) {
      _num[7] = nullptr;
      _ch_group = new Zn_Choice(150, y, 147, 27);
      _ch_group->align(FL_ALIGN_INSIDE);
      _ch_group->box(FL_FLAT_BOX);
      _ch_group->set_callback_enable(1);
      for (int g = 0; g < _group_len; ++g) _ch_group->add(_app_group[g], nullptr, nullptr, nullptr, (void*)(intptr_t)g);
      _ch_group->callback(pbook_cb, nullptr);
      _ch_group->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
    } else {
      _num[8] = make_text(95, y, 202, 24);
      _num[8]->add_event_callback(focus_num_in_cb, (void*)8);
    }
  }
  if (w->scroll()) {
    w->scroll()->end();
    w->focus_row = w->scroll()->find(_num[0]);   // shown, the name field has the focus
  }
  w->end();
  // These outlive the form, so values from an earlier edit are reset before preset may set them.
  _rename = 0xFFFF;
  _flag = 0xFFFF;
  if (entry) preset(static_cast<const tagQPbookDbBase*>(entry));
  w->focus_change_type(6);
  m_first_visit = 1;
  index_focus = -1;
  return w;
}

// Serves both as the window's free handler and at the start of a new form; with _data set to null,
// a second call does nothing.
void q_app_pbook_reg_free(void*) {
  if (_data) q_app_pbook_doc_free_data(_data);
  _data = nullptr;
}

Zn_Text* q_app_pbook_reg_field(int row) { return row >= 0 && row < kRows ? _num[row] : nullptr; }
Zn_Text* q_app_pbook_reg_key(int i) { return i >= 0 && i < kKeys ? _index[i] : nullptr; }
Zn_Choice* q_app_pbook_reg_group() { return _ch_group; }
