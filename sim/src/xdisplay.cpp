// The private X server of the process (see target/xdisplay.h). A small
// watcher process stands between the telephone and its Xvfb: it holds one
// end of a pipe whose other end only the telephone holds, so when the
// telephone ends in any way, the watcher sees the pipe close and stops the
// server. Two telephone processes each get a display number of their own
// (Xvfb picks a free one and reports it through -displayfd).
#include "target/xdisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "sim/sim.h"
#include "sim/xdisplay.h"
#include "vx_io.h"

namespace {
std::mutex g_mx;
std::string g_name;
pid_t g_watcher = -1;
int g_life = -1;
int g_server_pid = 0;
std::string g_screen = "320x240x24";
std::string g_server;  // the server program a test put in place of Xvfb

std::string find_xvfb() {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    std::string p = std::string(dir) + "Xvfb";
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}
}  // namespace

namespace {
bool start_server(const std::string& xvfb, bool last_try);
}

const char* xdisplay_name() {
  std::lock_guard<std::mutex> lk(g_mx);
  if (!g_name.empty()) return g_name.c_str();
  std::string xvfb = g_server.empty() ? find_xvfb() : g_server;
  if (xvfb.empty()) {
    vx::printf("[xdisplay] Xvfb is not installed (Debian package xvfb): the GUI has no window system\n");
    return nullptr;
  }
  // servers starting at the same moment can race for one display number:
  // the loser ends at once, and a new one picks another
  for (int attempt = 0; attempt < 5; ++attempt)
    if (start_server(xvfb, attempt == 4)) return g_name.c_str();
  return nullptr;
}

namespace {
bool start_server(const std::string& xvfb, bool last_try) {
  int shown[2], life[2];
  if (::pipe2(shown, O_CLOEXEC) != 0) return false;
  if (::pipe2(life, O_CLOEXEC) != 0) {
    ::close(shown[0]);
    ::close(shown[1]);
    return false;
  }
  std::string screen = g_screen;  // xdisplay_name holds g_mx
  // -noreset: the server stays as it is when its last client goes (a test's
  // window comes and goes; a connection made while a server resets can hang)
  const char* argv[] = {xvfb.c_str(), "-displayfd", "3", "-nolisten", "tcp", "-noreset",
                        "-screen", "0", screen.c_str(), nullptr};
  struct rlimit rl {};
  int fd_limit = ::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < 65536 ? (int)rl.rlim_cur : 65536;
  pid_t watcher = ::fork();
  if (watcher == 0) {
    // the watcher: only calls that are safe between fork and exec. Signals
    // sent to the telephone's process group leave it alone: it acts when the
    // telephone is gone (the pipe closes), whatever ended it.
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    // named as what it is, not after the task that forked it (top, ps);
    // by the system call itself, as a sanitizer's prctl records the name
    // under a lock that another thread of the telephone may have held at
    // the fork, which would leave the watcher waiting for ever
    ::syscall(SYS_prctl, PR_SET_NAME, "xdisplay-watch", 0, 0, 0);
    ::close(life[1]);
    // no descriptor of the telephone stays open in the watcher or the server
    // (a network device, a socket or a file would outlive the telephone's
    // own close of it): only the two pipes are kept
    for (int fd = 3; fd < fd_limit; ++fd)
      if (fd != life[0] && fd != shown[1]) ::close(fd);
    pid_t x = ::fork();
    if (x > 0) {
      // the server's process id first, on a line of its own
      char line[24];
      int n = 0;
      unsigned v = (unsigned)x;
      char digits[16];
      int k = 0;
      do {
        digits[k++] = (char)('0' + v % 10);
        v /= 10;
      } while (v);
      while (k) line[n++] = digits[--k];
      line[n++] = '\n';
      (void)!::write(shown[1], line, (size_t)n);
    }
    if (x == 0) {
      // and should the watcher itself be killed, the server goes with it
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::signal(SIGTERM, SIG_DFL);
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGHUP, SIG_DFL);
      // the server's output goes nowhere, its display number to descriptor
      // 3; /dev/null is put in place first, as it may open as descriptor 3
      // itself (a server that finds a display taken says so on its error
      // output, which must not reach the telephone's pipe)
      int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (null > 3) ::close(null);
      }
      if (shown[1] == 3) ::fcntl(3, F_SETFD, 0);
      else ::dup2(shown[1], 3);
      ::setpgid(0, 0);  // keeps the telephone's terminal signals away
      ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    ::close(shown[1]);
    struct pollfd p = {life[0], POLLIN, 0};
    for (;;) {
      int r = ::poll(&p, 1, 500);
      if (r > 0 || (r < 0 && errno != EINTR)) break;  // the telephone is gone (or asks us to stop)
      int status;
      if (x > 0 && ::waitpid(x, &status, WNOHANG) == x) ::_exit(0);
    }
    // The server sees SIGTERM only when it next wakes: one that lands while
    // it is busy (as it is when the telephone's connection closes at the
    // same moment) waits for its next timer, minutes away, and the watcher
    // with it, holding the telephone's output open. So it is asked again
    // every 200 ms, and killed after 5 s.
    for (int ms = 0; x > 0; ms += 10) {
      if (ms % 200 == 0) ::kill(x, ms < 5000 ? SIGTERM : SIGKILL);
      ::poll(nullptr, 0, 10);
      pid_t r = ::waitpid(x, nullptr, WNOHANG);
      if (r == x || (r < 0 && errno != EINTR)) break;
    }
    ::_exit(0);
  }
  ::close(shown[1]);
  ::close(life[0]);
  if (watcher < 0) {
    ::close(shown[0]);
    ::close(life[1]);
    vx::printf("[xdisplay] cannot start Xvfb\n");
    return false;
  }
  // the watcher writes the server's process id, then Xvfb its display
  // number once it accepts clients, each on a line
  char text[64] = {0};
  size_t got = 0;
  struct pollfd p = {shown[0], POLLIN, 0};
  auto lines = [&] {
    int n = 0;
    for (size_t i = 0; i < got; ++i) n += text[i] == '\n';
    return n;
  };
  while (got < sizeof text - 1 && lines() < 2 && ::poll(&p, 1, 15000) > 0) {
    ssize_t n = ::read(shown[0], text + got, sizeof text - 1 - got);
    if (n <= 0) break;
    got += (size_t)n;
  }
  ::close(shown[0]);
  int number = -1, server = 0;
  if (got == 0 || std::sscanf(text, "%d %d", &server, &number) != 2 || number < 0) {
    ::close(life[1]);
    ::waitpid(watcher, nullptr, 0);
    if (last_try) vx::printf("[xdisplay] Xvfb did not start (no display number within 15 s)\n");
    return false;
  }
  g_watcher = watcher;
  g_life = life[1];
  g_name = ":" + std::to_string(number);
  g_server_pid = server;
  return true;
}
}  // namespace

void xdisplay_stop() {
  std::lock_guard<std::mutex> lk(g_mx);
  if (g_life >= 0) ::close(g_life);
  if (g_watcher > 0) ::waitpid(g_watcher, nullptr, 0);
  g_life = -1;
  g_watcher = -1;
  g_name.clear();
  g_server_pid = 0;
}

void sim::xdisplay_set_screen(const char* geometry) {
  std::lock_guard<std::mutex> lk(g_mx);
  g_screen = geometry && *geometry ? geometry : "320x240x24";
}

void sim::xdisplay_set_server(const char* program) {
  std::lock_guard<std::mutex> lk(g_mx);
  g_server = program ? program : "";
}

int xdisplay_server_pid() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_server_pid;
}

// The one interposition of the C library in the simulated target: FLTK
// itself reads gettimeofday for its event waits and its own timeouts, and in
// a process that uses the window system that clock is the target's, seconds
// and microseconds since power-on (so tests move it with the manual clock).
// It is there for FLTK's code only: the firmware reads the target's clock
// through its own interface (vx_time.h, clock_gettime_rt), never this one.
extern "C" int gettimeofday(struct timeval* __restrict tv, void* __restrict) noexcept {
  if (!tv) return -1;
  sim::ns_t now = sim::now_ns();
  tv->tv_sec = (time_t)(now / 1000000000ull);
  tv->tv_usec = (suseconds_t)((now % 1000000000ull) / 1000ull);
  return 0;
}
