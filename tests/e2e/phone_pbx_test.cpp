// The telephone and the PBX simulator as `make run` starts them: with the
// loopback provisioning the telephone listens for IAP on its own address
// 127.0.0.2, port 6000, and takes in what the PBX at 127.0.0.1 sends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/pbx_peer.h"

namespace {

// The telephone with its console on pipes, read as it prints.
class Phone {
 public:
  explicit Phone(const std::string& dir) {
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      execl(PHONE_EXE, PHONE_EXE, "--state", dir.c_str(), (char*)nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Phone() {
    if (to_ >= 0) close(to_);
    if (pid_ > 0) {
      int st;
      for (int i = 0; i < 300 && waitpid(pid_, &st, WNOHANG) == 0; ++i) usleep(10000);
      if (waitpid(pid_, &st, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &st, 0);
      }
    }
    close(from_);
  }
  void type(const std::string& line) {
    std::string l = line + "\n";
    EXPECT_EQ(write(to_, l.data(), l.size()), (ssize_t)l.size());
  }
  // Reads until `text` has been printed or `ms` of real time have passed.
  bool wait_for(const std::string& text, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out_.find(text) == std::string::npos) {
      int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                     .count();
      if (left <= 0) return false;
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return false;
      char buf[4096];
      ssize_t n = read(from_, buf, sizeof buf);
      if (n <= 0) return false;
      out_.append(buf, (size_t)n);
    }
    return true;
  }
  const std::string& out() const { return out_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string out_;
};

TEST(PhoneAndPbx, TheTelephoneHearsThePbxOnItsOwnAddress) {
  char dir[] = "/tmp/phone-pbx-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string flash = std::string(dir) + "/flash.bin";
  std::string tool = std::string(PHONE_BINARY_DIR) + "/tools/flashtool/flashtool";
  ASSERT_EQ(std::system((tool + " create " + flash + " >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((tool + " provision " + flash + " --loopback >/dev/null").c_str()), 0);
  // the factory's DSP image: without it the bring-up stops before ROOT
  ASSERT_EQ(std::system((tool + " dspimage " + flash + " >/dev/null").c_str()), 0);
  PbxPeer pbx("127.0.0.1");
  ASSERT_TRUE(pbx.started()) << pbx.error();
  {
    Phone phone(dir);
    // the call manager starts in ROOT, once the address is known; its IAP
    // traces show from level 0 on
    ASSERT_TRUE(phone.wait_for("[BOOTMSG] RTP: Task created.", 20000)) << phone.out();
    phone.type("spy IAP 0");
    ASSERT_TRUE(phone.wait_for("spy: IAP at level 0", 5000)) << phone.out();
    // the PBX's CALL_STATUS to 127.0.0.2:6000 is read and traced by name on
    // the IAP channel (shown on the console while no trace level is set);
    // before the telephone has registered with it, it is not acted upon
    std::vector<uint8_t> status = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x0D, 0x02, 0x8B, 0x10, 0x11, 0x11, 0x03, 0x06};
    bool heard = false;
    for (int i = 0; i < 50 && !heard; ++i) {
      pbx.send(status);
      heard = phone.wait_for("LARGE_CALL_STATUS", 200);
    }
    EXPECT_TRUE(heard) << phone.out();
    phone.type("exit");
  }
  std::string rm = std::string("rm -rf ") + dir;
  EXPECT_EQ(std::system(rm.c_str()), 0);
}

}  // namespace
