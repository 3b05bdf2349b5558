// The private X server of a telephone process starts also when another
// server (another telephone's, on this host) already holds the first display,
// and ends with the telephone even when it misses the first request to end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "sim/xdisplay.h"
#include "support/temp_dir.h"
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

// Xvfb reads SIGTERM only when it wakes: one that lands while it serves the
// closing connection of the ending telephone is seen at its next timer,
// minutes later. This server misses the first SIGTERM the same way.
TEST(PrivateDisplay, AServerThatMissesTheFirstRequestToEndStillEnds) {
  TempDir dir("xdisplay");
  ASSERT_TRUE(dir.ok());
  std::string server = dir.path() + "/server";
  {
    std::ofstream f(server);
    f << "#!/bin/sh\n"
         "trap 'if [ -n \"$asked\" ]; then exit 0; fi; asked=1' TERM\n"
         "echo 77 >&3\n"
         "while :; do sleep 0.05; done\n";
  }
  ASSERT_EQ(::chmod(server.c_str(), 0755), 0);
  sim::xdisplay_set_server(server.c_str());
  const char* display = xdisplay_name();
  ASSERT_NE(display, nullptr);
  EXPECT_STREQ(display, ":77");
  int pid = xdisplay_server_pid();
  ASSERT_GT(pid, 0);
  std::atomic<bool> stopped{false};
  std::thread stop([&] {
    xdisplay_stop();
    stopped = true;
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!stopped && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  bool ended = stopped;
  if (!ended) ::kill(pid, SIGKILL);  // lets the stop return
  stop.join();
  sim::xdisplay_set_server(nullptr);
  EXPECT_TRUE(ended) << "the watcher still waits for a server that missed its SIGTERM";
  EXPECT_NE(::kill(pid, 0), 0) << "the server outlived the stop";
}

}  // namespace
