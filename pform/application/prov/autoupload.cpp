// The auto-upload service (see autoupload.h): the task "UPLT" runs one
// client at a time through its states. A line must be complete within 30
// seconds, timed by the task itself while it waits; the login is compared
// without regard to timing and the password is never traced.
#include "pform/application/prov/autoupload.h"

#include <sodium.h>
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "common/common-qlib/core/q_login_hold.h"
#include "mxp.h"
#include "pform/application/prov/upgrade_display.h"
#include "pform/application/prov/upgrade_image.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {

// Drives a remote firmware upgrade over a text dialogue: each state function reads or sends its
// lines and returns the number of the state to run next. The task loop and upld_serve_client both
// dispatch through kStates, the loop from listening onwards and the other from the login onwards.
// The sockets, the peer address and the state number are file-wide, so two dialogues must not run
// at once. A step that fails returns UPLD_ST_WAIT_CONNECT, and the connection is closed there or
// by upld_serve_client. Losing the listening socket leads back to the idle state, which opens a
// new one.
constexpr int kLineBuffer = UPLD_LINE_MAX + 1;

// Stays negative until autoUpload_init has found or added the key; trace() discards its messages
// until then.
int g_key = -1;               // trace key "UPLD"
// Doubles as the index into kStates, so it must stay within the UpldState values.
int g_state = UPLD_ST_IDLE;   // UpldCurrState
int g_listen = -1;
// -1 means no client. reply, get_line and close_client test for it, so they can be called without
// a connection.
int g_client = -1;
// Failed logins are counted under this address; it is 0 when upld_serve_client cannot learn the
// peer.
uint32_t g_peer = 0;          // the client's address (host order)
// failed logins hold their sender back, as at the PC link
QLoginHold g_login_hold;

// The attribute makes the compiler check the arguments from the third on against the format in the
// second.
void trace(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void trace(int level, const char* fmt, ...) {
  if (g_key < 0) return;
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  // Limited to 255 bytes including the NUL, so at most 254 characters are kept and the newline
  // appended below still fits into the 256.
  std::vsnprintf(text, sizeof text - 1, fmt, ap);
  va_end(ap);
  std::strcat(text, "\n");
  Xspy_p(g_key, level, text);
}

void state_trace(const char* fn) { trace(XSPY_EVENT, "UPLD: #################### %s()", fn); }

// Sends a whole reply; false when the client is gone.
bool reply(const char* text) {
  if (g_client < 0) return false;
  size_t n = std::strlen(text), off = 0;
  while (off < n) {
    // send may take only part of the text, so the loop goes on from the first unsent byte until
    // the whole reply is out.
    int r = vx::send(g_client, text + off, n - off, 0);
    if (r <= 0) return false;
    off += (size_t)r;
  }
  return true;
}

void close_client() {
  if (g_client < 0) return;
  // A last newline is attempted and its result ignored, because the socket is closed either way.
  reply("\n");
  vx::close(g_client);
  g_client = -1;
}

// One line, as getString_from_client; a secret line is not traced.
int get_line(char* buf, bool secret) {
  // Clearing all 128 bytes also terminates the text, since at most 127 characters are stored
  // below.
  std::memset(buf, 0, kLineBuffer);
  if (g_client < 0) return 0;
  // The limit counts from the start of the line, not from the last byte, so a client that sends
  // one character now and then gains no extra time. At 100 ticks a second it is 3000 ticks.
  const uint64_t limit = (uint64_t)UPLD_LINE_TIMEOUT_S * (uint64_t)sysClkRateGet();
  const uint32_t start = tickGet();
  int n = 0;
  for (;;) {
    // The unsigned 32-bit difference stays right when the tick counter wraps: from 0xFFFFFFF0 to
    // 0x10 it gives 32.
    uint64_t spent = (uint32_t)(tickGet() - start);
    if (spent >= limit) {
      trace(XSPY_EVENT, "UPLD: no line within %d seconds: connection closed", UPLD_LINE_TIMEOUT_S);
      close_client();
      return 0;
    }
    // What is left of the limit becomes the select time-out. With 1000 of 3000 ticks spent at 100
    // ticks a second, 20000 ms remain, that is 20 s and 0 us.
    uint64_t left_ms = (limit - spent) * 1000 / (uint64_t)sysClkRateGet();
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(g_client, &rd);
    timeval tv{(time_t)(left_ms / 1000), (suseconds_t)((left_ms % 1000) * 1000)};
    int s = vx::select(g_client + 1, &rd, nullptr, nullptr, &tv);
    if (s < 0) {
      vx::printf("error in read from fd\n");
      return 0;
    }
    if (s == 0) continue;  // the time-out is checked above
    char c;
    // Reading a single byte at a time leaves the start of the following line in the socket for the
    // next call.
    int r = vx::recv(g_client, &c, 1, 0);
    if (r < 0) {
      vx::printf("error in read from fd\n");
      return 0;
    }
    if (r == 0) return 0;  // the client went
    // A terminator counts only after a stored character. For "Model\r\n" the CR ends the line with
    // length 5, and the LF left over is skipped by the next call. Blank lines are therefore never
    // returned, and 0 can stand for a failure.
    if ((c == '\r' || c == '\n' || c == '\0') && n > 0) break;
    // Control characters and bytes from 0x80 up fail this test whether char is signed or not, and
    // are dropped without ending the line.
    if (c >= 0x20 && c <= 0x7E && n < UPLD_LINE_MAX) buf[n++] = c;  // beyond 127: dropped
  }
  if (secret) trace(XSPY_EVENT, "UPLD: Received String[%02d] = '(not shown)'", n);
  else trace(XSPY_EVENT, "UPLD: Received String[%02d] = '%s'", n, buf);
  return n;
}

bool starts_with(const char* line, const char* command) {
  // A case-sensitive prefix test, so text after the command word is accepted.
  return std::strncmp(line, command, std::strlen(command)) == 0;
}

// Equal texts, compared over the whole buffer whatever the contents.
bool same_secret(const char* a, const char* b) {
  // Zero padding gives both copies the same fixed size, so sodium_memcmp runs over the same number
  // of bytes for short and long texts.
  unsigned char pa[kLineBuffer + 1] = {0}, pb[kLineBuffer + 1] = {0};
  size_t la = std::strlen(a), lb = std::strlen(b);
  std::memcpy(pa, a, la < kLineBuffer ? la : kLineBuffer);
  std::memcpy(pb, b, lb < kLineBuffer ? lb : kLineBuffer);
  bool same_bytes = sodium_memcmp(pa, pb, sizeof pa) == 0;
  sodium_memzero(pa, sizeof pa);
  sodium_memzero(pb, sizeof pb);
  // The lengths must agree as well, because only the first 128 characters were copied; a longer
  // setting cannot match a line cut to that size. The single & combines the results without a
  // branch.
  return same_bytes & (la == lb);
}

std::string setting(const char* key, const char* fallback) {
  // Only a missing key yields the fallback; a key stored with empty text yields that empty text.
  const char* v = sys_getenv(key);
  return v ? v : fallback;
}

int UPLD_idle() {
  state_trace("UPLD_idle");
  // The old listener is closed before upldSocketInit binds again, since it would still occupy the
  // port.
  if (g_listen >= 0) {
    vx::close(g_listen);
    g_listen = -1;
  }
  close_client();
  if (!upldSocketInit()) return UPLD_ST_IDLE;  // not reached: the task was replaced
  return UPLD_ST_WAIT_CONNECT;
}

int UPLD_waitConnect() {
  state_trace("UPLD_waitConnect");
  // Dialogue steps that give up early leave the client's socket open and rely on this call to end
  // the connection before the next accept.
  close_client();
  sockaddr_in peer{};
  socklen_t l = sizeof peer;
  int c = vx::accept(g_listen, reinterpret_cast<sockaddr*>(&peer), &l);
  if (c < 0) {
    trace(XSPY_EVENT, "UPLD: accept failed");
    // A failed accept goes to the idle state, which replaces the listening socket instead of
    // retrying on it.
    return UPLD_ST_IDLE;
  }
  g_client = c;
  g_peer = ntohl(peer.sin_addr.s_addr);
  return UPLD_ST_CHECK_LOGIN;
}

int UPLD_checkLogin() {
  state_trace("UPLD_checkLogin");
  char user[kLineBuffer], pass[kLineBuffer];
  // Both settings are read anew for each connection, so a changed login applies from the next
  // client on.
  std::string want_user = setting(UPLD_USER_SETTING, UPLD_DEFAULT_USER);
  std::string want_pass = setting(UPLD_PASS_SETTING, UPLD_DEFAULT_PASS);
  for (int round = 1; round <= UPLD_LOGIN_ROUNDS; ++round) {
    if (!reply("\n\rUser:") || !get_line(user, false)) return UPLD_ST_WAIT_CONNECT;
    if (!reply("\n\rPassword:") || !get_line(pass, true)) return UPLD_ST_WAIT_CONNECT;
    // while its sender is held back a login is refused unseen and uncounted
    bool held = g_login_hold.held(g_peer);
    // The single & evaluates both comparisons even when the user name is wrong, so the time taken
    // does not show which part failed.
    bool ok = same_secret(user, want_user.c_str()) & same_secret(pass, want_pass.c_str());
    sodium_memzero(pass, sizeof pass);
    if (held) {
      trace(XSPY_EVENT, "UPLD: login held back after failed logins");
      ok = false;
    } else if (ok) {
      g_login_hold.succeeded(g_peer);
    } else {
      g_login_hold.failed(g_peer);
    }
    if (ok) return reply("230 Logged in.\n\r") ? UPLD_ST_REQ_MODEL : UPLD_ST_WAIT_CONNECT;
    // Rounds 1 and 2 answer a wrong login with 420 and ask again; the third falls out of the loop
    // to the final 530.
    if (round < UPLD_LOGIN_ROUNDS) {
      if (!reply("420 Login incorrect.\n\r")) return UPLD_ST_WAIT_CONNECT;
    }
  }
  reply("530 Login failed.\n\r");
  return UPLD_ST_WAIT_CONNECT;
}

int UPLD_reqModel() {
  state_trace("UPLD_reqModel");
  char line[kLineBuffer];
  if (!get_line(line, false) || !starts_with(line, "Model")) return UPLD_ST_WAIT_CONNECT;
  return reply("215 DRN4870W \n\r") ? UPLD_ST_REQ_PGMVER : UPLD_ST_WAIT_CONNECT;
}

int UPLD_reqPgmver() {
  state_trace("UPLD_reqPgmver");
  char line[kLineBuffer];
  if (!get_line(line, false) || !starts_with(line, "PgmVer")) return UPLD_ST_WAIT_CONNECT;
  std::string index = setting("IMAGE_INDEX", "");
  // Exactly "1" selects the IMAGE1 keys; other text, or a missing key, selects IMAGE2.
  bool one = index == "1";
  int version = std::atoi(setting(one ? "IMAGE1_VER" : "IMAGE2_VER", "").c_str());
  std::string date = setting(one ? "IMAGE1_DATE" : "IMAGE2_DATE", "");
  char text[96];
  // The version is stored as one number: 312 is sent as V03.12, and a missing key as V00.00. The
  // date is cut at 40 characters so that the reply fits its buffer.
  std::snprintf(text, sizeof text, "211 V%02d.%02d [%.40s] \n\r", version / 100, version % 100, date.c_str());
  return reply(text) ? UPLD_ST_UPGRADING : UPLD_ST_WAIT_CONNECT;
}

int UPLD_upgrading() {
  state_trace("UPLD_upgrading");
  char line[kLineBuffer];
  if (!get_line(line, false)) return UPLD_ST_WAIT_CONNECT;
  // The client may send the image's signature first, as "PgmSig <base64>"
  // (a signature in hex does not fit a line); without it the signature is
  // fetched beside the image.
  uint8_t sig[UPGRADE_SIGNATURE_LEN];
  bool have_sig = false;
  if (starts_with(line, "PgmSig")) {
    const char* b64 = line + std::strlen("PgmSig");
    while (*b64 == ' ') ++b64;
    size_t got = 0;
    // Spaces inside the text are ignored. With no end pointer given, libsodium rejects input it
    // cannot parse to the end, and the decoded length must match the signature length exactly.
    if (sodium_base642bin(sig, sizeof sig, b64, std::strlen(b64), " ", &got, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        got != sizeof sig) {
      reply("501 Bad signature.\n\r");
      return UPLD_ST_WAIT_CONNECT;
    }
    have_sig = true;
    // The next command overwrites the line buffer that b64 points into, so the signature has to be
    // decoded before this read.
    if (!reply("200 Command Okay.\n\r") || !get_line(line, false)) return UPLD_ST_WAIT_CONNECT;
  }
  if (!starts_with(line, "PgmTran")) return UPLD_ST_WAIT_CONNECT;
  std::vector<std::string> w;
  {
    const char* p = line + std::strlen("PgmTran");
    while (*p) {
      while (*p == ' ') ++p;
      const char* s = p;
      while (*p && *p != ' ') ++p;
      if (p > s) w.emplace_back(s, p);
    }
  }
  size_t i = 0;
  std::string mode, server, direction, source, dest;
  // Looks for the mark anywhere in the word, not for an equal word.
  auto has = [](const std::string& s, const char* t) { return s.find(t) != std::string::npos; };
  // The words are taken in order, and mode and direction may be left out: a word without their
  // mark is left for the next field. "-i host get a.gz b.gz" fills all five, while "host a.gz"
  // gives only server and source.
  if (i < w.size() && (has(w[i], "-i") || has(w[i], "-a"))) mode = w[i++];
  if (i < w.size()) server = w[i++];
  if (i < w.size() && (has(w[i], "get") || has(w[i], "put"))) direction = w[i++];
  if (i < w.size()) source = w[i++];
  if (i < w.size()) dest = w[i++];
  trace(XSPY_EVENT, "UPLD: Upgrade Parameters");
  trace(XSPY_EVENT, "UPLD: --------------------------------");
  trace(XSPY_EVENT, "UPLD: TRANSFER MODE : %s", has(mode, "-a") ? "ascii" : "binary");
  trace(XSPY_EVENT, "UPLD: SERVER ADDRESS: %s", server.c_str());
  trace(XSPY_EVENT, "UPLD: DIRECTION     : %s", has(direction, "put") ? "put" : "get");
  trace(XSPY_EVENT, "UPLD: SOURCE FILE   : %s", source.c_str());
  trace(XSPY_EVENT, "UPLD: DEST FILE     : %s", dest.c_str());
  trace(XSPY_EVENT, "UPLD: --------------------------------");
  if (!reply("125 Transfer Starting\n\r")) return UPLD_ST_WAIT_CONNECT;
  if (upgrade_param.running) return UPLD_ST_PGM_RESET;  // another upgrade holds the mark
  // The running mark covers just the fetch and is cleared below whether it succeeded or not.
  upgrade_set_running(1);
  // A request for the first name, in upper or lower case, fetches the second instead; the trace
  // above still shows the name as requested.
  if (strcasecmp(source.c_str(), "DRN4830X.gz") == 0) source = "DRN4870W.gz";
  // An empty server or source counts as a failed transfer without a fetch being tried.
  int ok = !server.empty() && !source.empty() &&
           upgrade_by_tftp_signed(UPGRADE_TYPE_IMAGE, server.c_str(), source.c_str(), 0, 1, have_sig ? sig : nullptr);
  upgrade_set_running(0);
  // Success and failure both lead to the reset step, so the client decides from the reply whether
  // to send PgmReset.
  if (!reply(ok ? "250 Transfer Completed\n\r" : "500 Transfer Fail\n\r")) return UPLD_ST_WAIT_CONNECT;
  return UPLD_ST_PGM_RESET;
}

int UPLD_pgmReset() {
  state_trace("UPLD_pgmReset");
  char line[kLineBuffer];
  if (!get_line(line, false) || !starts_with(line, "PgmReset")) return UPLD_ST_WAIT_CONNECT;
  // The acknowledgement goes out before the restart is requested, while the connection is still
  // up.
  if (!reply("200 Command Okay.\n\r")) return UPLD_ST_WAIT_CONNECT;
  upgrade_restart("[UPLD_pgmReset]Auto Uploader");
  return UPLD_ST_CONNECTION_CLOSE;
}

int UPLD_connectionClose() {
  state_trace("UPLD_connectionClose");
  char line[kLineBuffer];
  if (!get_line(line, false) || !starts_with(line, "Quit")) return UPLD_ST_WAIT_CONNECT;
  reply("221 Logged Out.\n\r");
  close_client();
  return UPLD_ST_WAIT_CONNECT;
}

// Adapts restart_upld to the ten-argument entry that taskSpawn calls.
void restart_upld_entry(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                        intptr_t, intptr_t) {
  restart_upld();
}

using StateFn = int (*)();
// Indexed by UpldState, so the order here must follow the enum's values; a new state needs its
// place in both.
const StateFn kStates[] = {UPLD_idle,     UPLD_waitConnect, UPLD_checkLogin, UPLD_reqModel,
                           UPLD_reqPgmver, UPLD_upgrading,   UPLD_pgmReset,   UPLD_connectionClose};

}  // namespace

int upld_serve_client(int fd) {
  close_client();
  g_client = fd;
  sockaddr_in peer{};
  socklen_t l = sizeof peer;
  g_peer = vx::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &l) == 0 ? ntohl(peer.sin_addr.s_addr) : 0;
  int st = UPLD_ST_CHECK_LOGIN;
  // Ends as soon as a step returns the idle or wait-connect state. Those two are not run here, so
  // no listening socket is needed.
  while (st >= UPLD_ST_CHECK_LOGIN && st <= UPLD_ST_CONNECTION_CLOSE) {
    g_state = st;
    st = kStates[st]();
  }
  // Closes the connection after an early end; after a normal Quit it is already closed and this
  // does nothing.
  close_client();
  g_state = UPLD_ST_WAIT_CONNECT;
  return st;
}

int get_current_upld_status() { return g_state; }

uint32_t upld_login_failures(uint32_t ip) { return g_login_hold.failures(ip); }
void upld_login_hold_reset() { g_login_hold.reset(); }

void UPLD_upgrading_status(int value) {
  char text[40];
  // Only the low byte is shown, so 356 is reported as 100%.
  std::snprintf(text, sizeof text, "110 Progress: %d%%\n\r", value & 0xFF);
  reply(text);
}

int getString_from_client(char* buffer) { return get_line(buffer, false); }

int openTcpRecvSocket() {
  int fd = vx::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    trace(XSPY_EVENT, "UPLD: socket (openTcpRecvSocket) FAILED");
    return -1;
  }
  int one = 1;
  // Lets the port be bound again while connections of an earlier listener are still in TIME_WAIT.
  vx::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(UPLD_PORT);
  if (vx::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    trace(XSPY_EVENT, "UPLD: bind (openTcpRecvSocket) Error: %d", errnoGet());
    vx::close(fd);
    return -1;
  }
  if (vx::listen(fd, 1) != 0) {
    trace(XSPY_EVENT, "UPLD: listen (openTcpRecvSocket) Error: %d", errnoGet());
    vx::close(fd);
    return -1;
  }
  return fd;
}

int upldSocketInit() {
  g_listen = openTcpRecvSocket();
  if (g_listen >= 0) return 1;
  trace(XSPY_EVENT, "UPLD: SOCKET ERROR - REINIT TASK");
  // The helper task must be spawned first, because deleting the calling task ends execution here.
  // The helper then creates the service task anew.
  restart_upld_task();
  taskDelete(taskIdSelf());
  return 0;
}

void restart_upld_task() {
  if (taskSpawn("restart_upld", 1, 0, 8000, restart_upld_entry) == ERROR)
    vx::printf("[TASKMSG]UPLD: Can not create restart_upld task.\n");
}

void restart_upld() {
  // Five seconds pass before each new attempt, so a port that stays unavailable does not cause a
  // tight loop of task restarts.
  taskDelay(5 * sysClkRateGet());
  autoUpload_init(0);
}

void UPLD_task(intptr_t) {
  // a socket of an earlier run of the task (before a restart of it) is
  // closed by the idle state
  g_state = UPLD_ST_IDLE;
  for (;;) {
    int next = kStates[g_state]();
    if (next == UPLD_ST_IDLE) trace(XSPY_EVENT, "UPLD: Going Idle");
    // A value outside the table is turned into the idle state before it can be used as an index.
    g_state = next >= 0 && next <= UPLD_ST_CONNECTION_CLOSE ? next : UPLD_ST_IDLE;
  }
}

int autoUpload_init(int trace_level) {
  // A restart finds the key registered the first time and keeps it; trace_level matters only when
  // the key is added.
  g_key = XspyFind("UPLD");
  if (g_key < 0) g_key = gg_spy_table_add_entry("UPLD", trace_level);
  if (XtCreate("UPLT", 25, 16384, UPLD_task, 0) == 0) {
    trace(XSPY_EVENT, "UPLD: Error creating UPLD Task");
    return 0;
  }
  vx::printf("[BOOTMSG] UPLD: AutoUploaer Enabled and Initialized\n");
  return 1;
}
