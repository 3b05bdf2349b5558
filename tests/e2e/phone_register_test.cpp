// The telephone registers by itself, as on a desk: after "Running..." the
// graphical task starts, shows its first window and sends the registration
// request (REGIST, id 29, 4 bytes) through "APPCM"; nothing is typed at the
// console, and the PBX simulator takes the whole registration.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "phone_run.h"
#include "support/pbx_peer.h"
#include "support/temp_dir.h"

namespace {


TEST(PhoneRegister, TheGraphicalTaskRegistersTheTelephoneWithoutAConsoleCommand) {
  TempDir dir("phone-reg");
  ASSERT_TRUE(dir.ok());
  std::string flash = dir.path() + "/flash.bin";
  std::string tool = std::string(PHONE_BINARY_DIR) + "/tools/flashtool/flashtool";
  ASSERT_EQ(std::system((tool + " create " + flash + " >/dev/null").c_str()), 0);
  // addresses of its own, apart from the other tests' telephones and simulators
  std::string keys =
      " IPA=127.0.0.42 IPA_GATEWAY=127.0.0.41 DNS1=127.0.0.41 SYSTEM_IP=127.0.0.41 IPA_SVR=127.0.0.41"
      " 'BLINE_MAC0=cpmac(0,0)host:file e=127.0.0.42:ff000000 g=127.0.0.41'"
      " 'BLINE_ESWITCH=esw(3,0)host:file e=127.0.0.42:ff000000 g=127.0.0.41'";
  ASSERT_EQ(std::system((tool + " provision " + flash + " --loopback" + keys + " >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((tool + " dspimage " + flash + " >/dev/null").c_str()), 0);
  PbxPeer pbx("127.0.0.41", "127.0.0.42");
  ASSERT_TRUE(pbx.started()) << pbx.error();
  Phone phone(dir.path());
  ASSERT_TRUE(phone.wait_for("..... Running .....", 60000)) << phone.out();
  size_t running = phone.out().find("..... Running .....");
  // the graphical task's loop runs, then its request goes out
  ASSERT_TRUE(phone.wait_for("make_window::cm_fd=", 20000, running)) << phone.out().substr(running);
  ASSERT_TRUE(phone.wait_for("Q_KV_CM_REQ_REGIST", 20000, running)) << phone.out().substr(running);
  // the call manager takes it as a normal registration, and the simulator
  // sees the whole registration to its last message (WIDE_INITIAL_END)
  EXPECT_TRUE(phone.wait_for("normal regist start", 20000, running)) << phone.out().substr(running);
  bool done = wait_until([&] { return pbx_saw_registration(pbx); }, 40000);
  EXPECT_TRUE(done) << phone.out().substr(running);
  EXPECT_EQ(phone.out().find("regist: the registration request is sent"), std::string::npos)
      << "no console command stands in for it";
  phone.type("exit");
}

}  // namespace
