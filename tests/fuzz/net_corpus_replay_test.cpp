// Replays the committed inputs of the fuzz targets of the network set-up and
// the "dsp" command (the PPP-over-Ethernet link in each phase, the PPPoE
// fast-reconnection keys, the 802.1X relay and supplicant, the words of the
// command) under the sanitizers of the ordinary build, on a fresh telephone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "fuzz/fuzz_dspcmd.h"
#include "fuzz/fuzz_eapol.h"
#include "fuzz/fuzz_ppp.h"
#include "fuzz/fuzz_pppoe_env.h"
#include "fuzz/fuzz_receive_entries.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class NetReplay : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    sim::console_set_echo(false);
    dir_ = make_temp_dir("net-fuzz-replay");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(fuzz_entry::receive_world_start(dir_));
  }
  void TearDown() override {
    ManualClockTest::TearDown();
    sim::volume_unmount();
    sim::flash_close();
    sim::console_set_echo(true);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void replay(const char* target, int (*entry)(const uint8_t*, size_t)) {
    std::vector<std::string> files = fuzz_corpus(target);
    ASSERT_FALSE(files.empty()) << target;
    for (const auto& f : files) {
      std::vector<uint8_t> b = fuzz_input(f);
      EXPECT_EQ(entry(b.data(), b.size()), 0) << f;
    }
  }
  std::string dir_;
};

TEST_F(NetReplay, PppLinkFrames) { replay("ppp", fuzz_entry::ppp_link_one); }
TEST_F(NetReplay, PppoeReconnectionKeys) { replay("pppoeenv", fuzz_entry::pppoe_env_one); }
TEST_F(NetReplay, Dot1xRelayAndSupplicantFrames) { replay("eapol", fuzz_entry::eapol_one); }
TEST_F(NetReplay, DspCommandLines) { replay("dspcmd", fuzz_entry::dsp_command_one); }

}  // namespace
