// The PPP framework of the simulated target: components, profiles of named
// parameters, stacks and their connections, the secrets table and the IPCP
// hooks. Each stack runs one PPP-over-Ethernet link (ppp_link.cpp) on the
// driver its profile names; the framework's task "tPfwJob" carries frames,
// timers (on the simulated clock) and the interface "ppp0" (a TUN device in
// the telephone's namespace, only when the ports are wired), and makes the
// callbacks and upcalls. No secret is ever printed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "net_iface.h"
#include "ppp_link.h"
#include "sim/eth.h"
#include "sim/sim.h"
#include "target/board.h"
#include "target/boot.h"
#include "vx_mux.h"
#include "vx_ppp.h"
#include "vx_resolv.h"

namespace {

using ppp::Bytes;

// One side of a parameter ("Local:" or "Remote:" values).
struct Side {
  std::string negotiation;
  std::string value;
  bool has_value = false;
  std::vector<std::string> alternates;
  std::string range;
};
// Keeps the raw texts beside the parsed sides: plain() reads the last text, pfwProfileValueGet
// returns all of them, and config_of reads the sides.
struct Param {
  std::string last;  // the last text set, as it was given
  std::string all;   // every text set, in order, one a line
  Side local, remote;
};

const char* const kComponents[] = {"PPP_FRAMING_LAYER", "PPP_ADAPTER_LAYER", "ASYNC_FRAMING", "SIO_ADAPTER",
                                   "MUX_ADAPTER", "PPP_CONTROL_LAYER", "PPP_LCP", "PPP_IPCP", "PPP_CHAP",
                                   "PPP_PAP", "PPP_NETWORK_LAYER", "VJC", "PPP_INTERFACE_LAYER", "PPP_VS_END",
                                   "PPP_O_ETHERNET"};
const char* const kParameters[] = {
    "lcp_echoRequestSendInterval", "lcp_maxUnAckedEchoRequests", "lcp_magicNumber", "lcp_fcsAlternatives",
    "lcp_authProtocol", "lcp_PFCompression", "lcp_ACFCompression", "lcp_ACCM", "lcp_MRU", "ipcp_vjcParams",
    "ipcp_ipAddr", "end_setDefaultRoute", "muxDevName", "muxDevUnit", "muxSvcType", "pppOE_connectionMode",
    "pppOE_svcName", "chap_localUserName", "pap_localUserName"};

}  // namespace

// Only the address of such an object matters: pfwSystemPartition hands it out as a handle.
struct sim_mem_part {
  int unused;
};

struct sim_pfw {
  std::string name;
  // In the order of pfwCreate's arguments: control queue, data queue, control tasks, data tasks.
  unsigned sizes[4];
  std::set<std::string> components;
  int pppoe_words[2] = {0, 0};
};

struct sim_pfw_profile {
  std::string name;
  sim_pfw* pfw;
  std::map<std::string, Param> params;
};

struct sim_pfw_stack;

namespace {

// Receives the reports of one stack's link. The link is driven with World::mx held, so these
// methods change the stack directly but leave calls into the firmware to defer(), which runs them
// after the lock is released.
struct StackEvents : ppp::LinkEvents {
  sim_pfw_stack* s;
  explicit StackEvents(sim_pfw_stack* st) : s(st) {}
  void send_frame(const Bytes& frame) override;
  void session_up(uint16_t session, const uint8_t* ac) override;
  void network_up(const Bytes& local, const Bytes& remote, uint16_t mtu) override;
  void network_down() override;
  void ip_in(const uint8_t* p, size_t n) override;
  void ended(int cause) override;
};

}  // namespace

struct sim_pfw_stack {
  int id;
  std::map<std::string, Param> params;  // the profile as it was when added
  PFW_STACK_OBJ_CALLBACKS callbacks{};
  void* user = nullptr;
  // The task sets added once the driver is found, while pfwStackDelete sets deleting at once,
  // before the task has done anything.
  bool added = false, deleting = false;
  PPP_CONNECTION_UPCALLS upcalls{};
  void* conn_user = nullptr;
  bool connection = false;  // pppConnectionOpen until the connection ends
  bool network = false;     // IPCP open
  bool was_open = false;    // IPCP opened at least once in this connection
  std::string device;
  int unit = 0;
  // Must stand before link: members are destroyed in reverse order, so the link goes while the
  // events object it points to still exists.
  StackEvents events{this};
  std::unique_ptr<ppp::Link> link;
  int cause = PPP_CLOSE_LINK_FAILURE;
  int tun = -1;
  std::string ifname;
};

namespace {

// All state of the framework. mx guards the objects and the deferred list; qmx guards only the job
// queue, so post() works with or without mx held. When both are needed, mx is taken first. The
// path is the same for most work: an API call checks and marks under mx, posts a job, the task
// runs it under mx, and the firmware's callbacks follow from the deferred list.
struct World {
  std::mutex mx;
  bool inited = false;
  sim_pfw* pfw = nullptr;
  std::vector<sim_pfw_profile*> profiles;
  std::vector<sim_pfw_stack*> stacks;
  int next_stack = 1;
  struct Secret {
    std::string identity, secret;
    int protocol;
  };
  std::map<std::pair<unsigned, unsigned>, Secret> secrets;
  std::set<std::pair<std::string, int>> bound;  // drivers the framework listens on
  uint64_t holdoff_until = 0;                   // no discovery before (after a failed session)
  // the task's work
  std::mutex qmx;
  std::deque<std::function<void()>> jobs;
  // An eventfd that ends the task's wait. It is made once and kept over a reset.
  int wake = -1;
  int task = 0;
  std::vector<std::function<void()>> deferred;  // firmware calls, made with the lock released
};

World& W() {
  // Never deleted, so a thread still running while the process exits does not find it destroyed.
  static World* w = new World;
  return *w;
}

std::mutex g_hook_mx;
PppIpcpAcceptedHook g_ip_hook = nullptr, g_dns_hook = nullptr;
PppOeSessionHook g_session_hook = nullptr;

// With a failure at 10 s, a connection opened at 11 s starts discovery at 13 s, and one opened at
// 20 s starts at once.
constexpr uint64_t kFailedSessionHoldoffNs = 3000000000ull;  // before rediscovery after a session that never opened

void close_tun(sim_pfw_stack* s) {
  if (s->tun >= 0) ::close(s->tun);
  s->tun = -1;
  s->ifname.clear();
}

// The caller holds mx. Handles the firmware still has are stale after this, and the live checks
// refuse them.
void free_all_locked(World& w) {
  for (auto* s : w.stacks) {
    close_tun(s);
    delete s;
  }
  w.stacks.clear();
  w.next_stack = 1;  // a restarted target numbers its stacks from 1 again
  for (auto* p : w.profiles) delete p;
  w.profiles.clear();
  delete w.pfw;
  w.pfw = nullptr;
  w.secrets.clear();
  w.bound.clear();
  w.holdoff_until = 0;
  w.deferred.clear();
  w.inited = false;
  // Zero makes the next pfwCreate spawn the task again.
  w.task = 0;
  std::lock_guard<std::mutex> q(w.qmx);
  // The queued jobs hold plain pointers to the stacks just freed, so they are dropped without
  // being run.
  w.jobs.clear();
}

const bool g_reset_hooked = (sim::add_reset_hook([] {
                               World& w = W();
                               std::lock_guard<std::mutex> lk(w.mx);
                               free_all_locked(w);
                               std::lock_guard<std::mutex> h(g_hook_mx);
                               g_ip_hook = g_dns_hook = nullptr;
                               g_session_hook = nullptr;
                             }),
                             true);

void post(std::function<void()> job) {
  World& w = W();
  {
    std::lock_guard<std::mutex> q(w.qmx);
    w.jobs.push_back(std::move(job));
  }
  // The job is queued before the wake-up, so the woken task finds it. The eventfd adds up its
  // writes, so a wake-up sent before the task waits is not lost.
  if (w.wake >= 0) {
    uint64_t one = 1;
    (void)!::write(w.wake, &one, sizeof one);
  }
}

// The caller holds mx. The calls run in the order they were added, when the task has finished its
// round and released the lock.
void defer(std::function<void()> fn) { W().deferred.push_back(std::move(fn)); }

// Compares pointers without following them, so a handle to a freed stack can be tested. Jobs and
// deferred calls use it first, since the stack may have gone while they were queued.
bool live_locked(sim_pfw_stack* s) {
  for (auto* x : W().stacks)
    if (x == s) return true;
  return false;
}

bool live_profile_locked(sim_pfw_profile* p) {
  for (auto* x : W().profiles)
    if (x == p) return true;
  return false;
}

// ---- parameter texts ----
void apply(Param& p, const std::string& text) {
  // The text is recorded before it is parsed, so one without a "Local:" or "Remote:" prefix still
  // counts as a plain value.
  p.last = text;
  p.all += text + "\n";
  Side* side = nullptr;
  std::string rest;
  if (text.rfind("Local:", 0) == 0) { side = &p.local; rest = text.substr(6); }
  else if (text.rfind("Remote:", 0) == 0) { side = &p.remote; rest = text.substr(7); }
  if (!side) return;
  // A bare "Local:" or "Remote:" clears the whole side, alternates and range included.
  if (rest.empty()) { *side = Side{}; return; }
  // A new range replaces the old one, while alternates collect. Neither touches the negotiation or
  // the value.
  if (rest.rfind("Range:", 0) == 0) { side->range = rest.substr(6); return; }
  if (rest.rfind("Alternate:", 0) == 0) { side->alternates.push_back(rest.substr(10)); return; }
  // The last colon divides the rest: "Local:x:1400" gives negotiation "x" and value "1400".
  // Without a colon it is all negotiation, and an older value is cleared.
  size_t colon = rest.rfind(':');
  if (colon == std::string::npos) {
    side->negotiation = rest;
    side->value.clear();
    side->has_value = false;
  } else {
    side->negotiation = rest.substr(0, colon);
    side->value = rest.substr(colon + 1);
    side->has_value = !side->value.empty();
  }
}

const Param* find(const std::map<std::string, Param>& m, const char* name) {
  auto it = m.find(name);
  return it == m.end() ? nullptr : &it->second;
}

std::string plain(const std::map<std::string, Param>& m, const char* name, const char* dflt = "") {
  const Param* p = find(m, name);
  return p ? p->last : dflt;
}

// The whole text must be a number: "20" gives 20, but "20x" and an empty text give the default. In
// base 16, "c223" and "0xc223" both give 49699.
long number(const std::string& text, long dflt, int base = 10) {
  if (text.empty()) return dflt;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, base);
  return end && *end == 0 ? v : dflt;
}

// The range "a,b,c" of a side: its first two numbers.
bool range_of(const Side& s, long* lo, long* hi) {
  if (s.range.empty()) return false;
  // Further fields are ignored: "500,1492,1400" gives 500 and 1492.
  return std::sscanf(s.range.c_str(), "%ld,%ld", lo, hi) == 2;
}

// The caller holds mx for as long as it uses the pointer, since setting or erasing an entry may
// end it.
const World::Secret* secret_for(World& w, int protocol, const std::string& identity) {
  for (auto& e : w.secrets)
    if (e.second.protocol == protocol && e.second.identity == identity) return &e.second;
  return nullptr;
}

// Turns the stack's parameter texts into the link's settings. It runs when a connection opens, so
// secrets set after pfwStackAdd still count, while changes to the profile do not.
ppp::LinkConfig config_of(World& w, sim_pfw_stack* s) {
  ppp::LinkConfig c;
  const auto& m = s->params;
  sim::eth_station_address(c.own_mac);
  c.service_name = plain(m, "pppOE_svcName");
  if (const Param* p = find(m, "lcp_MRU")) {
    if (p->local.has_value) c.mru = (uint16_t)number(p->local.value, 1492);
    long lo, hi;
    // Bounds that are reversed, not positive or too large for 16 bits are ignored as a pair, and
    // the link's own defaults stay.
    if (range_of(p->remote, &lo, &hi) && lo > 0 && hi >= lo && hi <= 0xFFFF) {
      c.mru_min = (uint16_t)lo;
      c.mru_max = (uint16_t)hi;
    }
  }
  // Ethernet carries 1500 bytes; 6 of PPPoE header and 2 of PPP protocol number leave 1492.
  if (c.mru > 1492) c.mru = 1492;  // PPPoE's largest (RFC 2516)
  if (const Param* p = find(m, "lcp_authProtocol")) {
    // A parameter that is present but has no remote value gives 0, not CHAP; the CHAP and PAP pair
    // below applies only when the profile never set it. Of several alternates the last one counts.
    c.auth_preferred = p->remote.has_value ? (uint16_t)number(p->remote.value, 0, 16) : 0;
    c.auth_alternate = p->remote.alternates.empty() ? 0 : (uint16_t)number(p->remote.alternates.back(), 0, 16);
  } else {
    c.auth_preferred = ppp::kProtoChap;
    c.auth_alternate = ppp::kProtoPap;
  }
  c.echo_interval_s = (uint32_t)number(plain(m, "lcp_echoRequestSendInterval"), 0);
  c.echo_max_unanswered = (int)number(plain(m, "lcp_maxUnAckedEchoRequests"), 3);
  if (const Param* p = find(m, "lcp_magicNumber")) {
    long lo, hi;
    if (range_of(p->remote, &lo, &hi) && lo > 0 && hi >= lo) {
      c.magic_min = (uint32_t)lo;
      c.magic_max = (uint32_t)hi;
    }
  }
  c.chap_name = plain(m, "chap_localUserName");
  c.pap_name = plain(m, "pap_localUserName");
  // The identity must equal the user name exactly and belong to the same protocol; otherwise the
  // secret keeps the default of LinkConfig.
  if (auto* e = secret_for(w, PPP_SECRET_PROTOCOL_CHAP_MD5, c.chap_name)) c.chap_secret = e->secret;
  if (auto* e = secret_for(w, PPP_SECRET_PROTOCOL_PAP, c.pap_name)) c.pap_secret = e->secret;
  std::random_device rd;
  c.seed = rd() ^ (uint32_t)s->id;
  return c;
}

// The driver's receive routine: frames of both PPPoE types, to the task.
void pppoe_rcv(void*, long, const uint8_t* frame, size_t length, uint32_t) {
  // The job runs after this routine has returned, so it needs its own copy of the driver's frame.
  // The shared pointer lets the job be copied without copying the bytes.
  auto copy = std::make_shared<Bytes>(frame, frame + length);
  post([copy] {
    World& w = W();
    uint64_t now = sim::now_ns();
    // The reports a link makes from here only post or defer the removal of stacks, so the list
    // does not change under this loop.
    for (auto* s : w.stacks)
      if (s->link) s->link->frame_in(copy->data(), copy->size(), now);
  });
}

void bind_locked(World& w, const std::string& device, int unit) {
  // A second binding for the same driver would deliver each frame twice, so stacks on one device
  // share the first.
  if (w.bound.count({device, unit})) return;
  void* a = muxBind(device.c_str(), unit, pppoe_rcv, nullptr, nullptr, ppp::kEtherDiscovery, nullptr);
  void* b = muxBind(device.c_str(), unit, pppoe_rcv, nullptr, nullptr, ppp::kEtherSession, nullptr);
  if (a || b) w.bound.insert({device, unit});
}

// Takes the address in host order. The result is not reported, and open_tun goes on with its other
// settings.
void set_addr(int ctl, const char* ifname, unsigned long req, uint32_t addr_host) {
  ifreq ifr{};
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", ifname);
  auto* sin = reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr);
  sin->sin_family = AF_INET;
  sin->sin_addr.s_addr = htonl(addr_host);
  (void)::ioctl(ctl, req, &ifr);
}

// The interface of an open link: a point-to-point TUN device with the two
// negotiated addresses, in the telephone's own namespace.
void open_tun(sim_pfw_stack* s, uint32_t local, uint32_t remote, uint16_t mtu) {
  if (!sim::eth_is_wired()) return;  // on loopback the host's own stack is never touched
  int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  ifreq ifr{};
  // IFF_NO_PI leaves out the extra header, so reads and writes carry bare IP packets, which is
  // what ip_out and ip_in pass on.
  ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
  // The doubled percent sign leaves "ppp%d" in the request. The kernel fills in the first free
  // number and writes the name back, and it is copied into ifname below.
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "ppp%%d");
  if (::ioctl(fd, TUNSETIFF, &ifr) != 0) {
    ::close(fd);
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // The descriptor is non-blocking by now. The task reads until nothing is left, and a blocking
  // read would stall it with mx held.
  s->tun = fd;
  s->ifname = ifr.ifr_name;
  char path[96];
  std::snprintf(path, sizeof path, "/proc/sys/net/ipv6/conf/%s/disable_ipv6", s->ifname.c_str());
  // Done before the interface comes up, so that the kernel does not send IPv6 packets of its own
  // into the link.
  int v6 = ::open(path, O_WRONLY | O_CLOEXEC);
  if (v6 >= 0) {
    (void)!::write(v6, "1", 1);
    ::close(v6);
  }
  int ctl = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (ctl < 0) return;
  const char* n = s->ifname.c_str();
  set_addr(ctl, n, SIOCSIFADDR, local);
  set_addr(ctl, n, SIOCSIFNETMASK, 0xFFFFFFFFu);
  set_addr(ctl, n, SIOCSIFDSTADDR, remote);
  ifreq f{};
  std::snprintf(f.ifr_name, sizeof f.ifr_name, "%s", n);
  f.ifr_mtu = mtu;
  (void)::ioctl(ctl, SIOCSIFMTU, &f);
  // The flags are read first so that the others are kept. The interface comes up last, when its
  // addresses and MTU are in place.
  if (::ioctl(ctl, SIOCGIFFLAGS, &f) == 0) {
    f.ifr_flags |= IFF_UP | IFF_POINTOPOINT | IFF_RUNNING;
    (void)::ioctl(ctl, SIOCSIFFLAGS, &f);
  }
  ::close(ctl);
}

uint32_t option_address(const Bytes& opts, uint8_t type) {
  size_t n = 0;
  const uint8_t* d = pppOptionFind(opts.data(), opts.size(), type, &n);
  // An address option carries exactly 4 bytes; a missing one or another length gives 0, which
  // callers treat as no address.
  return d && n == 4 ? ppp::get32(d) : 0;
}

void ended_locked(sim_pfw_stack* s);

// The task: jobs, the interfaces' packets and the links' timers.
void job_task(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  // Each round builds the poll list under mx, waits without it, then under mx again runs the jobs,
  // reads the interfaces and drives the timers. The calls into the firmware come last, with the
  // lock released.
  World& w = W();
  uint8_t buf[2048];
  for (;;) {
    std::vector<sim::PollFd> fds;
    std::vector<sim_pfw_stack*> tuns;
    uint64_t deadline = sim::kNever;
    {
      std::lock_guard<std::mutex> lk(w.mx);
      // The wake descriptor is always entry 0, so the interface of tuns[i] is entry i + 1.
      fds.push_back({w.wake, POLLIN, 0});
      for (auto* s : w.stacks) {
        if (s->tun >= 0) {
          fds.push_back({s->tun, POLLIN, 0});
          tuns.push_back(s);
        }
        // The wait ends at the earliest deadline of all links, or only on input when no link has
        // one.
        if (s->link && s->link->deadline() < deadline) deadline = s->link->deadline();
      }
    }
    // mx must be free here, or no other task could call the framework while this one waits.
    sim::poll_wait(fds.data(), (int)fds.size(), deadline);
    uint64_t v;
    // One read takes the whole count and the next fails, which ends the loop. Draining comes
    // before the jobs, so a job posted later wakes the next wait.
    while (::read(w.wake, &v, sizeof v) > 0) {}
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> lk(w.mx);
      for (;;) {
        std::function<void()> job;
        {
          // qmx is held only to take a job out, because a running job may call post() itself. What
          // it posts then runs in this same round.
          std::lock_guard<std::mutex> q(w.qmx);
          if (w.jobs.empty()) break;
          job = std::move(w.jobs.front());
          w.jobs.pop_front();
        }
        job();
      }
      for (size_t i = 0; i < tuns.size(); ++i) {
        sim_pfw_stack* s = tuns[i];
        // The stack may have been freed during the wait or lost its interface in a job just run.
        // The live test stands first, because the others read the stack.
        if (!live_locked(s) || s->tun < 0 || !(fds[i + 1].revents & POLLIN)) continue;
        // At most 64 packets are taken from an interface in a round, so a busy one cannot hold up
        // the timers. The rest stay readable and end the next wait at once.
        for (int k = 0; k < 64; ++k) {
          ssize_t r = ::read(s->tun, buf, sizeof buf);
          if (r <= 0) break;
          if (s->link) s->link->ip_out(buf, (size_t)r);
        }
      }
      uint64_t now = sim::now_ns();
      // The loop runs over a copy and checks each stack again, so it stays valid even if a report
      // changes the list.
      for (auto* s : std::vector<sim_pfw_stack*>(w.stacks))
        if (live_locked(s) && s->link) s->link->poll(now);
      // The calls are run after mx is released, since the firmware may call the framework from
      // them and the mutex cannot be taken twice by one thread.
      calls.swap(w.deferred);
    }
    for (auto& c : calls) c();
  }
}

void ensure_task_locked(World& w) {
  if (w.task) return;
  // The eventfd must exist before the task does, as the task waits on it in its first round.
  if (w.wake < 0) w.wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  w.task = taskSpawn("tPfwJob", 50, 0, 16384, job_task);
}

// ---- link reports, in the task with the lock held ----
void StackEvents::send_frame(const Bytes& frame) { board_eth_send_frame(frame.data(), frame.size()); }

void StackEvents::session_up(uint16_t session, const uint8_t* ac) {
  uint8_t mac[6];
  // The link's address bytes are copied, as the deferred call runs after this report has returned.
  std::memcpy(mac, ac, 6);
  defer([session, mac] {
    PppOeSessionHook h;
    {
      std::lock_guard<std::mutex> lk(g_hook_mx);
      // The hook is read under its lock and called without it, so it may set the hooks itself.
      h = g_session_hook;
    }
    if (h) h(session, mac);
  });
}

void StackEvents::network_up(const Bytes& local, const Bytes& remote, uint16_t mtu) {
  sim_pfw_stack* st = s;
  // Set at once, not in a deferred call, so that ended() sees it even if the link ends in the same
  // round. The four deferred calls keep their order: address hook, interface, DNS hook and
  // resolver, then pppOpened, which thus finds the rest done.
  s->was_open = true;
  defer([local, remote] {
    PppIpcpAcceptedHook h;
    {
      std::lock_guard<std::mutex> lk(g_hook_mx);
      h = g_ip_hook;
    }
    if (h) h(local.data(), local.size(), remote.data(), remote.size());
  });
  defer([st, local, remote, mtu] {
    World& w = W();
    std::lock_guard<std::mutex> lk(w.mx);
    // The lock was free since the report, so the stack may be gone or IPCP closed again; no
    // interface is made then.
    if (!live_locked(st) || !st->link || st->link->ipcp_state() != ppp::FsmState::Opened) return;
    st->network = true;
    // IPCP may open again in the same connection, and the new addresses then need a new device.
    close_tun(st);
    open_tun(st, option_address(local, ppp::kOptIpAddress), option_address(remote, ppp::kOptIpAddress), mtu);
    uint64_t one = 1;
    (void)!::write(w.wake, &one, sizeof one);  // the task's poll takes the new interface
  });
  defer([local, remote] {
    PppIpcpAcceptedHook h;
    {
      std::lock_guard<std::mutex> lk(g_hook_mx);
      h = g_dns_hook;
    }
    if (h) h(local.data(), local.size(), remote.data(), remote.size());
    uint32_t d1 = option_address(local, ppp::kOptDns1), d2 = option_address(local, ppp::kOptDns2);
    // With no server negotiated, the resolver keeps what it has.
    if (!d1 && !d2) return;
    // the framework's DNS interface: the servers go to the resolver
    vx::RESOLV_PARAMS_S r{};
    // The parameters are read first, so that only the two server entries change. If one server was
    // negotiated, the other entry is emptied.
    vx::resolvParamsGet(&r);
    uint32_t v[2] = {d1, d2};
    for (int i = 0; i < 2; ++i) {
      in_addr a{htonl(v[i])};
      if (v[i]) ::inet_ntop(AF_INET, &a, r.nameServersAddr[i], vx::RESOLV_ADDR_LEN);
      else r.nameServersAddr[i][0] = 0;
    }
    vx::resolvParamsSet(&r);
  });
  defer([st] {
    PPP_CONNECTION_UPCALL up = nullptr;
    void* user = nullptr;
    {
      World& w = W();
      std::lock_guard<std::mutex> lk(w.mx);
      // If the network went down again before this ran, the firmware is not told that it opened.
      if (!live_locked(st) || !st->network) return;
      up = st->upcalls.pppOpened;
      user = st->conn_user;
    }
    if (up) up(user, st);
  });
}

// The firmware gets no upcall here; pppClosed comes only when the connection ends.
void StackEvents::network_down() {
  s->network = false;
  close_tun(s);
}

void StackEvents::ip_in(const uint8_t* p, size_t n) {
  // Without an interface, as on loopback, the packet is dropped.
  if (s->tun >= 0) (void)!::write(s->tun, p, n);
}

void StackEvents::ended(int cause) {
  // Kept after the end, so the firmware can ask pppConnectionCloseCause from its pppClosed upcall.
  // The next pppConnectionOpen overwrites it.
  s->cause = cause;
  s->network = false;
  close_tun(s);
  // a session that never carried IP is not tried again at once
  if (cause == PPP_CLOSE_AUTH_FAILURE || !s->was_open) W().holdoff_until = sim::now_ns() + kFailedSessionHoldoffNs;
  sim_pfw_stack* st = s;
  // the link is not destroyed inside its own report
  post([st] {
    if (live_locked(st)) ended_locked(st);
  });
}

// The caller holds mx. The stack stays in the list until its callback has returned, because the
// callback may still ask for its number.
void finish_delete_locked(sim_pfw_stack* s) {
  PFW_STACK_CALLBACK cb = s->callbacks.stackDeleteComplete;
  void* user = s->user;
  close_tun(s);
  s->link.reset();
  // the callback still sees the stack (its number); then it is gone
  defer([cb, s, user] {
    if (cb) cb(s, user);
    World& w = W();
    std::lock_guard<std::mutex> lk(w.mx);
    // The list is searched again because the callback may have called pfwStackDestroy. That takes
    // the stack out and frees it in a job, so it must not be deleted here too.
    for (size_t i = 0; i < w.stacks.size(); ++i)
      if (w.stacks[i] == s) {
        w.stacks.erase(w.stacks.begin() + (long)i);
        delete s;
        break;
      }
  });
}

void ended_locked(sim_pfw_stack* s) {
  s->link.reset();
  // A stack being deleted reports only its deletion; pppClosed is not called for it.
  if (s->deleting) {
    finish_delete_locked(s);
    return;
  }
  if (!s->connection) return;
  // Cleared before the upcall, so the firmware may open a new connection from inside pppClosed.
  s->connection = false;
  PPP_CONNECTION_UPCALL cb = s->upcalls.pppClosed;
  void* user = s->conn_user;
  defer([cb, s, user] {
    if (cb) cb(user, s);
  });
}

}  // namespace

// ---- the contract ----
PART_ID pfwSystemPartition() {
  static sim_mem_part part{0};
  return &part;
}
int pfwCurrentVirtualStack() { return 0; }

STATUS pfwInit() {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  w.inited = true;
  return OK;
}

PFW_OBJ_ID pfwCreate(const char* name, unsigned control_queue, unsigned data_queue, unsigned control_tasks,
                     unsigned data_tasks, PART_ID, int) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  // pfwInit must have run, no size may be zero, and there is a single framework: a second create
  // fails until a reset.
  if (!w.inited || !name || !*name || w.pfw || !control_queue || !data_queue || !control_tasks || !data_tasks)
    return nullptr;
  w.pfw = new sim_pfw{name, {control_queue, data_queue, control_tasks, data_tasks}, {}, {0, 0}};
  ensure_task_locked(w);
  return w.pfw;
}

PFW_OBJ_ID pfwObjGet(const char* name) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  return w.pfw && name && w.pfw->name == name ? w.pfw : nullptr;
}

namespace {
STATUS add_component(PFW_OBJ_ID pfw, const char* name) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  if (!pfw || pfw != w.pfw) return ERROR;
  // insert() reports whether the name was new, so creating a component twice is an error.
  return pfw->components.insert(name).second ? OK : ERROR;
}
}  // namespace

STATUS pppFramingLayerCreate(PFW_OBJ_ID p) { return add_component(p, "PPP_FRAMING_LAYER"); }
STATUS pppAdapterLayerCreate(PFW_OBJ_ID p) { return add_component(p, "PPP_ADAPTER_LAYER"); }
STATUS pppAsyncFramingComponentCreate(PFW_OBJ_ID p) { return add_component(p, "ASYNC_FRAMING"); }
STATUS sioAdapterCreate(PFW_OBJ_ID p, int channels) {
  return channels > 0 ? add_component(p, "SIO_ADAPTER") : ERROR;
}
STATUS muxAdapterCreate(PFW_OBJ_ID p) { return add_component(p, "MUX_ADAPTER"); }
STATUS pppControlLayerCreate(PFW_OBJ_ID p) { return add_component(p, "PPP_CONTROL_LAYER"); }
STATUS lcpComponentCreate(PFW_OBJ_ID p) { return add_component(p, "PPP_LCP"); }
STATUS pppIpcpComponentCreate(PFW_OBJ_ID p) { return add_component(p, "PPP_IPCP"); }
STATUS pppChapComponentCreate(PFW_OBJ_ID p) { return add_component(p, "PPP_CHAP"); }
STATUS pppPapComponentCreate(PFW_OBJ_ID p) { return add_component(p, "PPP_PAP"); }
STATUS pppNetworkLayerCreate(PFW_OBJ_ID p) { return add_component(p, "PPP_NETWORK_LAYER"); }
STATUS pppVjcComponentCreate(PFW_OBJ_ID p) { return add_component(p, "VJC"); }
STATUS pppInterfaceLayerCreate(PFW_OBJ_ID p) { return add_component(p, "PPP_INTERFACE_LAYER"); }
STATUS pppVsEndComponentCreate(PFW_OBJ_ID p) { return add_component(p, "PPP_VS_END"); }
STATUS pppOEthernetCreate(PFW_OBJ_ID p, int value1, int value2) {
  if (add_component(p, "PPP_O_ETHERNET") != OK) return ERROR;
  std::lock_guard<std::mutex> lk(W().mx);
  p->pppoe_words[0] = value1;
  p->pppoe_words[1] = value2;
  return OK;
}

PFW_PROFILE_ID pfwBaseProfileCreate(PFW_OBJ_ID pfw, const char* name) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  if (!pfw || pfw != w.pfw || !name || !*name) return nullptr;
  for (auto* p : w.profiles)
    if (p->name == name) return nullptr;
  auto* p = new sim_pfw_profile{name, pfw, {}};
  w.profiles.push_back(p);
  return p;
}

PFW_PROFILE_ID pfwProfileCreate(const char* name, PFW_PROFILE_ID base) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  if (!name || !*name || !live_profile_locked(base)) return nullptr;
  for (auto* p : w.profiles)
    if (p->name == name) return nullptr;
  // The base's values are copied, so later changes to the base do not reach this profile.
  auto* p = new sim_pfw_profile{name, base->pfw, base->params};
  w.profiles.push_back(p);
  return p;
}

namespace {
// Parameter ids: the named parameters 1.., then the component operations
// "_add_static_X", "_add_dynamic_X" and "_remove_X" of each component.
std::vector<std::string> parameter_names() {
  // The position in this list is the id less one, so the order of both tables fixes the ids. The
  // 19 parameters have 1 to 19, the first component has 20 to 22, and the 15 components end at 64.
  std::vector<std::string> v(std::begin(kParameters), std::end(kParameters));
  for (const char* c : kComponents) {
    v.push_back(std::string("_add_static_") + c);
    v.push_back(std::string("_add_dynamic_") + c);
    v.push_back(std::string("_remove_") + c);
  }
  return v;
}
const std::vector<std::string>& names() {
  static const std::vector<std::string>* v = new std::vector<std::string>(parameter_names());
  return *v;
}
}  // namespace

// Zero means unknown, and pfwProfileSet refuses it as an id.
int pfwParameterIdGet(PFW_OBJ_ID pfw, const char* name) {
  if (!name) return 0;
  {
    World& w = W();
    std::lock_guard<std::mutex> lk(w.mx);
    if (!pfw || pfw != w.pfw) return 0;
  }
  const auto& v = names();
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == name) return (int)i + 1;
  return 0;
}

STATUS pfwProfileSet(PFW_PROFILE_ID profile, int id, const char* value) {
  const auto& v = names();
  if (!value || id < 1 || id > (int)v.size()) return ERROR;
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  if (!live_profile_locked(profile)) return ERROR;
  // The first set creates the parameter; later ones build on what is there, as with alternates.
  apply(profile->params[v[(size_t)id - 1]], value);
  return OK;
}

const char* pfwProfileValueGet(PFW_PROFILE_ID profile, const char* name) {
  // a copy taken under the lock, the caller's thread's own: the profile may
  // change or go while the caller reads
  thread_local std::string copy;
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  // The returned text lasts until the same thread calls again. An unknown profile or name gives an
  // empty text, not null.
  copy.clear();
  if (!name || !live_profile_locked(profile)) return copy.c_str();
  auto it = profile->params.find(name);
  if (it != profile->params.end()) copy = it->second.all;
  return copy.c_str();
}

PFW_STACK_ID pfwStackAdd(PFW_PROFILE_ID profile, const PFW_STACK_OBJ_CALLBACKS* callbacks, void* user) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  if (!live_profile_locked(profile) || !w.pfw) return nullptr;
  auto* s = new sim_pfw_stack{};
  // The handle is returned before the stack is usable: the job below looks for the driver, and one
  // of the two add callbacks tells the outcome. Until stackAddComplete, pppConnectionOpen may be
  // refused.
  s->id = w.next_stack++;
  s->params = profile->params;
  if (callbacks) s->callbacks = *callbacks;
  s->user = user;
  s->device = plain(s->params, "muxDevName");
  s->unit = (int)number(plain(s->params, "muxDevUnit"), -1);
  w.stacks.push_back(s);
  post([s] {
    World& w = W();
    if (!live_locked(s)) return;
    // Without the PPPoE component or the named driver the stack stays in the list unadded, and
    // stackAddError reports it.
    bool ok = w.pfw && w.pfw->components.count("PPP_O_ETHERNET") && muxDevExists(s->device.c_str(), s->unit);
    if (ok) {
      bind_locked(w, s->device, s->unit);
      s->added = true;
    }
    PFW_STACK_CALLBACK cb = ok ? s->callbacks.stackAddComplete : s->callbacks.stackAddError;
    void* user = s->user;
    defer([cb, s, user] {
      if (cb) cb(s, user);
    });
  });
  return s;
}

STATUS pfwStackDelete(PFW_STACK_ID s) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  if (!live_locked(s) || s->deleting) return ERROR;
  // Set before the job runs, so that a second delete or a new connection is refused from now on.
  s->deleting = true;
  post([s] {
    if (!live_locked(s)) return;
    if (!s->added) {
      // deleted before it was ever added: the delete error reports it
      PFW_STACK_CALLBACK cb = s->callbacks.stackDeleteError;
      void* user = s->user;
      defer([cb, s, user] {
        if (cb) cb(s, user);
      });
      return;
    }
    if (s->link && s->link->phase() != ppp::Phase::Ended) {
      s->link->close(sim::now_ns(), PPP_CLOSE_REQUESTED);  // ended() finishes the deletion
      return;
    }
    // No link is running, so nothing has to be closed first and the deletion can finish at once.
    finish_delete_locked(s);
  });
  return OK;
}

STATUS pfwStackDestroy(PFW_STACK_ID s) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  // Unlike pfwStackDelete, this makes no callback and does not close the link in an orderly way.
  // The stack leaves the list at once, so jobs already queued find it no longer live.
  if (!live_locked(s)) return ERROR;
  for (size_t i = 0; i < w.stacks.size(); ++i)
    if (w.stacks[i] == s) w.stacks.erase(w.stacks.begin() + (long)i);
  close_tun(s);
  // a job of the task may still name it: free it there
  post([s] { delete s; });
  return OK;
}

int pfwStackIdGet(PFW_STACK_ID s) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  if (live_locked(s)) return s->id;
  return -1;
}

STATUS pppConnectionOpen(PFW_STACK_ID s, const PPP_CONNECTION_UPCALLS* upcalls, void* user) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  // A connection counts as open until the link has ended, so closing it does not allow a new open
  // before pppClosed.
  if (!live_locked(s) || !s->added || s->deleting || s->connection) return ERROR;
  s->connection = true;
  if (upcalls) s->upcalls = *upcalls;
  s->conn_user = user;
  s->cause = PPP_CLOSE_LINK_FAILURE;
  s->was_open = false;
  post([s] {
    World& w = W();
    if (!live_locked(s) || !s->connection) return;
    // The link is made in the task because its reports belong there. The secrets are looked up at
    // this moment.
    s->link.reset(new ppp::Link(config_of(w, s), &s->events));
    uint64_t now = sim::now_ns();
    s->link->open(now, w.holdoff_until > now ? w.holdoff_until : now);
  });
  return OK;
}

STATUS pppConnectionClose(PFW_STACK_ID s) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  if (!live_locked(s) || !s->connection) return ERROR;
  // This only asks for the close; pppClosed tells when it is done. Jobs run in order, so the link
  // of an open still in the queue exists by the time this runs.
  post([s] {
    if (live_locked(s) && s->link) s->link->close(sim::now_ns(), PPP_CLOSE_REQUESTED);
  });
  return OK;
}

int pppConnectionCloseCause(PFW_STACK_ID s) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  return live_locked(s) ? s->cause : PPP_CLOSE_LINK_FAILURE;
}

const char* pppConnectionIfName(PFW_STACK_ID s) {
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  if (!live_locked(s) || !s->network) return nullptr;
  // With no TUN device, as on loopback, the usual name stands in. Otherwise the pointer reaches
  // into the stack and lasts only until the interface closes.
  return s->ifname.empty() ? "ppp0" : s->ifname.c_str();
}

STATUS m2pppSecretsEntrySet(unsigned link, unsigned index, const char* identity, const char* secret, int protocol,
                            int status) {
  if (!identity || !secret) return ERROR;
  if (protocol != PPP_SECRET_PROTOCOL_PAP && protocol != PPP_SECRET_PROTOCOL_CHAP_MD5) return ERROR;
  World& w = W();
  std::lock_guard<std::mutex> lk(w.mx);
  // a table per protocol, as the link's two secrets stand side by side
  auto key = std::make_pair(link, index * 16 + (unsigned)protocol);
  if (status == PPP_SECRET_STATUS_INVALID) {
    w.secrets.erase(key);
    return OK;
  }
  if (status != PPP_SECRET_STATUS_VALID) return ERROR;
  // Replaces an entry with the same key. A link already running keeps the secret it was made with.
  w.secrets[key] = World::Secret{identity, secret, protocol};
  return OK;
}

STATUS m2pppSecuritySecretsLibInit() { return OK; }
STATUS m2pppLibInit() { return OK; }

// Both hooks are replaced together; a null one is simply not called.
void pppIpcpAcceptedHooksSet(PppIpcpAcceptedHook ip_hook, PppIpcpAcceptedHook dns_hook) {
  std::lock_guard<std::mutex> lk(g_hook_mx);
  g_ip_hook = ip_hook;
  g_dns_hook = dns_hook;
}

const uint8_t* pppOptionFind(const uint8_t* options, size_t length, uint8_t type, size_t* data_length) {
  size_t i = 0;
  // Each option is a type byte, a length byte that counts these two as well, and the data. Both
  // leading bytes must lie inside the list before they are read.
  while (options && i + 2 <= length) {
    size_t l = options[i + 1];
    // A length under 2 would keep the walk from moving on, and one past the end would reach
    // outside the list. Either ends the search with null.
    if (l < 2 || l > length - i) return nullptr;
    if (options[i] == type) {
      // An address option with length 6 gives 4 data bytes, and the next option starts 6 bytes
      // further on.
      if (data_length) *data_length = l - 2;
      return options + i + 2;
    }
    i += l;
  }
  return nullptr;
}

void pppOeSessionHookSet(PppOeSessionHook hook) {
  std::lock_guard<std::mutex> lk(g_hook_mx);
  g_session_hook = hook;
}
