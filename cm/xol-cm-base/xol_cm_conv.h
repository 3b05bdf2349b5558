// Number and address conversions of the call manager: telephone numbers as
// packed 4-bit digit codes (0-9, 10 '*', 11 '#', 12 '<', 13-15 end; 0xF
// fills), addresses as four bytes most significant first, and PBX text
// fields padded with blanks or 0xFF. Plain functions without state.
#pragma once
#include <cstdint>

constexpr int Q_CM_BCD_MAX_DIGITS = 200;

void q_cm_bcd_to_string(char* str, const uint8_t* nib, int max_nib);
void q_cm_string_to_bcd(uint8_t* buf, const char* num, int max_num);
void q_cm_nibble_to_string(char* str, const uint8_t* data, int max_nib);
char nibble_to_char(uint32_t v);
int q_cm_str_to_digit(uint8_t* dest, const char* digits);
uint32_t q_cm_bcd_to_alias(const uint8_t* bcd, int n);
void q_cm_alias_to_bcd(uint8_t* buf, int32_t value);
uint32_t q_cm_str_to_hex(const char* str, int size);
void q_cm_mac_to_array(uint8_t* dest, const char* str);
void q_cm_ip_to_array(uint8_t* dest, uint32_t addr);
uint32_t q_cm_array_to_ip(const uint8_t* src);
int32_t q_cm_get_coder(uint32_t index);
void q_cm_strcpy(char* dest, const char* src, int size);

int q_cm_get_front_space(const uint8_t* s, int n);
int q_cm_get_rear_space(const uint8_t* s, int n);
int q_cm_check_all_space(const uint8_t* s, int n);
int q_cm_check_invalid_tel_number(const uint8_t* s, int n);
void q_cm_fill_space(uint8_t* s, uint32_t n);
void q_cm_burn_space(uint8_t* s, uint32_t n);
int q_cm_compare_tel_nibbles(const uint8_t* a, const uint8_t* b, uint32_t n);
int q_cm_check_seq(const uint32_t* v, int n);

struct _QCm;
// The index of the first soft-menu (program-key) entry with that id, whose
// label is copied into dest (bounded by size); -1 when the table is empty
// or no entry has the id.
int q_cm_get_soft_menu_str_by_menu_id(_QCm* cm, uint8_t id, char* dest, int size);
int q_cm_get_program_key_str_by_key_id(_QCm* cm, uint8_t id, char* dest, int size);
// The index (0-3) of the first partner number equal to `tel`, or -1.
int q_cm_get_exec_index_by_tel(_QCm* cm, const char* tel);
// 1 when at least as many partners have a state (not 0xFF) as there are partners.
int q_cm_check_recv_all_exec_state(_QCm* cm);
// Resets the executive/secretary reception: with a mode, the three data items
// are awaited (-1), the states 0xFF and the received count 0; without, the
// three items count as received (1). Returns 1.
int q_cm_init_exec_secr_data(_QCm* cm);
