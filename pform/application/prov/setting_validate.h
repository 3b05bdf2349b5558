// The checks applied to every setting typed at the shell, in the boot menus
// and on the set-up pages before it is stored: IPv4 addresses (and their
// normal form), VLAN triples and parts, TOS values, add-on-module ports, and
// the shell's on/off and address parsers. They never change anything; the
// VLAN and add-on-module checks print the console lines the menus expect.
#pragma once

// 1 for a usable IPv4 address, else 0.
int ip_valid(const char* text);
// The four numbers of a dotted address printed again as "%d.%d.%d.%d" into
// one shared 18-byte buffer (the next call overwrites it); for a text that
// ip_valid accepted.
extern char ip_addr_buf[18];
char* ip_check(const char* text);
int vlan_valid(const char* text);
// vlan_valid, and a tag (the third number, when there is one) of 0 or 1:
// the check of a whole VLAN text typed in the boot menus.
int vlan_text_valid(const char* text);
int vlan_id_valid(const char* text);
int vlan_priority_valid(const char* text);
int vlan_tag_valid(const char* text);
int tos_valid(const char* text);
int aom_port_valid(const char* text);
// 1 when the text read as an integer is a server slot 1..4.
int index_valid(const char* text);

// The shell's dotted-address check: at least 7 characters, only digits and
// dots, not ending with a dot, exactly three dots each followed by a digit
// (the numbers may be of any size). 1 accepted, 0 refused.
int check_ip_valid(const char* text);
// "0" → 0, "1" → 1; else the text is upper-cased in place (a-z only) and
// "ON" → 1, "OFF" → 0; anything else -1.
int util_on_off_parse_value(char* text);
char* str_upr(char* text);
