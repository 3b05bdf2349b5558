// The usual shapes of a set-up page with an edit field (an address, a
// number, a text), from which the pages' descriptions start, and the texts
// with which a page refuses what was typed.
#pragma once
#include "pform/application/uiu/setup_page.h"

extern const char kRefuseAddress[];
extern const char kRefuseEnable[];

// Address field (15 characters), checked as an IPv4 address.
SetupFieldPage setup_address_page(const char* title, const char* label, const char* (*initial)(),
                                  int (*store)(const char*));
// Number field of `length` digits.
SetupFieldPage setup_number_page(const char* title, const char* label, const char* (*initial)(),
                                 int (*store)(const char*), int length, bool masked);
// Multi-tap text field of `length` (+ 2) characters.
SetupFieldPage setup_text_page(const char* title, const char* label, const char* (*initial)(),
                               int (*store)(const char*), int length, bool masked);
// A stored key's text, or "" when the key is missing.
const char* setup_text_or_empty(const char* text);
