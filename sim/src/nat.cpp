// The address translation module of the simulated target: it reads the two
// ports' interfaces from the configuration text and, on wired ports, keeps
// an nftables table "phone_nat" in the telephone's namespace: masquerade out
// of the global port, the FTP helper, and DNAT for the static forwards. The
// ruleset is written from validated numbers and interface names only.
#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sim/eth.h"
#include "sim/sim.h"
#include "vx_io.h"
#include "vx_nat.h"

#ifdef SIM_HAVE_NFTABLES
#include <nftables/libnftables.h>
#endif

namespace {

// Keeps the wanted translation in a few globals and rebuilds the whole nftables table from them
// after each change. natInit parses the configuration text and marks the module running; the FTP,
// port and static forward calls change the state and then run apply(), which deletes the old table
// and loads the text made by ruleset(). g_mx stays held from the state change to the end of the
// load, so the table matches the state. natInit comes first: until then apply() touches nothing,
// and natInit empties the list of forwards.
struct Forward {
  bool tcp;
  uint32_t local;  // network order
  int local_port;
  int global_port;
};

std::mutex g_mx;
bool g_running = false;
bool g_ftp = false;
bool g_port_on[2] = {true, true};
// Index 0 is the global side, matched by the forwards and the masquerade; index 1 is the local
// side, where the FTP helper listens.
std::string g_if[2];
std::vector<Forward> g_forwards;

const bool g_hooked = (sim::add_reset_hook([] { vx::natReset(); }), true);

// The names are written into the ruleset between quotes, so a quote, blank or line break in one
// would change the rules. Linux allows 15 characters and an ending zero.
bool plain_name(const std::string& s) {
  if (s.empty() || s.size() > 15) return false;
  for (char c : s)
    if (!std::isalnum((unsigned char)c) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

// "NAT IP Port Interface = <n>, <name>"
void read_text(const char* text) {
  g_if[0].clear();
  g_if[1].clear();
  const char* key = "NAT IP Port Interface = ";
  for (const char* p = std::strstr(text, key); p; p = std::strstr(p + 1, key)) {
    const char* q = p + std::strlen(key);
    // The digit becomes an index into g_if, so anything but 0 or 1 is skipped. A later line for
    // the same port replaces the earlier name.
    if ((*q != '0' && *q != '1') || q[1] != ',') continue;
    int port = *q - '0';
    q += 2;
    while (*q == ' ') ++q;
    std::string name;
    while (*q && *q != '\n' && *q != '\r' && *q != ' ') name += *q++;
    g_if[port] = name;
  }
  for (int port = 0; port < 2; ++port) {
    std::string on = "NAT IP Port Enable = " + std::to_string(port) + ", enabled";
    // A port without its "enabled" line counts as off, whatever g_port_on held before.
    g_port_on[port] = std::strstr(text, on.c_str()) != nullptr;
  }
}

std::string ruleset() {
  char ip[INET_ADDRSTRLEN];
  std::string r = "table ip phone_nat {\n";
  if (g_ftp) r += " ct helper ftp21 { type \"ftp\" protocol tcp; }\n";
  r += " chain pre { type nat hook prerouting priority -100; policy accept;\n";
  for (auto& f : g_forwards) {
    in_addr a{f.local};
    ::inet_ntop(AF_INET, &a, ip, sizeof ip);
    // A TCP forward from global port 8080 to local port 80 gives "tcp dport 8080 dnat to", the
    // local address and ":80".
    r += "  iifname \"" + g_if[0] + "\" " + (f.tcp ? "tcp" : "udp") + " dport " + std::to_string(f.global_port) +
         " dnat to " + ip + ":" + std::to_string(f.local_port) + "\n";
  }
  r += " }\n";
  r += " chain post { type nat hook postrouting priority 100; policy accept;\n";
  // Masquerading needs both ports on; switching either one off drops this rule and leaves the
  // forwards.
  if (g_port_on[0] && g_port_on[1]) r += "  oifname \"" + g_if[0] + "\" masquerade\n";
  r += " }\n";
  if (g_ftp) {
    r += " chain helpers { type filter hook prerouting priority 0; policy accept;\n";
    r += "  iifname \"" + g_if[1] + "\" tcp dport 21 ct helper set \"ftp21\"\n }\n";
  }
  r += "}\n";
  return r;
}

bool write_proc(const char* path, const char* value) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::write(fd, value, std::strlen(value)) == (ssize_t)std::strlen(value);
  ::close(fd);
  return ok;
}

// Puts the ruleset in place on wired ports; true when done (or nothing to do).
bool apply() {
  if (!sim::eth_is_wired() || !g_running) return true;
#ifdef SIM_HAVE_NFTABLES
  write_proc("/proc/sys/net/ipv4/ip_forward", "1");
  nft_ctx* ctx = nft_ctx_new(NFT_CTX_DEFAULT);
  if (!ctx) return false;
  nft_ctx_buffer_error(ctx);
  // Naming the table first creates it if it is absent, so the delete also works on the first load.
  // Without the delete, the new rules would be appended to the old chains.
  nft_run_cmd_from_buffer(ctx, "table ip phone_nat\ndelete table ip phone_nat\n");
  std::string r = ruleset();
  // The old table is already gone here, so a refused ruleset leaves none. That is why natFtpInit
  // loads again after dropping the helper.
  int rc = nft_run_cmd_from_buffer(ctx, r.c_str());
  if (rc != 0) vx::printf("[nat] ruleset refused: %s", nft_ctx_get_error_buffer(ctx));
  nft_ctx_free(ctx);
  return rc == 0;
#else
  vx::printf("[nat] built without libnftables: no translation on the wires\n");
  return false;
#endif
}

int add_forward(bool tcp, const char* local, int local_port, int global_port) {
  in_addr a{};
  if (!local || ::inet_pton(AF_INET, local, &a) != 1) return -1;
  if (local_port < 1 || local_port > 65535 || global_port < 1 || global_port > 65535) return -1;
  std::lock_guard<std::mutex> lk(g_mx);
  g_forwards.push_back(Forward{tcp, a.s_addr, local_port, global_port});
  return apply() ? 0 : -1;
}

}  // namespace

namespace vx {

int natInit(const char* text) {
  if (!text) return -1;
  std::lock_guard<std::mutex> lk(g_mx);
  read_text(text);
  if (!plain_name(g_if[0]) || !plain_name(g_if[1]) || !std::strstr(text, "NAT = enabled")) {
    vx::printf("[nat] configuration text without both ports\n");
    g_running = false;
    return -1;
  }
  g_forwards.clear();
  g_running = true;
  return apply() ? 0 : -1;
}

int natFtpInit(int port) {
  // The ruleset has port 21 written into it, so no other port can be served.
  if (port != 21) return -1;
  std::lock_guard<std::mutex> lk(g_mx);
  if (!g_running) return -1;
  g_ftp = true;
  if (apply()) return 0;
  g_ftp = false;  // the helper is not offered here: translation goes on without it
  apply();
  return -1;
}

int natStaticXlatEnable(int) { return 0; }

int natTcpStaticAdd(const char* local, int local_port, int global_port) {
  return add_forward(true, local, local_port, global_port);
}
int natUdpStaticAdd(const char* local, int local_port, int global_port) {
  return add_forward(false, local, local_port, global_port);
}

int natPortEnable(int port, int on) {
  if (port < 0 || port > 1) return -1;
  std::lock_guard<std::mutex> lk(g_mx);
  g_port_on[port] = on != 0;
  return apply() ? 0 : -1;
}

int natForwardCount() {
  std::lock_guard<std::mutex> lk(g_mx);
  return (int)g_forwards.size();
}

bool natIsRunning() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_running;
}

void natReset() {
  std::lock_guard<std::mutex> lk(g_mx);
#ifdef SIM_HAVE_NFTABLES
  // This must run before g_running is cleared, because the flag tells whether a table may be in
  // place.
  if (g_running && sim::eth_is_wired()) {
    if (nft_ctx* ctx = nft_ctx_new(NFT_CTX_DEFAULT)) {
      nft_ctx_buffer_error(ctx);
      nft_run_cmd_from_buffer(ctx, "table ip phone_nat\ndelete table ip phone_nat\n");
      nft_ctx_free(ctx);
    }
  }
#endif
  g_running = false;
  g_ftp = false;
  g_port_on[0] = g_port_on[1] = true;
  g_forwards.clear();
}

}  // namespace vx
