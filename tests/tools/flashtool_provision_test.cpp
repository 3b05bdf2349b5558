// flashtool provision and env: the telephone's and the PBX's addresses as
// options reach every key that carries them (the boot lines among them,
// from which the telephone takes its address), a bad address writes
// nothing, and the environment's dump shows no password.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/fat_tools.h"
#include "support/temp_dir.h"

namespace {

int run(const std::string& args, std::string* out) { return fat_tools::flashtool(args, out); }

// The value of a key in `flashtool env`'s listing ("\nKEY<pad>\tVALUE").
std::string value_of(const std::string& env, const std::string& key) {
  std::string padded = key;
  padded.resize(13 > key.size() ? 13 : key.size(), ' ');
  size_t at = env.find("\n" + padded + "\t");
  if (at == std::string::npos) return "(missing)";
  at += 1 + padded.size() + 1;
  return env.substr(at, env.find('\n', at) - at);
}

class FlashtoolProvision : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    img_ = dir_.path() + "/flash.bin";
    std::string out;
    ASSERT_EQ(run("create " + img_, &out), 0) << out;
  }
  std::string env() {
    std::string out;
    EXPECT_EQ(run("env " + img_, &out), 0) << out;
    return out;
  }
  TempDir dir_{"flashtool-provision"};
  std::string img_;
};

TEST_F(FlashtoolProvision, ThePhoneAndPbxAddressesReachEveryKeyThatCarriesThem) {
  struct Case {
    const char* args;
    const char* phone;  // IPA and the boot lines' own address
    const char* pbx;    // SYSTEM_IP, gateway, DNS1, IPA_SVR and the boot lines' gateway
  };
  const Case cases[] = {
      {"--loopback", "127.0.0.2", "127.0.0.1"},
      {"--loopback --phone 127.0.0.11 --pbx 127.0.0.12", "127.0.0.11", "127.0.0.12"},
      {"--phone 127.0.0.21", "127.0.0.21", "127.0.0.12"},  // the PBX's stays
      {"--pbx 127.0.0.22", "127.0.0.21", "127.0.0.22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    ASSERT_EQ(run("provision " + img_ + " " + c.args, &out), 0) << out;
    std::string e = env();
    EXPECT_EQ(value_of(e, "IPA"), c.phone) << e;
    for (const char* k : {"SYSTEM_IP", "IPA_GATEWAY", "DNS1", "IPA_SVR"}) EXPECT_EQ(value_of(e, k), c.pbx) << k;
    std::string line = std::string("host:file e=") + c.phone + ":ff000000 g=" + c.pbx;
    EXPECT_EQ(value_of(e, "BLINE_MAC0"), std::string("cpmac(0,0)") + line);
    EXPECT_EQ(value_of(e, "BLINE_ESWITCH"), std::string("esw(3,0)") + line);
  }
}

TEST_F(FlashtoolProvision, ABadAddressWritesNothing) {
  std::string out;
  ASSERT_EQ(run("provision " + img_ + " --loopback", &out), 0) << out;
  for (const char* bad : {"--phone 127.0.0", "--pbx host.example", "--phone", "--pbx '127.0.0.1 x'"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(run("provision " + img_ + " PHONE_ID=4711 " + bad, &out), 1) << out;
    EXPECT_NE(out.find("needs an IPv4 address"), std::string::npos) << out;
    std::string e = env();
    EXPECT_EQ(value_of(e, "IPA"), "127.0.0.2");
    EXPECT_EQ(value_of(e, "PHONE_ID"), "(missing)") << "nothing of the line is written";
  }
}

TEST_F(FlashtoolProvision, EnvShowsNoPassword) {
  std::string out;
  ASSERT_EQ(run("provision " + img_ + " PHONE_PASS=pw-one PHONE_PASS_3=pw-three UPLD_PASS=pw-upload ADSL_PASS=pw-adsl "
                "8021X_PWD=pw-dot1x PHONE_ID=2001",
                &out),
            0)
      << out;
  std::string e = env();
  for (const char* k : {"PHONE_PASS", "PHONE_PASS_3", "UPLD_PASS", "ADSL_PASS", "8021X_PWD"})
    EXPECT_EQ(value_of(e, k), "********") << k;
  EXPECT_EQ(e.find("pw-"), std::string::npos) << e;
  EXPECT_EQ(value_of(e, "PHONE_ID"), "2001");
}

}  // namespace
