// The common model of the set-up pages behind the menu items of boot mode 2:
// a page opens its edit field with the stored value, draws its title, label
// and field, and on OK checks what was typed before it stores it; a refused
// value stores nothing, the page opens again with the stored value and says
// why on its last line. Pages that only show texts draw and key by hand.
// Everything runs in the MAIN task.
#pragma once
#include <cstdint>

#include "pform/application/uiu/setup_menu.h"

enum SetupFieldKind : uint8_t { FIELD_NONE, FIELD_IP, FIELD_NUM, FIELD_VLAN, FIELD_TEXT, FIELD_INDEX };

// One page with an edit field. Null callbacks are left out.
struct SetupFieldPage {
  const char* title;
  int title_x;                // 10, or 3 for the VLAN pages
  const char* label;          // on line 0 (y 50)
  int label_x;                // 20, or 10 / 5 for the VLAN pages
  SetupFieldKind open_kind;   // how the field is opened (its length setting)
  int length;
  SetupFieldKind run_kind;    // which keys it takes
  SetupFieldKind draw_kind;   // how it is drawn (160 wide, or 10 x length)
  bool masked;                // one "*" per character
  const char* (*initial)();   // the stored value (null: empty)
  void (*on_entry)();         // settings written when the page opens
  const char* key_trace;      // printed with the key before the field runs
  const char* const* comments;  // extra comment lines at (10, comment_y[i])
  const int* comment_y;
  int comment_count;
  // OK: the check (1 accepted) and what the page says when it refuses.
  int (*validate)(const char* text);
  const char* refusal;
  // Stores the accepted text: 0 stored, negative not stored.
  int (*store)(const char* text);
  // After storing: a confirmation comment (flushed or not) back to the
  // menu, or the next page.
  const char* confirm;
  bool flushed;
  SetupPageFn next;
  // END: the previous page, or null for the menu.
  SetupPageFn back;
};

// Opens a page: the field with the stored value, the page's hooks, settings
// written on entry.
void setup_page_open(const SetupFieldPage* page);
// The page shown by setup_page_open (null for a hand-drawn page).
const SetupFieldPage* setup_page_current();
// What a refused value's page says on its last line (empty when nothing
// was refused); cleared at every open that is not a refusal.
const char* setup_page_refusal();
// Lets a store callback replace the page's confirmation for this OK.
void setup_page_set_confirm(const char* text);

// The common endings.
void setup_page_to_menu();                                  // status 0
void setup_page_confirm(const char* comment, bool flushed);  // comment, then the menu
// "Reboot Now..." at the comment position, 1 s, then the software reboot.
void setup_page_restart(const char* reason);
// A page drawn by hand: its title at (10, 10) in title colours, a text at
// the comment position or on an item line.
void setup_page_comment(const char* text);
void setup_page_comment_at(int x, int y, const char* text);
// Hand-drawn pages set their hooks through this, which also forgets a
// field page and its refusal.
void setup_page_hand(SetupDrawFn draw, SetupOpFn op);

// What a page says when the boot environment did not take a value.
extern const char kSetupNotStored[];
