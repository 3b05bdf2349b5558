// One PBX simulator for every telephone of an address range: telephones of
// the range, each with its own user id and password, register with it from
// their own addresses, the answers of each going to it alone; a wrong
// password is refused for that telephone only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "phone_run.h"
#include "support/pbx_peer.h"
#include "support/temp_dir.h"

namespace {

bool sh(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

const char* const kPbx = "127.0.0.41";

struct Set {
  Set(std::string i, std::string u, std::string p) : ip(std::move(i)), id(std::move(u)), pass(std::move(p)) {}
  std::string ip, id, pass;  // the telephone's address and the account it is provisioned with
  TempDir dir{"phone-range"};
  std::unique_ptr<Phone> phone;
  bool provision() {
    std::string ft = std::string(PHONE_BINARY_DIR) + "/tools/flashtool/flashtool ";
    std::string flash = dir.path() + "/flash.bin";
    return dir.ok() && sh(ft + "create " + flash + " >/dev/null") &&
           sh(ft + "provision " + flash + " --loopback --phone " + ip + " --pbx " + kPbx + " PHONE_ID=" + id +
              " PHONE_PASS=" + pass + " >/dev/null") &&
           sh(ft + "dspimage " + flash + " >/dev/null");
  }
};

// The starts of the registration (PHONE_START) the simulator had from `ip`.
int starts_from(PbxPeer& pbx, const std::string& ip) {
  pbx.sync();
  int n = 0;
  for (const PbxPeer::Got& g : pbx.received())
    n += g.from_ip == ip && g.name == "WIDE_PHONE_START";
  return n;
}

TEST(PhonePbxRange, TelephonesOfTheRangeRegisterEachWithItsOwnAccount) {
  Set a{"127.0.0.42", "4201", "pw-a"}, b{"127.0.0.43", "4302", "pw-b"}, c{"127.0.0.44", "4403", "wrong"};
  TempDir conf("phone-range-accounts");
  ASSERT_TRUE(conf.ok());
  const std::string accounts = conf.path() + "/accounts";
  std::ofstream(accounts) << "# address id password\n"
                          << "127.0.0.42 4201 pw-a\n127.0.0.43 4302 pw-b\n127.0.0.44 4403 pw-c\n";
  for (Set* s : {&a, &b, &c}) ASSERT_TRUE(s->provision()) << s->ip;
  PbxPeer pbx(kPbx, "127.0.0.42", "--phones 127.0.0.42-127.0.0.44 --accounts " + accounts);
  ASSERT_TRUE(pbx.started()) << pbx.error();
  for (Set* s : {&a, &b, &c}) s->phone = std::make_unique<Phone>(s->dir.path());

  // a and b register; c, refused, starts its registration again
  wait_until([&] { return pbx_saw_registration(pbx, a.ip) && pbx_saw_registration(pbx, b.ip) &&
                          starts_from(pbx, c.ip) >= 2; },
             60000);
  EXPECT_TRUE(pbx_saw_registration(pbx, a.ip)) << a.phone->out();
  EXPECT_TRUE(pbx_saw_registration(pbx, b.ip)) << b.phone->out();
  EXPECT_GE(starts_from(pbx, c.ip), 2) << c.phone->out();
  EXPECT_FALSE(pbx_saw_registration(pbx, c.ip));
  for (Set* s : {&a, &b, &c}) s->phone->type("exit");
}

}  // namespace
