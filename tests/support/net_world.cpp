// Namespaces, veth pairs and peer programs for the network tests.
#include "support/net_world.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace net_world {

namespace {

// The pointers borrow from the strings in argv, which must outlive the result and stay unchanged.
// The null at the end is what execvp stops at.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> v;
  for (auto& a : argv) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

// fork, enter the namespace (when given), exec; stdout and stderr to fd `out`.
pid_t start(const std::string& ns_path, const std::vector<std::string>& argv, int out) {
  // Built before the fork, so the child need not allocate memory, which could hang if another
  // thread held the heap lock at that moment.
  auto v = c_argv(argv);
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (!ns_path.empty()) {
    // Opened and entered in the child, so the test program stays in its own namespace. Exit status
    // 126 means the namespace could not be entered, 127 that the program could not be executed.
    int fd = ::open(ns_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) ::_exit(126);
  }
  int devnull = ::open("/dev/null", O_RDONLY);
  // A command that reads its input sees end of file instead of taking the test's.
  if (devnull >= 0) ::dup2(devnull, 0);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::execvp(v[0], v.data());
  ::_exit(127);
}

// Polls every 5 ms. The result is -1 for a child that died by a signal, for a failed waitpid and
// for a timeout; after a timeout the child has been killed and reaped.
int wait_exit(pid_t pid, int timeout_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int st = 0;
    pid_t r = ::waitpid(pid, &st, WNOHANG);
    if (r == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &st, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Output goes to a temporary file, not a pipe: nobody reads while wait_exit polls, so a talkative
// command would block on a full pipe until the timeout.
int run(const std::string& ns_path, const std::vector<std::string>& argv, std::string* out, int timeout_ms) {
  char tmpl[] = "/tmp/netw-outXXXXXX";
  int fd = ::mkstemp(tmpl);
  pid_t pid = start(ns_path, argv, fd);
  int rc = pid > 0 ? wait_exit(pid, timeout_ms) : -1;
  // Read by name through a new descriptor, because fd shares its offset with the child and stands
  // at the end of the output.
  if (out) *out = read_file(tmpl);
  if (fd >= 0) ::close(fd);
  ::unlink(tmpl);
  return rc;
}

}  // namespace

// With holder -1 this names no existing file, so a command started there exits with 126.
std::string Ns::path() const { return "/proc/" + std::to_string(holder) + "/ns/net"; }

// The child reports over a pipe: it writes one byte once it is in the new namespace, then sleeps.
// If unshare fails it exits without writing, and the closed pipe makes the read below return 0.
Ns make_ns(const std::string& name, std::string* err) {
  Ns ns;
  ns.name = name;
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) { *err = "pipe"; return ns; }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    // the holder goes with the program, and keeps none of its output open
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(1);
    (void)!::write(ready[1], "1", 1);
    ::close(ready[1]);
    // A namespace lasts while a process is in it, so the holder sleeps until it is killed.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  // Blocks until the byte or end of file comes. End of file needs this process's own write end
  // closed first, as done above.
  bool ok = pid > 0 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (!ok) {
    *err = "could not make the namespace " + name;
    if (pid > 0) { ::kill(pid, SIGKILL); ::waitpid(pid, nullptr, 0); }
    return ns;
  }
  ns.holder = pid;
  // Loopback is down in a new namespace. On failure remove_ns sets the holder to -1, which is how
  // callers tell.
  if (run_in(ns, {"ip", "link", "set", "lo", "up"}) != 0) {
    *err = "could not bring up loopback in " + name;
    remove_ns(ns);
  }
  return ns;
}

void remove_ns(Ns& ns) {
  if (ns.holder > 0) {
    ::kill(ns.holder, SIGKILL);
    ::waitpid(ns.holder, nullptr, 0);
  }
  // Makes a second call harmless and keeps a reused process id from being killed.
  ns.holder = -1;
}

int run_in(const Ns& ns, const std::vector<std::string>& argv, std::string* out, int timeout_ms) {
  return run(ns.path(), argv, out, timeout_ms);
}

int run_here(const std::vector<std::string>& argv, std::string* out, int timeout_ms) {
  // An empty path makes start skip setns.
  return run("", argv, out, timeout_ms);
}

pid_t spawn_in(const Ns& ns, const std::vector<std::string>& argv, const std::string& log) {
  int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_t pid = start(ns.path(), argv, fd);
  // The program has its own copies as stdout and stderr, so the log stays open for it.
  if (fd >= 0) ::close(fd);
  return pid;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (wait_exit(pid, 2000) == -1) ::kill(pid, SIGKILL);
  pid = -1;
}

bool alive(pid_t pid) {
  if (pid <= 0) return false;
  int st;
  // 0 means still running. The call that finds the program ended also reaps it, so its exit status
  // is gone afterwards.
  return ::waitpid(pid, &st, WNOHANG) == 0;
}

std::string read_file(const std::string& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Rereads the whole file every 10 ms, so text written in two pieces is still found, and a file not
// there yet counts as empty.
bool wait_for_text(const std::string& file, const std::string& text, int timeout_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < until) {
    if (read_file(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The pair is made in the caller's namespace, so both names must be free there. Each end is then
// moved by its holder's process id and brought up last, since a move takes a link down. The first
// failing command ends the chain and its output goes into err.
bool veth(const Ns& a, const std::string& an, const Ns& b, const std::string& bn, std::string* err) {
  std::string out;
  if (run_here({"ip", "link", "add", an, "type", "veth", "peer", "name", bn}, &out) != 0 ||
      run_here({"ip", "link", "set", an, "netns", std::to_string(a.holder)}, &out) != 0 ||
      run_here({"ip", "link", "set", bn, "netns", std::to_string(b.holder)}, &out) != 0 ||
      run_in(a, {"ip", "link", "set", an, "up"}, &out) != 0 || run_in(b, {"ip", "link", "set", bn, "up"}, &out) != 0) {
    *err = "veth " + an + "/" + bn + ": " + out;
    // Deleting one end of a veth pair removes the other too.
    run_here({"ip", "link", "del", an});
    return false;
  }
  return true;
}

bool usable(std::string* why) {
  if (::geteuid() != 0) { *why = "needs root for veth pairs and TAP devices"; return false; }
  if (::access("/dev/net/tun", R_OK | W_OK) != 0) { *why = "no /dev/net/tun"; return false; }
  std::string out;
  if (run_here({"ip", "-V"}, &out) != 0) { *why = "no ip command (iproute2)"; return false; }
  std::string err;
  // A real attempt, because a host can refuse new namespaces even to root, as containers often do.
  Ns probe = make_ns("probe", &err);
  if (probe.holder < 0) { *why = err; return false; }
  remove_ns(probe);
  return true;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/netw-XXXXXX";
  path = ::mkdtemp(tmpl) ? tmpl : "/tmp";
}
TempDir::~TempDir() {
  std::error_code ec;
  // /tmp itself is the fallback when mkdtemp failed and must not be emptied.
  if (path != "/tmp") std::filesystem::remove_all(path, ec);
}

bool icmp_echo(const char* to, int polls, const std::function<void()>& between) {
  int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return false;
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  if (::inet_pton(AF_INET, to, &dst.sin_addr) != 1) {
    ::close(fd);
    return false;
  }
  // type 8, code 0, checksum, identifier 0x4a17, sequence 1, a few bytes of data
  uint8_t req[16] = {8, 0, 0, 0, 0x4a, 0x17, 0, 1, 'e', 'c', 'h', 'o', '-', 'i', 'p', 0};
  // Internet checksum over 16-bit big-endian words, with the checksum field still 0. Here the sum
  // is 0x1BD53; folding the carry gives 0xBD54 and its complement 0x42AB, so req[2] is 0x42 and
  // req[3] is 0xAB.
  uint32_t sum = 0;
  for (size_t i = 0; i < sizeof req; i += 2) sum += (uint32_t)(req[i] << 8 | req[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  req[2] = (uint8_t)(~sum >> 8);
  req[3] = (uint8_t)~sum;
  bool got = false;
  if (::sendto(fd, req, sizeof req, 0, reinterpret_cast<sockaddr*>(&dst), sizeof dst) == (ssize_t)sizeof req) {
    for (int i = 0; i < polls && !got; ++i) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        uint8_t buf[256];
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        // A raw IPv4 socket delivers the IP header too; its low nibble counts 4-byte words, so 5
        // puts the ICMP type at buf[20] and the identifier at buf[24].
        size_t hl = r > 0 ? (size_t)(buf[0] & 15) * 4 : 0;
        // Type 0 is an echo reply. Other ICMP traffic reaches this socket as well, including the
        // request itself when pinging a local address, so anything else is passed over and the
        // polling goes on.
        got = r >= (ssize_t)(hl + 8) && buf[hl] == 0 && buf[hl + 4] == 0x4a && buf[hl + 5] == 0x17;
      }
      if (!got && between) between();
    }
  }
  ::close(fd);
  return got;
}

}  // namespace net_world
