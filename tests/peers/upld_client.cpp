// An auto-upload client for tests: connects to the telephone's service over
// TCP on loopback and plays a dialogue given as steps, writing every byte it
// receives to a transcript as it comes and, at the end, "<file>.done"
// holding "ok" or "fail: <why>". Waits are in real time and bounded.
//   peer_upld_client ADDRESS PORT FILE STEP...
// Steps ("\n", "\r" and "\\" are understood in TEXT):
//   expect:TEXT   wait until what arrived since the last expect holds TEXT
//   send:TEXT     send TEXT and a carriage return and line feed
//   raw:TEXT      send TEXT as it is
//   silent:MS     nothing may arrive for MS milliseconds
//   eof           wait until the telephone closes the connection
//   wait:FILE     wait until FILE exists (the test's go-ahead)
//   mark:TEXT     append TEXT and a line feed to "<file>.marks" (tells the test how far it got)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "peer_done.h"

namespace {

constexpr int kWaitMs = 20000;
std::string g_file;
FILE* g_out = nullptr;
std::string g_since;  // received since the last expect
bool g_closed = false;

std::string unescape(const std::string& s) {
  std::string o;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      o += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      o += s[i];
    }
  }
  return o;
}

int finish(const std::string& result) { return peer_done(g_out, g_file, result); }

// Receives what is there within `ms`; false when nothing came.
bool receive(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return false;
  char buf[4096];
  ssize_t n = recv(fd, buf, sizeof buf, 0);
  if (n <= 0) {
    g_closed = true;
    return true;
  }
  std::fwrite(buf, 1, (size_t)n, g_out);
  std::fflush(g_out);
  g_since.append(buf, (size_t)n);
  return true;
}

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ADDRESS PORT FILE STEP...\n", argv[0]);
    return 2;
  }
  g_file = argv[3];
  g_out = std::fopen(g_file.c_str(), "wb");
  if (!g_out) return 2;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)std::atoi(argv[2]));
  if (inet_pton(AF_INET, argv[1], &a.sin_addr) != 1 || (ntohl(a.sin_addr.s_addr) >> 24) != 127)
    return finish("fail: not a loopback address");
  int fd = -1;
  for (long long end = now_ms() + kWaitMs;;) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
    close(fd);
    if (now_ms() > end) return finish("fail: no connection");
    usleep(5000);
  }
  for (int i = 4; i < argc; ++i) {
    std::string step = argv[i];
    size_t colon = step.find(':');
    std::string kind = step.substr(0, colon), arg = colon == std::string::npos ? "" : unescape(step.substr(colon + 1));
    if (kind == "expect") {
      long long end = now_ms() + kWaitMs;
      while (g_since.find(arg) == std::string::npos) {
        if (g_closed) return finish("fail: closed before \"" + step + "\"");
        if (now_ms() > end) return finish("fail: no \"" + step + "\"");
        receive(fd, 50);
      }
      g_since.erase(0, g_since.find(arg) + arg.size());
    } else if (kind == "send" || kind == "raw") {
      std::string text = kind == "send" ? arg + "\r\n" : arg;
      if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) != (ssize_t)text.size())
        return finish("fail: cannot send \"" + step + "\"");
    } else if (kind == "silent") {
      long long end = now_ms() + std::atoi(arg.c_str());
      size_t before = g_since.size();
      while (now_ms() < end) receive(fd, 20);
      if (g_since.size() != before || g_closed) return finish("fail: not silent");
    } else if (kind == "eof") {
      long long end = now_ms() + kWaitMs;
      while (!g_closed) {
        if (now_ms() > end) return finish("fail: still open");
        receive(fd, 50);
      }
    } else if (kind == "wait") {
      struct stat st;
      long long end = now_ms() + kWaitMs;
      while (stat(arg.c_str(), &st) != 0) {
        if (now_ms() > end) return finish("fail: no go-ahead " + arg);
        receive(fd, 20);
      }
    } else if (kind == "mark") {
      FILE* m = std::fopen((g_file + ".marks").c_str(), "a");
      if (m) {
        std::fprintf(m, "%s\n", arg.c_str());
        std::fclose(m);
      }
    } else {
      return finish("fail: unknown step " + step);
    }
  }
  close(fd);
  return finish("ok");
}
