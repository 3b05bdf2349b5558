// The simulated target's DNS resolver (see vx_resolv.h): one query at a time
// over UDP to each configured name server in turn, every reply read within
// its received length.
#include "vx_resolv.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "vx_random.h"
#include "vxworks.h"

namespace {

// Turns a host name or an IPv4 address into a hostent by querying DNS servers. The two lookup
// calls at the end go through resolve, which picks the names to try and has ask send each query
// and wait; parse_reply fills an Answer, and build_entry lays that out in the caller's buffer.
// Settings are shared under g_mx, and resolve copies them first, so the lock is not held while
// waiting on the network. Name servers have to be set through resolvInit or resolvParamsSet before
// a lookup can succeed.
std::mutex g_mx;
vx::RESOLV_PARAMS_S g_params{};
vx::ResolvDebugRtn g_debug = nullptr;
// Port and timeout are atomics outside the mutex; ask loads them on each attempt, so a change also
// reaches a lookup already under way.
std::atomic<int> g_port{53};
std::atomic<int> g_timeout_ms{1000};

constexpr uint16_t kTypeA = 1, kTypePtr = 12, kClassIn = 1;

bool dotted(const char* s) {
  in_addr a{};
  return s && ::inet_pton(AF_INET, s, &a) == 1;
}

// The query for a name: false for a name no query can carry.
bool build_query(const std::string& name, uint16_t id, uint16_t type, std::vector<uint8_t>* q) {
  // The twelve header bytes: the id, flags with only recursion desired set, a question count of
  // one and three zero counts.
  q->assign({uint8_t(id >> 8), uint8_t(id), 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0});
  size_t start = 0;
  if (name.empty() || name.size() > 253) return false;
  while (start < name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string::npos) dot = name.size();
    size_t len = dot - start;
    // An empty label would read as the end of the name, so "a..b" is refused. A single trailing
    // dot passes, because start then lies beyond the end and the loop stops. 63 is the largest
    // length that leaves the top two bits clear, which mark a pointer.
    if (len == 0 || len > 63) return false;
    q->push_back(uint8_t(len));
    q->insert(q->end(), name.begin() + long(start), name.begin() + long(dot));
    start = dot + 1;
  }
  q->push_back(0);
  q->insert(q->end(), {uint8_t(type >> 8), uint8_t(type), 0, kClassIn});
  return true;
}

// Reads a (possibly compressed) name at *pos; false when it runs past the
// message or loops.
bool read_name(const uint8_t* m, size_t n, size_t* pos, std::string* out) {
  size_t p = *pos;
  bool jumped = false;
  out->clear();
  // The hop limit counts labels and pointers together, which ends a chain of pointers that leads
  // back to itself.
  for (int hops = 0; hops < 64; ++hops) {
    if (p >= n) return false;
    uint8_t len = m[p];
    if (len == 0) {
      if (!jumped) *pos = p + 1;
      return true;
    }
    if ((len & 0xC0) == 0xC0) {
      if (p + 1 >= n) return false;
      // The caller resumes right after the first pointer, wherever the name continues, so *pos is
      // set only before the first jump.
      if (!jumped) *pos = p + 2;
      // The low 14 bits are an offset from the start of the message: C0 0C points to byte 12, just
      // after the header.
      p = size_t((len & 0x3F) << 8 | m[p + 1]);
      jumped = true;
      continue;
    }
    // Top bits 01 and 10 are neither a plain label nor a pointer and are refused.
    if (len & 0xC0 || p + 1 + len > n) return false;
    if (!out->empty()) *out += '.';
    out->append(reinterpret_cast<const char*>(m + p + 1), len);
    if (out->size() > 253) return false;
    p += 1 + len;
  }
  return false;
}

struct Answer {
  std::string name;                 // the canonical name (A) or the PTR's target
  std::vector<uint32_t> addresses;  // network order
};

// Parses a reply to query `id`: true when it answers with records of the type.
bool parse_reply(const uint8_t* m, size_t n, uint16_t id, uint16_t type, Answer* a) {
  // Requires a full header, the matching id, the response bit and a zero response code; an error
  // such as "no such name" therefore counts as no answer.
  if (n < 12 || (uint16_t(m[0] << 8 | m[1])) != id || !(m[2] & 0x80) || (m[3] & 0x0F) != 0) return false;
  unsigned qd = unsigned(m[4] << 8 | m[5]), an = unsigned(m[6] << 8 | m[7]);
  size_t pos = 12;
  std::string name;
  // Questions are read only to find where the answers start; the four extra bytes are type and
  // class.
  for (unsigned i = 0; i < qd; ++i) {
    if (!read_name(m, n, &pos, &name) || pos + 4 > n) return false;
    pos += 4;
  }
  for (unsigned i = 0; i < an; ++i) {
    if (!read_name(m, n, &pos, &name) || pos + 10 > n) return false;
    uint16_t t = uint16_t(m[pos] << 8 | m[pos + 1]), c = uint16_t(m[pos + 2] << 8 | m[pos + 3]);
    size_t rdlen = size_t(m[pos + 8] << 8 | m[pos + 9]);
    // The ten bytes just passed are type, class, a four-byte TTL that goes unused, and the data
    // length.
    pos += 10;
    if (pos + rdlen > n) return false;
    if (c == kClassIn && t == type && type == kTypeA && rdlen == 4) {
      // Records of other types are stepped over, so with www as an alias of web, the name comes
      // from the owner of the first address record: web.
      if (a->name.empty()) a->name = name;
      uint32_t v;
      std::memcpy(&v, m + pos, 4);  // already network order
      a->addresses.push_back(v);
    } else if (c == kClassIn && t == type && type == kTypePtr && a->name.empty()) {
      // Reads through a copy of pos, since the step to the next record must follow rdlen. After a
      // compressed name p sits behind the first pointer, so the bound check holds for that form
      // too.
      size_t p = pos;
      std::string target;
      if (!read_name(m, n, &p, &target) || p > pos + rdlen) return false;
      a->name = target;
    }
    pos += rdlen;
  }
  return type == kTypeA ? !a->addresses.empty() : !a->name.empty();
}

// Asks one server; true with the answer.
bool ask(const char* server, const std::vector<uint8_t>& q, uint16_t id, uint16_t type, Answer* a) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(g_port.load()));
  if (::inet_pton(AF_INET, server, &to.sin_addr) != 1) return false;
  // The destination is checked in host byte order before a socket exists, so a refused server is
  // sent nothing.
  if (!sim::net_destination_allowed(ntohl(to.sin_addr.s_addr))) {
    std::fprintf(stderr, "[net] refused: name server %s is outside the loopback network of this host\n", server);
    return false;
  }
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = false;
  // Connecting the UDP socket limits what it receives to this server's address and port, and lets
  // a refused port show up as a recv error instead of a full timeout.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
      ::send(fd, q.data(), q.size(), MSG_NOSIGNAL) == ssize_t(q.size())) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_timeout_ms.load());
    for (;;) {
      // The remaining time is worked out anew on each pass, so datagrams with a different id are
      // dropped without extending the deadline.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, int(left.count())) <= 0) break;
      uint8_t reply[1500];
      ssize_t r = ::recv(fd, reply, sizeof reply, 0);
      if (r < 0) break;  // refused: nobody on that port
      Answer got;
      if (r >= 12 && uint16_t(reply[0] << 8 | reply[1]) == id) {
        // the reply to this query: it answers or it does not
        ok = parse_reply(reply, size_t(r), id, type, &got);
        if (ok) *a = got;
        break;
      }
    }
  }
  ::close(fd);
  return ok;
}

bool resolve(const std::string& name, uint16_t type, Answer* a) {
  vx::RESOLV_PARAMS_S p;
  vx::ResolvDebugRtn debug;
  {
    std::lock_guard<std::mutex> lk(g_mx);
    p = g_params;
    debug = g_debug;
  }
  std::vector<std::string> names;
  // A name without a dot is tried inside the default domain first, then as given: "host" with
  // domain "example.com" asks for host.example.com, then host. Reverse lookups skip this.
  if (type == kTypeA && name.find('.') == std::string::npos && p.domainName[0])
    names.push_back(name + "." + p.domainName);
  names.push_back(name);
  for (const auto& n : names) {
    uint16_t id = 0;
    vx::random_bytes(&id, sizeof id);
    std::vector<uint8_t> q;
    // A name that cannot be encoded is passed over, so the bare name still gets its turn when the
    // one with the domain is too long.
    if (!build_query(n, id, type, &q)) continue;
    for (int s = 0; s < vx::RESOLV_MAXNS; ++s) {
      if (!p.nameServersAddr[s][0]) continue;
      // The count is of retries after the first attempt, so 1 means up to two queries per server.
      // The debug routine runs before each.
      for (unsigned t = 0; t <= p.queryRetries; ++t) {
        if (debug) debug(n.c_str());
        if (ask(p.nameServersAddr[s], q, id, type, a)) return true;
      }
    }
  }
  return false;
}

// Lays the entry out in the caller's buffer: the hostent, the lists, then
// the addresses and the name. Null when it does not fit.
hostent* build_entry(const Answer& a, char* buf, int bufLen) {
  if (!buf || bufLen <= 0) return nullptr;
  size_t naddr = a.addresses.size();
  // Counts one alias terminator, the address pointers with their terminator, four bytes per
  // address, and the name with its zero. The final alignof term pays for moving the start up to an
  // aligned address.
  size_t need = sizeof(hostent) + sizeof(char*) * (1 + naddr + 1) + 4 * naddr + a.name.size() + 1 + alignof(hostent);
  if (need > size_t(bufLen)) return nullptr;
  uintptr_t base = reinterpret_cast<uintptr_t>(buf);
  // Rounds up to the alignment: with 8, 0x1003 becomes 0x1008. The result may thus start after
  // buf, so callers must use the returned pointer.
  uintptr_t aligned = (base + alignof(hostent) - 1) & ~(uintptr_t)(alignof(hostent) - 1);
  auto* h = reinterpret_cast<hostent*>(aligned);
  auto** aliases = reinterpret_cast<char**>(h + 1);
  char** addr_list = aliases + 1;
  // Pointers come first while the position is still aligned; the address bytes and name follow, as
  // they need no alignment. Everything the entry points to lies in buf and lives as long as it
  // does.
  char* addrs = reinterpret_cast<char*>(addr_list + naddr + 1);
  char* name = addrs + 4 * naddr;
  aliases[0] = nullptr;
  for (size_t i = 0; i < naddr; ++i) {
    std::memcpy(addrs + 4 * i, &a.addresses[i], 4);
    addr_list[i] = addrs + 4 * i;
  }
  addr_list[naddr] = nullptr;
  std::memcpy(name, a.name.c_str(), a.name.size() + 1);
  h->h_name = name;
  h->h_aliases = aliases;
  h->h_addrtype = AF_INET;
  h->h_length = 4;
  h->h_addr_list = addr_list;
  return h;
}

}  // namespace

namespace sim {
void resolv_set_port(int port) { g_port = port; }
void resolv_set_timeout_ms(int ms) { g_timeout_ms = ms; }
}  // namespace sim

namespace vx {

int resolvInit(const char* nameServer, const char* defaultDomainName, ResolvDebugRtn debugRtn) {
  // Both arguments are checked before anything is stored, so an error keeps the earlier settings.
  // A null or empty server is accepted and leaves all server slots empty.
  if (nameServer && *nameServer && !dotted(nameServer)) return ERROR;
  if (defaultDomainName && std::strlen(defaultDomainName) > RESOLV_MAXDNAME) return ERROR;
  std::lock_guard<std::mutex> lk(g_mx);
  g_params = RESOLV_PARAMS_S{};
  g_params.queryRetries = 1;
  if (nameServer) std::snprintf(g_params.nameServersAddr[0], RESOLV_ADDR_LEN, "%s", nameServer);
  if (defaultDomainName) std::snprintf(g_params.domainName, sizeof g_params.domainName, "%s", defaultDomainName);
  g_debug = debugRtn;
  return OK;
}

int resolvParamsGet(RESOLV_PARAMS_S* params) {
  if (!params) return ERROR;
  std::lock_guard<std::mutex> lk(g_mx);
  *params = g_params;
  return OK;
}

int resolvParamsSet(const RESOLV_PARAMS_S* params) {
  // Each array must hold a terminating zero before it is treated as a string; this has to precede
  // dotted, which reads up to that zero. Empty server slots are allowed, and resolve skips them.
  if (!params || !std::memchr(params->domainName, 0, sizeof params->domainName)) return ERROR;
  for (const auto& s : params->nameServersAddr)
    if (!std::memchr(s, 0, RESOLV_ADDR_LEN) || (s[0] && !dotted(s))) return ERROR;
  std::lock_guard<std::mutex> lk(g_mx);
  g_params = *params;
  return OK;
}

hostent* resolvGetHostByName(const char* name, char* buf, int bufLen) {
  if (!name || !*name) return nullptr;
  Answer a;
  if (!resolve(name, kTypeA, &a)) return nullptr;
  return build_entry(a, buf, bufLen);
}

hostent* resolvGetHostByAddr(const char* pInetAddr, char* buf, int bufLen) {
  if (!pInetAddr) return nullptr;
  const auto* b = reinterpret_cast<const uint8_t*>(pInetAddr);
  char ptr[40];
  std::snprintf(ptr, sizeof ptr, "%u.%u.%u.%u.in-addr.arpa", b[3], b[2], b[1], b[0]);
  Answer a;
  if (!resolve(ptr, kTypePtr, &a)) return nullptr;
  uint32_t v;
  std::memcpy(&v, pInetAddr, 4);
  // A PTR answer yields only a name, so the address asked about is added to give the entry its one
  // address.
  a.addresses.push_back(v);
  return build_entry(a, buf, bufLen);
}

}  // namespace vx
