// The README's recipe for two telephones side by side, run as it is written
// there: each state folder provisioned with its telephone's and its PBX's
// addresses, a PBX simulator for each, and each telephone registers with its
// own PBX from its own address.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "phone_run.h"
#include "support/pbx_peer.h"
#include "support/temp_dir.h"

namespace {

// The recipe's commands with the first telephone's addresses, as the README
// gives them (DIR the state folder).
const char* const kRecipe[] = {
    "flashtool\ncreate DIR/flash.bin",
    "flashtool provision DIR/flash.bin --loopback --phone 127.0.0.11 --pbx\n127.0.0.12",
    "flashtool dspimage DIR/flash.bin",
    "`--addr 127.0.0.12 --phone 127.0.0.11`",
    "build/phone --state DIR`",
};

std::string readme() {
  std::ifstream in(std::string(PHONE_SOURCE_DIR) + "/README.md");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool sh(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

struct Station {
  std::string phone_ip, pbx_ip;
  TempDir dir{"phone-pair"};
  std::unique_ptr<PbxPeer> pbx;
  std::unique_ptr<Phone> phone;

  // flashtool create, provision --loopback --phone --pbx, dspimage
  bool provision() {
    std::string ft = std::string(PHONE_BINARY_DIR) + "/tools/flashtool/flashtool ";
    std::string flash = dir.path() + "/flash.bin";
    return dir.ok() && sh(ft + "create " + flash + " >/dev/null") &&
           sh(ft + "provision " + flash + " --loopback --phone " + phone_ip + " --pbx " + pbx_ip + " >/dev/null") &&
           sh(ft + "dspimage " + flash + " >/dev/null");
  }
  // the simulator with --addr PBX --phone PHONE, then build/phone --state DIR (it registers by itself)
  bool start() {
    pbx = std::make_unique<PbxPeer>(pbx_ip, phone_ip);
    if (!pbx->started()) return false;
    phone = std::make_unique<Phone>(dir.path());
    return true;
  }
  // INITIAL_END from the telephone's own address: the registration is done
  bool registered() { return pbx_saw_registration(*pbx, phone_ip); }
  // every datagram the PBX had came from the telephone's own address
  std::vector<std::string> senders() {
    std::vector<std::string> v;
    for (const auto& g : pbx->received())
      if (std::find(v.begin(), v.end(), g.from_ip) == v.end()) v.push_back(g.from_ip);
    return v;
  }
};

TEST(PhonePair, TheReadmesRecipeGivesTwoTelephonesRegisteredAtTheirOwnAddresses) {
  const std::string text = readme();
  for (const char* step : kRecipe) EXPECT_NE(text.find(step), std::string::npos) << "the README no longer says: " << step;

  Station a{"127.0.0.11", "127.0.0.12"}, b{"127.0.0.21", "127.0.0.22"};
  for (Station* s : {&a, &b}) ASSERT_TRUE(s->provision()) << s->phone_ip;
  for (Station* s : {&a, &b}) ASSERT_TRUE(s->start()) << s->phone_ip << ": " << s->pbx->error();
  // two first starts format their flash volumes at once: on a loaded host
  // that takes over a minute
  wait_until([&] { return a.registered() && b.registered(); }, 120000);
  EXPECT_TRUE(a.registered()) << a.phone->out();
  EXPECT_TRUE(b.registered()) << b.phone->out();
  EXPECT_EQ(a.senders(), std::vector<std::string>{"127.0.0.11"});
  EXPECT_EQ(b.senders(), std::vector<std::string>{"127.0.0.21"});
  for (Station* s : {&a, &b}) s->phone->type("exit");
}

}  // namespace
