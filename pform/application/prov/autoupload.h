// The auto-upload service on TCP port 7400: a management client logs in,
// asks for the model and the running version, has the telephone fetch and
// write a new application image from a TFTP server, and restarts it. One
// task "UPLT", one client at a time, a line-oriented dialogue with numeric
// replies.
#pragma once
#include <cstdint>

constexpr int UPLD_PORT = 7400;
constexpr int UPLD_LINE_MAX = 127;      // printable characters kept per line
constexpr int UPLD_LINE_TIMEOUT_S = 30; // a line must be complete within this
constexpr int UPLD_LOGIN_ROUNDS = 3;

// The login settings (boot-environment keys) and their delivered defaults.
constexpr const char* UPLD_USER_SETTING = "UPLD_USER";
constexpr const char* UPLD_PASS_SETTING = "UPLD_PASS";
constexpr const char* UPLD_DEFAULT_USER = "kv";
constexpr const char* UPLD_DEFAULT_PASS = "plumgrove";

// States of the service (UpldCurrState).
enum UpldState {
  UPLD_ST_IDLE = 0,
  UPLD_ST_WAIT_CONNECT = 1,
  UPLD_ST_CHECK_LOGIN = 2,
  UPLD_ST_REQ_MODEL = 3,
  UPLD_ST_REQ_PGMVER = 4,
  UPLD_ST_UPGRADING = 5,
  UPLD_ST_PGM_RESET = 6,
  UPLD_ST_CONNECTION_CLOSE = 7,
};

// Registers the trace key "UPLD" and creates the task; 1, or 0.
int autoUpload_init(int trace_level);
int get_current_upld_status();
// Sends "110 Progress: %d%%\n\r" (the value's low byte) to the client.
void UPLD_upgrading_status(int value);
// One line from the client into a 128-byte buffer: its length, or 0 at the
// end of the stream, a read error or the line time-out.
int getString_from_client(char* buffer);
int openTcpRecvSocket();
int upldSocketInit();
void restart_upld_task();
void restart_upld();
// Runs the dialogue with one connected client (the socket `fd`, which it
// takes over and closes) from the login to the end of the connection; the
// state the dialogue ended in (UPLD_ST_WAIT_CONNECT, or UPLD_ST_IDLE).
int upld_serve_client(int fd);
// The task's entry.
void UPLD_task(intptr_t arg);
// Failed logins hold their sender back as at the PC link (q_login_hold.h):
// the failures counted for an address, and the start afresh, for tests.
uint32_t upld_login_failures(uint32_t ip);
void upld_login_hold_reset();
