// The remote log line: every error-log line, unknown-message line and queued
// event or error line of the logging service goes as one UDP datagram of
// text, "[time][telephone address][extension] text", to port 10111 of the log
// server, so that a technician can follow many telephones at one place.
#pragma once

constexpr int SYSLOG_REMOTE_PORT = 10111;
constexpr int SYSLOG_LINE_MAX = 255;        // longer lines are cut
constexpr int SYSLOG_ADDR_LEN = 16;         // address texts: at most 15 characters

// The log server's address (boot-environment key IPA_SVR) and the
// telephone's own (IPA), taken when the LOG task is created.
extern char system_ip_addr[SYSLOG_ADDR_LEN];
extern char phone_ip_addr[SYSLOG_ADDR_LEN];
// 1 (at start): the log server is system_ip_addr; any other value sends to
// the built-in log server address instead.
extern int send_tftp;

// Sets the built-in log server address (a dotted address; "127.0.0.1" at
// start); 0, or -1 for a text that is not an address.
int set_builtin_log_server(const char* address);
const char* get_builtin_log_server();

// Takes the two address texts from the boot environment.
void syslog_take_addresses();
// Sends one remote log line; the result is for tests (1 sent, 0 not).
int send_log_to_outside(const char* text);
// Handler of the LOG task's remote-line records: the line, then the syslog
// text of sendSyslog (the level is not used).
void send_syslog(int level, const char* text);
// Opens a UDP socket and prepares a datagram for port 514 at the address,
// without sending it; 1 when the socket could be opened, else 0.
int sendSyslog(const char* text, const char* address);
