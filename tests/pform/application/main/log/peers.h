// Real servers on the loopback network for the logging and transfer tests: a
// UDP log server (the peer program udp_listener) and a TFTP server
// (tftpd-hpa, started in the foreground on a free port). Each stops when its
// object goes. Waiting for them is in real time and bounded.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

// An address of the loopback network of its own for this test process, so
// that tests running at once never share a port (e.g. "127.23.4.1").
std::string private_loopback_address(int host);

class UdpLogServer {
 public:
  UdpLogServer(const std::string& address, int port);
  ~UdpLogServer();
  bool started() const { return pid_ > 0; }
  // The datagrams received so far; waits (at most `wait_ms` of real time)
  // until at least `count` have come.
  std::vector<std::string> datagrams(size_t count = 0, int wait_ms = 3000) const;
 private:
  int pid_ = -1;
  std::string dir_, file_;
};

class TftpServer {
 public:
  // Serves a fresh folder (files may be created there) on 127.0.0.1.
  TftpServer();
  ~TftpServer();
  bool started() const { return pid_ > 0; }
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  void stop();
  std::string read(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  bool has(const std::string& name) const;
 private:
  int pid_ = -1;
  int port_ = 0;
  std::string dir_;
};

// ---------------------------------------------------------------- implementation



namespace peers_detail {

// A new folder under the environment's temporary directory (this header
// serves the benchmarks too, which do not link the tests' support).
inline std::string make_temp_dir(const char* stem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
  std::vector<char> buf(t.begin(), t.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return "";
  return buf.data();
}

inline void remove_tree(const std::string& dir) {
  if (dir.empty()) return;
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
}

inline bool file_exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

inline void end_child(int& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) { pid = -1; return; }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  pid = -1;
}

// A UDP port on 127.0.0.1 that nobody holds just now.
inline int free_udp_port() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t l = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  close(fd);
  return ntohs(a.sin_port);
}

// Whether someone holds the UDP port on 127.0.0.1.
inline bool udp_port_taken(int port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons((uint16_t)port);
  bool taken = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
  close(fd);
  return taken;
}

// Starts a server program (argv: its path, then its own argv from argv[0];
// its output to /dev/null) and waits until it holds
// the UDP port of `address` (at most 5 s of real time): its process id, or
// -1 when it ended or did not bind in time.
inline int spawn_until_udp_bound(const std::vector<std::string>& argv, const std::string& address, int port) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execv(args[0], args.data() + 1);
    _exit(127);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return -1;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    bool taken = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
    close(fd);
    if (taken) return pid;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace peers_detail

inline std::string private_loopback_address(int host) {
  unsigned p = (unsigned)getpid();
  char buf[32];
  std::snprintf(buf, sizeof buf, "127.%u.%u.%d", 1 + (p >> 8) % 250, p % 250 + 1, host);
  return buf;
}

inline UdpLogServer::UdpLogServer(const std::string& address, int port) {
  dir_ = peers_detail::make_temp_dir("udp-log");
  file_ = dir_ + "/datagrams";
  std::string exe = std::string(PHONE_BINARY_DIR) + "/peers/peer_udp_listener";
  std::string port_text = std::to_string(port);
  pid_ = fork();
  if (pid_ == 0) {
    execl(exe.c_str(), exe.c_str(), address.c_str(), port_text.c_str(), file_.c_str(), "10000", "120",
          (char*)nullptr);
    _exit(127);
  }
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!peers_detail::file_exists(file_ + ".ready")) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > end) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

inline UdpLogServer::~UdpLogServer() {
  peers_detail::end_child(pid_);
  peers_detail::remove_tree(dir_);
}

inline std::vector<std::string> UdpLogServer::datagrams(size_t count, int wait_ms) const {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    std::vector<std::string> out;
    std::ifstream in(file_, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t p = 0;
    while (p < all.size()) {
      size_t sp = all.find(' ', p);
      if (sp == std::string::npos) break;
      size_t n = std::strtoul(all.substr(p, sp - p).c_str(), nullptr, 10);
      if (sp + 1 + n + 1 > all.size()) break;  // not complete yet
      out.push_back(all.substr(sp + 1, n));
      p = sp + 1 + n + 1;
    }
    if (out.size() >= count || std::chrono::steady_clock::now() > end) return out;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

inline TftpServer::TftpServer() {
  dir_ = peers_detail::make_temp_dir("tftp-root");
  if (dir_.empty()) return;
  ::chmod(dir_.c_str(), 0777);
  // 127.0.0.1:port first; in a test's own network namespace, where loopback
  // is the only interface, tftpd cannot resolve that address and serves
  // ":port" (every address of the namespace, that is loopback) instead.
  for (int attempt = 0; attempt < 10 && pid_ < 0; ++attempt) {
    port_ = peers_detail::free_udp_port();
    bool any_address = attempt % 2 == 1;
    std::string addr = (any_address ? ":" : "127.0.0.1:") + std::to_string(port_);
    const passwd* pw = getpwuid(getuid());
    std::string user = pw ? pw->pw_name : "root";
    int pid = fork();
    if (pid == 0) {
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      execl("/usr/sbin/in.tftpd", "in.tftpd", "-4", "--foreground", "--listen", "--address", addr.c_str(),
            "--secure", "--create", "--umask", "000", "--user", user.c_str(), dir_.c_str(), (char*)nullptr);
      _exit(127);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) break;  // could not start
      if (peers_detail::udp_port_taken(port_)) {
        pid_ = pid;
        break;
      }
      if (std::chrono::steady_clock::now() > end) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

inline TftpServer::~TftpServer() {
  stop();
  peers_detail::remove_tree(dir_);
}

inline void TftpServer::stop() { peers_detail::end_child(pid_); }

inline std::string TftpServer::read(const std::string& name) const {
  std::ifstream in(dir_ + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void TftpServer::write(const std::string& name, const std::string& bytes) const {
  std::string p = dir_ + "/" + name;
  {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
  }
  ::chmod(p.c_str(), 0666);
}

inline bool TftpServer::has(const std::string& name) const { return peers_detail::file_exists(dir_ + "/" + name); }
