// The main of every test program. Before anything else it moves the program
// into a network namespace of its own with only a loopback interface, so that
// test programs run side by side never meet on loopback ports (the pipes'
// ports follow their descriptors, which are alike in every process), and
// nothing a test sends can leave the machine. Where the host allows no
// namespaces the tests run on the host's loopback instead.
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

namespace {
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

void isolate_network() {
  if (std::getenv("PHONE_TEST_HOST_NETWORK")) return;
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNET) != 0) return;
  } else {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return;
    char map[64];
    write_file("/proc/self/setgroups", "deny");
    std::snprintf(map, sizeof map, "%u %u 1", (unsigned)uid, (unsigned)uid);
    write_file("/proc/self/uid_map", map);
    std::snprintf(map, sizeof map, "%u %u 1", (unsigned)gid, (unsigned)gid);
    write_file("/proc/self/gid_map", map);
  }
  if (!loopback_up()) std::fprintf(stderr, "[test] could not bring up loopback in the test namespace\n");
}
}  // namespace

int main(int argc, char** argv) {
  isolate_network();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
