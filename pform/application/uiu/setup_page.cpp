// The set-up pages' common model (see setup_page.h): open, draw and key a
// page with an edit field, and the endings every page shares.
#include "pform/application/uiu/setup_page.h"

#include <cstdio>
#include <cstring>

#include "pform/application/main/reboot.h"
#include "pform/application/uiu/lcd_print.h"
#include "pform/application/uiu/setup_edit.h"
#include "vx_io.h"
#include "vxworks.h"

// Runs one set-up page at a time from a constant description. setup_page_open keeps the
// description in g_page, fills the edit field and installs draw_page and key_page as the screen's
// hooks. From then on a key goes to the field first, and OK checks the text, stores it and moves
// on to a confirmation, the next page or the menu. A refusal opens the same page again with its
// reason in g_refusal. Hand-drawn pages clear both variables and install their own hooks.
const char kSetupNotStored[] = "Not stored: settings full";

namespace {

const SetupFieldPage* g_page = nullptr;
char g_refusal[48] = "";
const char* g_confirm_override = nullptr;
constexpr int kRefusalLine = 6;    // y 200, below every label, field and comment
constexpr int kRestartTicks = 500;  // 1 s at the 500 Hz tick

void draw_page() {
  const SetupFieldPage* p = g_page;
  if (!p) return;
  c_printf(p->title_x, 10, g_tfColor, g_tbColor, "%s", p->title);
  if (p->label) c_printf(p->label_x, 50, g_fColor, g_bColor, "%s", p->label);
  SetupPos f;
  setup_get_menu_item_pos(&f, 1);
  switch (p->draw_kind) {
    case FIELD_IP: PrintEdit_IP(f.x, f.y); break;
    case FIELD_INDEX: PrintEdit_Index(f.x, f.y); break;
    case FIELD_NUM: PrintEdit_Num(f.x, f.y, p->masked ? 1 : 0); break;
    case FIELD_TEXT:
    case FIELD_VLAN: PrintEdit_String(f.x, f.y, p->masked ? 1 : 0); break;
    case FIELD_NONE: break;
  }
  for (int i = 0; i < p->comment_count; ++i) setup_page_comment_at(10, p->comment_y[i], p->comments[i]);
  if (g_refusal[0]) setup_print_string(kRefusalLine, g_refusal);
}

void run_field(SetupFieldKind kind, uint32_t key) {
  switch (kind) {
    case FIELD_IP: RunEdit_IP(key); break;
    case FIELD_NUM:
    case FIELD_INDEX: RunEdit_Num(key); break;
    case FIELD_VLAN: RunEdit_VlanString(key); break;
    case FIELD_TEXT: RunEdit_String(key); break;
    case FIELD_NONE: break;
  }
}

void reopen_refused(const SetupFieldPage* p, const char* why) {
  // The open has to come first because it empties g_refusal, so a reason written earlier would be
  // lost. It also runs on_entry again and puts the stored value back in the field.
  setup_page_open(p);
  std::snprintf(g_refusal, sizeof g_refusal, "%s", why ? why : "Not accepted");
}

void key_page(uint32_t key) {
  const SetupFieldPage* p = g_page;
  if (!p) return;
  if (p->key_trace) vx::printf(p->key_trace, (int)key);
  // The field sees the key before END and OK are tested, so the text below is read after the field
  // has handled OK.
  run_field(p->run_kind, key);
  if (key == SETUP_KEY_END) {
    if (p->back) p->back();
    else setup_page_to_menu();
    return;
  }
  if (key != SETUP_KEY_OK) return;
  char text[EDIT_TEXT_SIZE];
  std::snprintf(text, sizeof text, "%s", g_strEdit);
  if (p->validate && !p->validate(text)) {
    reopen_refused(p, p->refusal);
    return;
  }
  // Cleared before the store so that only this store callback can replace the page's own text, and
  // again after reading so that it can't reach a later page.
  g_confirm_override = nullptr;
  if (p->store && p->store(text) < 0) {
    reopen_refused(p, kSetupNotStored);
    return;
  }
  const char* confirm = g_confirm_override ? g_confirm_override : p->confirm;
  g_confirm_override = nullptr;
  if (confirm) setup_page_confirm(confirm, p->flushed);
  else if (p->next) p->next();
  else setup_page_to_menu();
}

}  // namespace

void setup_page_open(const SetupFieldPage* p) {
  // Only the pointer is kept, so the description must outlive the page.
  g_page = p;
  g_refusal[0] = '\0';
  if (p->on_entry) p->on_entry();
  const char* initial = p->initial ? p->initial() : "";
  switch (p->open_kind) {
    case FIELD_IP: OpenEdit_IP(initial); break;
    case FIELD_NUM: OpenEdit_Num(initial, p->length); break;
    case FIELD_NONE: break;
    // Text, VLAN and index fields all open as strings.
    default: OpenEdit_String(initial, p->length); break;
  }
  setup_set_drawfunc(draw_page);
  setup_set_opfunc(key_page);
}

const SetupFieldPage* setup_page_current() { return g_page; }
const char* setup_page_refusal() { return g_refusal; }
void setup_page_set_confirm(const char* text) { g_confirm_override = text; }

void setup_page_hand(SetupDrawFn draw, SetupOpFn op) {
  g_page = nullptr;
  g_refusal[0] = '\0';
  setup_set_drawfunc(draw);
  setup_set_opfunc(op);
}

void setup_page_to_menu() { setup_set_status(0); }

void setup_page_comment_at(int x, int y, const char* text) { c_printf(x, y, g_fColor, g_bColor, "%s", text); }

void setup_page_comment(const char* text) {
  SetupPos c;
  setup_get_excute_comment_pos(&c);
  setup_page_comment_at(c.x, c.y, text);
}

void setup_page_confirm(const char* comment, bool flushed) {
  setup_drawmenu();
  setup_page_comment(comment);
  if (flushed) setup_flush();
  setup_print_menu();
  setup_set_status(0);
}

void setup_page_restart(const char* reason) {
  setup_page_comment("Reboot Now...");
  // Flushed before the delay, so that the message can be seen during the second before the reset.
  setup_flush();
  taskDelay(kRestartTicks);
  app_hw_reset(reason);
}
