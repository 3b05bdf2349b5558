// The private X server of a telephone process starts also when another
// server (another telephone's, on this host) already holds the first display.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "target/xdisplay.h"

namespace {

TEST(PrivateDisplay, StartsWhenTheFirstDisplayIsTaken) {
  // display 0's socket: held by this test, or already by a server of the host
  int taken = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(taken, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const char name[] = "\0/tmp/.X11-unix/X0";
  std::memcpy(a.sun_path, name, sizeof name - 1);
  (void)::bind(taken, reinterpret_cast<sockaddr*>(&a), (socklen_t)(offsetof(sockaddr_un, sun_path) + sizeof name - 1));
  const char* display = xdisplay_name();
  ASSERT_NE(display, nullptr) << "no private X server while display 0 is taken";
  EXPECT_STRNE(display, ":0");
  EXPECT_GT(xdisplay_server_pid(), 0);
  xdisplay_stop();
  ::close(taken);
}

}  // namespace
