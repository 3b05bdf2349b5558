// The remote log line to the log server (see syslog.h). Each line goes from
// a fresh socket with an ephemeral source port; nothing is received, and a
// socket failure drops the line after a console message.
#include "pform/application/main/syslog.h"

#include <cstdio>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/main_mcb.h"
#include "vx_io.h"
#include "vx_net.h"

char system_ip_addr[SYSLOG_ADDR_LEN];
char phone_ip_addr[SYSLOG_ADDR_LEN];
int send_tftp = 1;

namespace {
char g_builtin_server[SYSLOG_ADDR_LEN] = "127.0.0.1";

void copy_addr(char* out, const char* v) {
  std::memset(out, 0, SYSLOG_ADDR_LEN);
  if (v) std::strncpy(out, v, SYSLOG_ADDR_LEN - 1);
}

// The destination in network order, or 0 when the text is no usable address
// (an unset or broken key must not turn into a broadcast).
uint32_t destination(const char* text) {
  uint32_t a = vx::inet_addr(text);
  if (a == 0xFFFFFFFFu || a == 0) return 0;
  return a;
}
}  // namespace

int set_builtin_log_server(const char* address) {
  if (!address || destination(address) == 0 || std::strlen(address) >= SYSLOG_ADDR_LEN) return -1;
  copy_addr(g_builtin_server, address);
  return 0;
}

const char* get_builtin_log_server() { return g_builtin_server; }

void syslog_take_addresses() {
  copy_addr(system_ip_addr, sys_getenv("IPA_SVR"));
  copy_addr(phone_ip_addr, sys_getenv("IPA"));
}

int send_log_to_outside(const char* text) {
  if (!text) text = "";
  int fd = vx::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    vx::printf("send_log_to_outside : socket error\n");
    return 0;
  }
  uint32_t addr = destination(send_tftp == 1 ? system_ip_addr : g_builtin_server);
  int sent = 0;
  if (addr) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%s", platform_cm().phone_get_time());
    const char* ext = app_get_phone_id();
    char line[SYSLOG_LINE_MAX + 1];
    int n = std::snprintf(line, sizeof line, "[%s][%s][%s] %s", stamp, phone_ip_addr, ext ? ext : "", text);
    if (n > SYSLOG_LINE_MAX) n = SYSLOG_LINE_MAX;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(SYSLOG_REMOTE_PORT);
    to.sin_addr.s_addr = addr;
    if (n > 0 &&
        vx::sendto(fd, line, (size_t)n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == n)
      sent = 1;
  }
  vx::close(fd);
  return sent;
}

int sendSyslog(const char* text, const char* address) {
  int fd = vx::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    vx::printf("syslog : socket error\n");
    return 0;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(514);
  to.sin_addr.s_addr = vx::inet_addr(address ? address : "");
  size_t len = text ? std::strlen(text) : 0;
  (void)to;
  (void)len;  // the syslog datagram is prepared but not sent
  vx::close(fd);
  return 1;
}

void send_syslog(int /*level*/, const char* text) {
  if (!text) text = "";
  send_log_to_outside(text);
  char line[LOG_TEXT_MAX + 64];
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%s", platform_cm().phone_get_time());
  std::snprintf(line, sizeof line, "%04d %s %s", log_count, stamp, text);
  sendSyslog(line, system_ip_addr);
}
