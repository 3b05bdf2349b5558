// Sockets of the simulated target over host sockets. Host descriptors are
// kept non-blocking; a blocking call of the firmware waits in the kernel's
// poll_wait, on the simulated clock. The guard keeps every datagram and
// connection on loopback unless a test placed the telephone in a namespace.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "sim/sim.h"

#include "kernel_impl.h"
#include "net_iface.h"
#include "sim/volume.h"
#include "vx_fs.h"
#include "vx_io.h"
#include "vx_net.h"

namespace {
// Carries the firmware's socket calls to host sockets that are all non-blocking underneath.
// g_nonblocking remembers which ones the firmware itself made non-blocking; for the others,
// accept, connect, sendto and recvfrom wait in wait_fd when the host call would block, and so
// appear to block. Connecting and sending pass guard() first, then bind_own_if_unbound where a
// destination is given. Failures of host calls reach the firmware through set_err. g_open lists
// the descriptors that a reset must close, and g_mx covers these sets but is not held across a
// wait.
std::mutex g_mx;
std::set<int> g_nonblocking;   // descriptors the firmware made non-blocking
std::set<int> g_open;          // the firmware's sockets: a reset of the target closes them
bool g_reset_hooked = false;

void track_open(int fd) {
  // The flag is claimed under the lock, so one caller registers the hook, but the registration
  // itself runs with g_mx released.
  bool hook = false;
  {
    std::lock_guard<std::mutex> lk(g_mx);
    g_open.insert(fd);
    hook = !g_reset_hooked;
    g_reset_hooked = true;
  }
  if (hook)
    sim::add_reset_hook([] {
      std::set<int> fds;
      {
        std::lock_guard<std::mutex> lk(g_mx);
        // The set is emptied under the lock and the descriptors are closed after it, so g_mx is
        // not held during the host's close calls.
        fds.swap(g_open);
        g_nonblocking.clear();
      }
      for (int fd : fds) ::close(fd);
    });
}
std::set<uint32_t> g_refused;  // destinations already reported
bool g_sandboxed = false;

// Call it directly after the failing call, before anything else can change the host's errno.
void set_err() { errnoSet(errno); }

bool user_nonblocking(int fd) {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_nonblocking.count(fd) != 0;
}

void host_nonblocking(int fd) {
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

bool guard(const struct sockaddr* to) {
  // With no address there is nothing to judge; sendto then checks the connected peer instead.
  // Families other than IPv4 and IPv6 also pass, at the end.
  if (!to) return true;
  if (to->sa_family == AF_INET) {
    uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(to)->sin_addr.s_addr);
    if (sim::net_destination_allowed(a)) return true;
    bool first;
    {
      std::lock_guard<std::mutex> lk(g_mx);
      // insert() reports true only for a new address, so a firmware that keeps retrying one
      // destination prints a single line.
      first = g_refused.insert(a).second;
    }
    if (first) {
      char t[INET_ADDRSTRLEN];
      in_addr ia{htonl(a)};
      ::inet_ntop(AF_INET, &ia, t, sizeof t);
      vx::printf("[net] refused: %s is outside the loopback network of this host\n", t);
    }
    // Set after the message, since printing may change errno, and the caller's set_err reads it
    // next.
    errno = EHOSTUNREACH;
    return false;
  }
  if (to->sa_family == AF_INET6) {
    const auto* a6 = reinterpret_cast<const sockaddr_in6*>(to);
    if (IN6_IS_ADDR_LOOPBACK(&a6->sin6_addr) || g_sandboxed) return true;
    errno = EHOSTUNREACH;
    return false;
  }
  return true;
}

// A socket the firmware sends or connects through without binding it first
// leaves from the telephone's own loopback address, as one bound to the
// any-address does: the host would give it 127.0.0.1, which is no
// telephone's, so that peers would see another sender.
void bind_own_if_unbound(int fd) {
  uint32_t own = sim::net_loopback_own_address();
  // Zero means the telephone has no loopback address of its own; the host then chooses the sender.
  if (!own) return;
  sockaddr_storage ss{};
  socklen_t sl = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &sl) != 0 || ss.ss_family != AF_INET) return;
  const auto* in = reinterpret_cast<const sockaddr_in*>(&ss);
  // A port or an address already present means the socket was bound, by the firmware or by an
  // earlier send, and must keep its name.
  if (in->sin_port != 0 || in->sin_addr.s_addr != htonl(INADDR_ANY)) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The port stays 0, so the host still picks a free one.
  a.sin_addr.s_addr = htonl(own);
  ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

// Waits until fd is ready for `events` (a cancellation point).
bool wait_fd(int fd, short events) {
  sim::PollFd p{fd, events, 0};
  return sim::poll_wait(&p, 1, sim::kNever) >= 0;
}
}  // namespace

namespace sim {
void net_set_sandboxed(bool v) {
  std::lock_guard<std::mutex> lk(g_mx);
  g_sandboxed = v;
}
bool net_destination_allowed(uint32_t a) {
  // The address is in host order, so its first byte is in the top eight bits. The lock is taken
  // below, so callers must not hold g_mx.
  if ((a >> 24) == 127) return true;
  std::lock_guard<std::mutex> lk(g_mx);
  return g_sandboxed;
}
}  // namespace sim

namespace vx {

int socket(int domain, int type, int protocol) {
  int fd = ::socket(domain, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) { set_err(); return -1; }
  host_nonblocking(fd);
  track_open(fd);
  std::lock_guard<std::mutex> lk(g_mx);
  // The host reuses descriptor numbers. A mark left by an earlier socket would make this one
  // return at once where the firmware expects it to block.
  g_nonblocking.erase(fd);
  return fd;
}

int bind(int fd, const struct sockaddr* a, socklen_t l) {
  sockaddr_in own{};
  // The length is checked before the address is read as IPv4. The change is made in a copy, so the
  // caller's structure stays as it was and the port is kept.
  if (a && a->sa_family == AF_INET && l >= (socklen_t)sizeof own &&
      reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr == htonl(INADDR_ANY)) {
    uint32_t o = sim::net_loopback_own_address();
    if (o) {
      own = *reinterpret_cast<const sockaddr_in*>(a);
      own.sin_addr.s_addr = htonl(o);
      a = reinterpret_cast<const sockaddr*>(&own);
      l = sizeof own;
    }
  }
  int r = ::bind(fd, a, l);
  if (r < 0) set_err();
  return r;
}

int listen(int fd, int backlog) {
  int r = ::listen(fd, backlog);
  if (r < 0) set_err();
  return r;
}

int accept(int fd, struct sockaddr* a, socklen_t* l) {
  for (;;) {
    // On Linux an accepted socket does not inherit the listener's non-blocking flag, so it is
    // asked for here.
    int c = ::accept4(fd, a, l, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c >= 0) {
      track_open(c);
      std::lock_guard<std::mutex> lk(g_mx);
      g_nonblocking.erase(c);
      return c;
    }
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || user_nonblocking(fd)) { set_err(); return -1; }
    // After the wait the loop tries again, because another task may have taken the connection in
    // between.
    if (!wait_fd(fd, POLLIN)) { set_err(); return -1; }
  }
}

int connect(int fd, const struct sockaddr* a, socklen_t l) {
  if (!guard(a)) { set_err(); return -1; }
  bind_own_if_unbound(fd);
  int r = ::connect(fd, a, l);
  if (r == 0) return 0;
  // A blocking connect normally gets EINPROGRESS here, as the host socket is non-blocking; only
  // then does it go on to wait.
  if (errno != EINPROGRESS || user_nonblocking(fd)) { set_err(); return -1; }
  if (!wait_fd(fd, POLLOUT)) { set_err(); return -1; }
  // The socket turns writable when the attempt ends, whether it worked or failed. SO_ERROR tells
  // which, and its value goes through errno so that set_err can pass it on.
  int err = 0;
  socklen_t el = sizeof err;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el);
  if (err) { errno = err; set_err(); return -1; }
  return 0;
}

int sendto(int fd, const void* b, size_t n, int flags, const struct sockaddr* to, socklen_t tl) {
  if (!guard(to)) { set_err(); return -1; }
  if (to) bind_own_if_unbound(fd);
  if (!to) {
    // a connected socket: check its peer
    sockaddr_storage ss{};
    socklen_t sl = sizeof ss;
    // If there is no peer, getpeername fails and the send below reports the error itself.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &sl) == 0 &&
        !guard(reinterpret_cast<sockaddr*>(&ss))) { set_err(); return -1; }
  }
  for (;;) {
    // MSG_NOSIGNAL turns the SIGPIPE of a closed connection, which could end the whole simulator,
    // into an ordinary EPIPE error.
    ssize_t r = ::sendto(fd, b, n, flags | MSG_NOSIGNAL, to, tl);
    if (r >= 0) {
      sim::note_sent_to_peer();
      return (int)r;
    }
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || user_nonblocking(fd)) { set_err(); return -1; }
    if (!wait_fd(fd, POLLOUT)) { set_err(); return -1; }
  }
}

int send(int fd, const void* b, size_t n, int flags) { return sendto(fd, b, n, flags, nullptr, 0); }

int recvfrom(int fd, void* b, size_t n, int flags, struct sockaddr* from, socklen_t* fl) {
  for (;;) {
    ssize_t r = ::recvfrom(fd, b, n, flags, from, fl);
    if (r >= 0) return (int)r;
    // MSG_DONTWAIT makes this one call return at once even on a socket the firmware left blocking.
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || user_nonblocking(fd) || (flags & MSG_DONTWAIT)) {
      set_err();
      return -1;
    }
    if (!wait_fd(fd, POLLIN)) { set_err(); return -1; }
  }
}

int recv(int fd, void* b, size_t n, int flags) { return recvfrom(fd, b, n, flags, nullptr, nullptr); }

int setsockopt(int fd, int level, int name, const void* v, socklen_t l) {
  int r = ::setsockopt(fd, level, name, v, l);
  if (r < 0) set_err();
  return r;
}

int getsockopt(int fd, int level, int name, void* v, socklen_t* l) {
  int r = ::getsockopt(fd, level, name, v, l);
  if (r < 0) set_err();
  return r;
}

int getsockname(int fd, struct sockaddr* a, socklen_t* l) {
  int r = ::getsockname(fd, a, l);
  if (r < 0) set_err();
  return r;
}

int getpeername(int fd, struct sockaddr* a, socklen_t* l) {
  int r = ::getpeername(fd, a, l);
  if (r < 0) set_err();
  return r;
}

int shutdown(int fd, int how) {
  int r = ::shutdown(fd, how);
  if (r < 0) set_err();
  return r;
}

int close(int fd) {
  // one descriptor space: files of the volume lie above the host's sockets
  if (sim::fs_is_file_fd(fd)) return fs_close(fd);
  {
    std::lock_guard<std::mutex> lk(g_mx);
    // Both entries go before the host closes the descriptor. Afterwards another task could already
    // have been given the same number, and erasing it then would lose the new socket's entries.
    g_nonblocking.erase(fd);
    g_open.erase(fd);
  }
  int r = ::close(fd);
  if (r < 0) set_err();
  return r;
}

int ioctl(int fd, int request, intptr_t arg) {
  if (sim::fs_is_file_fd(fd)) return fs_ioctl(fd, request, arg);
  if (request == FIONBIO_REQ) {
    int* on = reinterpret_cast<int*>(arg);
    if (!on) { errnoSet(EINVAL); return -1; }
    // Only the set changes, never the host's flag, so this call is here to report a bad
    // descriptor.
    if (::fcntl(fd, F_GETFL) < 0) { set_err(); return -1; }
    std::lock_guard<std::mutex> lk(g_mx);
    if (*on) g_nonblocking.insert(fd); else g_nonblocking.erase(fd);
    return 0;
  }
  if (request == FIONREAD_REQ) {
    int* out = reinterpret_cast<int*>(arg);
    if (!out) { errnoSet(EINVAL); return -1; }
    int r = ::ioctl(fd, FIONREAD, out);
    if (r < 0) set_err();
    return r;
  }
  errnoSet(EINVAL);
  return -1;
}

int select(int nfds, fd_set* rd, fd_set* wr, fd_set* ex, struct timeval* tv) {
  // An fd_set has FD_SETSIZE bits; a larger nfds would make FD_ISSET read beyond it.
  if (nfds < 0 || nfds > FD_SETSIZE) { errnoSet(EINVAL); return -1; }
  std::vector<sim::PollFd> p;
  for (int fd = 0; fd < nfds; ++fd) {
    short ev = 0;
    if (rd && FD_ISSET(fd, rd)) ev |= POLLIN;
    if (wr && FD_ISSET(fd, wr)) ev |= POLLOUT;
    if (ex && FD_ISSET(fd, ex)) ev |= POLLPRI;
    if (ev) p.push_back(sim::PollFd{fd, ev, 0});
  }
  sim::ns_t deadline = sim::kNever;
  if (tv) {
    if (tv->tv_sec < 0 || tv->tv_usec < 0) { errnoSet(EINVAL); return -1; }
    // The timeout becomes a point on the simulated clock: 1 s and 500000 us give now plus
    // 1500000000 ns. A zero timeout gives now, so the call only looks.
    deadline = sim::now_ns() + (sim::ns_t)tv->tv_sec * 1000000000ull + (sim::ns_t)tv->tv_usec * 1000ull;
  }
  int r = sim::poll_wait(p.data(), (int)p.size(), deadline);
  if (r < 0) { set_err(); return -1; }
  // The requests were copied into p, so the sets can be reused for the answer. A failed wait
  // returns before this and leaves them untouched.
  if (rd) FD_ZERO(rd);
  if (wr) FD_ZERO(wr);
  if (ex) FD_ZERO(ex);
  int count = 0;
  for (auto& f : p) {
    if (f.revents & POLLNVAL) { errnoSet(EBADF); return -1; }
    // Hangup and error count as readable and writable, so the firmware's next call meets the
    // condition. A descriptor ready in two sets adds 2 to the count, as select requires.
    if (rd && (f.events & POLLIN) && (f.revents & (POLLIN | POLLHUP | POLLERR))) { FD_SET(f.fd, rd); ++count; }
    if (wr && (f.events & POLLOUT) && (f.revents & (POLLOUT | POLLHUP | POLLERR))) { FD_SET(f.fd, wr); ++count; }
    if (ex && (f.events & POLLPRI) && (f.revents & POLLPRI)) { FD_SET(f.fd, ex); ++count; }
  }
  return count;
}

uint32_t inet_addr(const char* text) {
  // All ones is the error value of this call; a good result is in network order.
  if (!text) return 0xffffffffu;
  in_addr a{};
  if (::inet_aton(text, &a) == 0) return 0xffffffffu;
  return a.s_addr;
}

void inet_ntoa_b(struct in_addr addr, char* buffer) {
  // The buffer needs at least 16 bytes: 15 for the longest dotted address and the ending zero.
  if (!buffer) return;
  ::inet_ntop(AF_INET, &addr, buffer, 18);
}

}  // namespace vx
