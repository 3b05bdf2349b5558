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

#include "replay_world.h"
#include "fuzz/fuzz_dspcmd.h"
#include "fuzz/fuzz_eapol.h"
#include "fuzz/fuzz_ppp.h"
#include "fuzz/fuzz_pppoe_env.h"
#include "fuzz/fuzz_receive_entries.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

namespace {

class NetReplay : public ReplayWorld {};

TEST_F(NetReplay, PppLinkFrames) { replay("ppp", fuzz_entry::ppp_link_one); }
TEST_F(NetReplay, PppoeReconnectionKeys) { replay("pppoeenv", fuzz_entry::pppoe_env_one); }
TEST_F(NetReplay, Dot1xRelayAndSupplicantFrames) { replay("eapol", fuzz_entry::eapol_one); }
TEST_F(NetReplay, DspCommandLines) { replay("dspcmd", fuzz_entry::dsp_command_one); }

}  // namespace
