// Factory and laboratory aids run from the target shell: the flash rewrite
// test of the ENV and FFS sections, the automatic calling test (task CALLTS)
// and answering test (task LCS), a message stress test, and the call counters
// that the voice path keeps. Also the dial-address functions tsg_*, one of
// which the boot-time set-up menus use to turn dial digits into characters.
// Apart from the call count and that conversion nothing here runs unless
// started from the shell.
#pragma once
#include <cstdint>

// ---- dial addresses: a length 0-30 and 30 digit bytes ----
constexpr int TSG_DIAL_DIGITS = 30;
constexpr uint8_t TSG_NO_DIGIT = 255;
struct tsg_dial_addr {
  uint8_t length;
  uint8_t digit[TSG_DIAL_DIGITS];
};
uint8_t tsg_ascii_to_dial_digit(char c);
char tsg_dial_digit_to_ascii(uint8_t digit);
int tsg_ascii_to_dial_addr(const char* text, tsg_dial_addr* out);
int tsg_dial_addr_to_ascii(const tsg_dial_addr* addr, char* out);
void tsg_copy_dial_addr(tsg_dial_addr* target, const tsg_dial_addr* source);
uint32_t tsg_dial_addr_match(const tsg_dial_addr* a, const tsg_dial_addr* b, int* compared);
uint32_t tsg_dial_addr_compare(const tsg_dial_addr* a, const tsg_dial_addr* b);
int tsg_dial_addr_append(tsg_dial_addr* target, const tsg_dial_addr* source);
int tsg_dial_addr_extract(const tsg_dial_addr* source, tsg_dial_addr* target, int start, int count);

// ---- call counters ----
extern volatile uint32_t call_try_count;   // voice streams started
extern volatile uint32_t rtp_call_show;    // print the RTP count at each change
void increse_total_call();
void show_total_call();
void increse_tx_call(int print);
void show_tx_call();
void clear_tx_call();
void set_tx_call(uint32_t value);
void clear_total_call();
void set_total_call(uint32_t value);
void autocall_ready();
uint32_t get_tx_call();

// ---- test commands ----
extern volatile uint32_t test_start;
extern volatile uint32_t lcs_start_flag;
extern volatile uint32_t lcs_response_key;
extern volatile uint32_t lcs_response_time;
int drn_autotest(int mode, int on, const char* number, int call_mode, int setup_ms, int comm_ms, int idle_ms);
void drn_test_start(uint32_t value);
int drn_memory_test(int passes);
void drn_autocall_test();
int lcs_ready(int on, int response_key, int response_time);
int lcs_send_message(int kind);
void lcs_task();
void lcs_event_handler(uint8_t kind);
int drn_msg_test(int kind, int count);
void test_call();
// A report of the operating system's memory summary every `period` seconds
// (one report task at a time), and its end.
int memchk_begin(int period);
int memchk_end();
void mem_show_print();
// Fills the 4,096-byte test area with the bytes i mod 255.
extern uint8_t test_mem_area[4096];
void init_test_mem();
// Registers the aids as target-shell commands.
void test_aids_shell_init();
