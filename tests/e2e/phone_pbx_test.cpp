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

#include "phone_run.h"
#include "support/pbx_peer.h"

namespace {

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
    // the first start formats the flash volume: a minute on a busy host
    ASSERT_TRUE(phone.wait_for("[BOOTMSG] RTP: Task created.", 60000)) << phone.out();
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
