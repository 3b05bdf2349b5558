// The main of every test program. Before anything else it moves the program
// into a network namespace of its own with only a loopback interface, so that
// test programs run side by side never meet on loopback ports (the pipes'
// ports follow their descriptors, which are alike in every process), and
// nothing a test sends can leave the machine. Where the host allows no
// namespaces the program says so on one line and runs on the host's
// loopback; the tests that need a namespace of their own are skipped then.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/net_namespace.h"

namespace {
bool g_own_namespace = false;

bool write_file(const char* path, const char* text) {
  int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  bool ok = ::write(fd, text, std::strlen(text)) == (ssize_t)std::strlen(text);
  ::close(fd);
  return ok;
}

bool loopback_up() {
  int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return false;
  ifreq ifr{};
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "lo");
  bool ok = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
  if (ok) {
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
  }
  ::close(s);
  return ok;
}

// true when the program now runs in a network namespace of its own
bool isolate_network() {
  if (std::getenv("PHONE_TEST_HOST_NETWORK")) return false;
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNET) != 0) return false;
  } else {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    char map[64];
    write_file("/proc/self/setgroups", "deny");
    std::snprintf(map, sizeof map, "%u %u 1", (unsigned)uid, (unsigned)uid);
    write_file("/proc/self/uid_map", map);
    std::snprintf(map, sizeof map, "%u %u 1", (unsigned)gid, (unsigned)gid);
    write_file("/proc/self/gid_map", map);
  }
  if (!loopback_up()) {
    std::fprintf(stderr, "[test] could not bring up loopback in the test namespace\n");
    return false;
  }
  return true;
}
}  // namespace

bool test_in_own_network_namespace() { return g_own_namespace; }

int main(int argc, char** argv) {
  g_own_namespace = isolate_network();
  if (!g_own_namespace)
    std::fprintf(stderr, "[test] no network namespace of its own: the tests that need one are skipped\n");
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
