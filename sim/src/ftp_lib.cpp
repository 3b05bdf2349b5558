// The FTP client library's session calls on the simulated target (see
// vx_ftplib.h): a control connection read reply by reply and passive data
// connections, over the stack's sockets (so the loopback guard applies).
#include "vx_ftplib.h"

#include <arpa/inet.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vx_ftp.h"
#include "vx_net.h"
#include "vxworks.h"

namespace vx {
namespace {

int connect_to(uint32_t addr_net, int port) {
  int fd = vx::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return ERROR;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  a.sin_addr.s_addr = addr_net;
  if (vx::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    vx::close(fd);
    return ERROR;
  }
  return fd;
}

// One line of the control connection (at most `cap` - 1 bytes kept; the rest
// of a longer line is read and dropped). False when the connection ended.
bool read_line(int fd, char* line, size_t cap) {
  size_t n = 0;
  for (;;) {
    char c;
    int r = vx::recv(fd, &c, 1, 0);
    if (r <= 0) {
      line[n] = '\0';
      return false;
    }
    if (c == '\n') break;
    if (c != '\r' && n + 1 < cap) line[n++] = c;
  }
  line[n] = '\0';
  return true;
}

bool is_code(const char* l) {
  return l[0] >= '1' && l[0] <= '5' && l[1] >= '0' && l[1] <= '9' && l[2] >= '0' && l[2] <= '9';
}

// The last reply's text, for the passive-mode address.
thread_local char g_last_reply[256];

}  // namespace

int ftpReplyGet(int ctrlSock, int expecteof) {
  char line[256];
  if (!read_line(ctrlSock, line, sizeof line)) return expecteof && !line[0] ? FTP_COMPLETE : ERROR;
  if (!is_code(line)) return ERROR;
  std::snprintf(g_last_reply, sizeof g_last_reply, "%s", line);
  if (line[3] == '-') {
    // a multi-line reply ends at the line with the same code and a blank
    char code[4] = {line[0], line[1], line[2], 0};
    for (int lines = 0;; ++lines) {
      if (lines > 1000 || !read_line(ctrlSock, line, sizeof line)) return ERROR;
      if (std::strncmp(line, code, 3) == 0 && line[3] == ' ') break;
    }
  }
  return g_last_reply[0] - '0';
}

int ftpCommand(int ctrlSock, const char* fmt, ...) {
  char cmd[520];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(cmd, sizeof cmd - 2, fmt, ap);
  va_end(ap);
  if (n < 0 || n > 512 || std::strpbrk(cmd, "\r\n")) return ERROR;  // one command line only
  std::memcpy(cmd + n, "\r\n", 2);
  if (vx::send(ctrlSock, cmd, (size_t)n + 2, 0) != n + 2) return ERROR;
  return ftpReplyGet(ctrlSock, 0);
}

int ftpHookup(const char* host) {
  in_addr a{};
  if (!host || ::inet_pton(AF_INET, host, &a) != 1) {
    errnoSet(S_ftpLib_UNKNOWN_HOST);
    return ERROR;
  }
  int fd = connect_to(a.s_addr, sim::ftp_port());
  if (fd < 0) {
    errnoSet(S_ftpLib_CONNECT_FAILED);
    return ERROR;
  }
  if (ftpReplyGet(fd, 0) != FTP_COMPLETE) {
    vx::close(fd);
    errnoSet(S_ftpLib_CONNECT_FAILED);
    return ERROR;
  }
  return fd;
}

int ftpLogin(int ctrlSock, const char* user, const char* passwd, const char* account) {
  if (!user || !*user) user = "anonymous";
  int r = ftpCommand(ctrlSock, "USER %s", user);
  if (r == FTP_CONTINUE) r = ftpCommand(ctrlSock, "PASS %s", passwd ? passwd : "");
  if (r == FTP_CONTINUE && account && *account) r = ftpCommand(ctrlSock, "ACCT %s", account);
  if (r != FTP_COMPLETE) {
    errnoSet(S_ftpLib_LOGIN_REFUSED);
    return ERROR;
  }
  return OK;
}

int ftpDataConnInit(int ctrlSock) {
  if (ftpCommand(ctrlSock, "PASV") != FTP_COMPLETE) return ERROR;
  // "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)"
  const char* p = std::strchr(g_last_reply + 4, '(');
  unsigned v[6];
  if (!p || std::sscanf(p + 1, "%u,%u,%u,%u,%u,%u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) return ERROR;
  for (unsigned x : v)
    if (x > 255) return ERROR;
  // the data connection goes to the control connection's peer, whatever
  // address the reply names
  sockaddr_in peer{};
  socklen_t pl = sizeof peer;
  if (vx::getpeername(ctrlSock, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) return ERROR;
  return connect_to(peer.sin_addr.s_addr, (int)(v[4] << 8 | v[5]));
}

int ftpDataConnGet(int dataSock) { return dataSock; }

int ftpXfer(const char* host, const char* user, const char* passwd, const char* acct, const char* cmd,
            const char* dirname, const char* filename, int* pCtrlSock, int* pDataSock) {
  if (!cmd || !pCtrlSock) {
    errnoSet(S_ftpLib_INVALID_ARGUMENT);
    return ERROR;
  }
  int ctrl = ftpHookup(host);
  if (ctrl < 0) return ERROR;
  auto fail = [&](int err) {
    vx::close(ctrl);
    errnoSet(err);
    return ERROR;
  };
  if (ftpLogin(ctrl, user, passwd, acct) != OK) return fail(S_ftpLib_LOGIN_REFUSED);
  if (ftpCommand(ctrl, "TYPE I") != FTP_COMPLETE) return fail(S_ftpLib_TRANSFER_FAILED);
  if (dirname && *dirname && ftpCommand(ctrl, "CWD %s", dirname) != FTP_COMPLETE)
    return fail(S_ftpLib_TRANSFER_FAILED);
  if (!pDataSock) {
    if (ftpCommand(ctrl, cmd, filename ? filename : "") != FTP_COMPLETE) return fail(S_ftpLib_TRANSFER_FAILED);
    *pCtrlSock = ctrl;
    return OK;
  }
  int data = ftpDataConnInit(ctrl);
  if (data < 0) return fail(S_ftpLib_TRANSFER_FAILED);
  if (ftpCommand(ctrl, cmd, filename ? filename : "") != FTP_PRELIM) {
    vx::close(data);
    return fail(S_ftpLib_TRANSFER_FAILED);
  }
  *pCtrlSock = ctrl;
  *pDataSock = ftpDataConnGet(data);
  return OK;
}

}  // namespace vx
