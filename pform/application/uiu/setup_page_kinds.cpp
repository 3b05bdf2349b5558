// The usual shapes of the set-up pages with an edit field (see
// setup_page_kinds.h).
#include "pform/application/uiu/setup_page_kinds.h"

#include "pform/application/prov/setting_validate.h"

// Builds page descriptions by value, for callers to adjust before they keep them. Each builder
// starts from blank, sets one field kind for opening, keys and drawing alike, and adds the
// callbacks.
const char kRefuseAddress[] = "Invalid address: not stored";
const char kRefuseEnable[] = "Type 1 or 0: not stored";

namespace {
SetupFieldPage blank(const char* title, const char* label) {
  // Zeroed, so that a callback, comment or confirmation nobody sets stays null and the page code
  // skips it.
  SetupFieldPage p{};
  p.title = title;
  p.title_x = 10;
  p.label = label;
  p.label_x = 20;
  return p;
}
}  // namespace

SetupFieldPage setup_address_page(const char* title, const char* label, const char* (*initial)(),
                                  int (*store)(const char*)) {
  SetupFieldPage p = blank(title, label);
  p.open_kind = p.run_kind = p.draw_kind = FIELD_IP;
  p.initial = initial;
  p.validate = ip_valid;
  p.refusal = kRefuseAddress;
  p.store = store;
  return p;
}

SetupFieldPage setup_number_page(const char* title, const char* label, const char* (*initial)(),
                                 int (*store)(const char*), int length, bool masked) {
  SetupFieldPage p = blank(title, label);
  p.open_kind = p.run_kind = p.draw_kind = FIELD_NUM;
  p.length = length;
  p.masked = masked;
  p.initial = initial;
  // No check is set here: unless the caller adds one, only a negative result from store refuses
  // the text.
  p.store = store;
  return p;
}

SetupFieldPage setup_text_page(const char* title, const char* label, const char* (*initial)(),
                               int (*store)(const char*), int length, bool masked) {
  SetupFieldPage p = blank(title, label);
  p.open_kind = p.run_kind = p.draw_kind = FIELD_TEXT;
  p.length = length;
  p.masked = masked;
  p.initial = initial;
  p.store = store;
  return p;
}

// Keeps null away from the edit fields and from "%s".
const char* setup_text_or_empty(const char* text) { return text ? text : ""; }
