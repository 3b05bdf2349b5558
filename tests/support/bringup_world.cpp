// The in-process telephone of the bring-up tests.
#include "support/bringup_world.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/sys_env.h"
#include "bsp/keypad/kpad_drv.h"
#include "sim/board.h"
#include "sim/dsp_image.h"
#include "sim/flash.h"
#include "sim/volume.h"
#include "target/boot.h"

namespace {
// Brings up the environment and flash layers without starting the board, so that sections and keys
// can be written while the telephone is off. SetUp and provision() both run it.
void storage_only() {
  sys_initenv();
  FMMInit();
  FMMConfigSections();
  flash_lock_create();
  EnvInit();
}
}  // namespace

void BringUpWorld::SetUp() {
  // A writable array, because mkdtemp writes the name it chose over the X's.
  char tmpl[] = "/tmp/bringup-test-XXXXXX";
  char* d = ::mkdtemp(tmpl);
  ASSERT_NE(d, nullptr);
  dir_ = d;
  sim::set_state_dir(dir_);
  ASSERT_TRUE(sim::flash_open(dir_ + "/flash.bin"));
  sim::flash_erase_all();
  ManualClockTest::SetUp();
  ASSERT_NE(sim::volume_mount_host_dir(dir_ + "/configs"), nullptr);
  // a fresh /configs volume starts with the build's tree, as `make run`
  // starts it: the strings, pictures and sounds of the screens
  sim::volume_set_seed_dirs({PHONE_BINARY_DIR "/configs-seed"});
  // the factory's DSP image
  storage_only();
  // The image goes into flash in three steps: the section's base and size are looked up, the whole
  // section is erased, then the bytes are programmed. Its length is kept in DSP_SIZE, since the
  // section is larger than or equal to the image.
  std::vector<uint8_t> img = sim::dsp_image_build(sim::dsp_image_default(2048, 1));
  uint32_t base = 0, size = 0;
  ASSERT_EQ(FMMGetSectionInfo("DSP", &base, &size), 0);
  ASSERT_EQ(FWBErase(base, size, 0), 1);
  ASSERT_TRUE(FWBProgramChecked(base, img.data(), img.size()));
  ASSERT_EQ(sys_setenv("DSP_SIZE", std::to_string(img.size()).c_str()), 0);
  sim::board_set_entry(usrAppInit);
  cap_ = new sim::ConsoleCapture;
}

void BringUpWorld::TearDown() {
  delete cap_;
  cap_ = nullptr;
  // Restart is off only while the base class tears down; it goes back on for the next test in this
  // process.
  sim::board_set_restart(false);
  ManualClockTest::TearDown();
  sim::board_set_restart(true);
  sim::board_set_entry(nullptr);
  sim::volume_unmount();
  sim::volume_set_seed_dirs({});
  sim::flash_close();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void BringUpWorld::provision(const std::vector<std::pair<std::string, std::string>>& keys) {
  storage_only();
  for (auto& kv : keys) ASSERT_EQ(sys_setenv(kv.first.c_str(), kv.second.c_str()), 0) << kv.first;
}

void BringUpWorld::provision_loopback() {
  // an address of its own, so that tests running side by side do not share ports
  static int n = 0;
  unsigned pid = (unsigned)::getpid();
  own_ip_ = "127." + std::to_string(1 + pid % 250) + "." + std::to_string(1 + (pid / 250 + n++) % 250) + ".2";
  provision({{"NETWORK_MODE", "STATIC"},
             {"NET_NAT_MODE", "FALSE"},
             {"IPA", own_ip_},
             {"SUBNET_MASK", "255.0.0.0"},
             {"IPA_GATEWAY", "127.0.0.1"},
             {"SYSTEM_IP", "127.0.0.1"},
             {"BLINE_ESWITCH", "esw(3,0)host:file e=" + own_ip_ + ":ff000000 g=127.0.0.1"}});
}

void BringUpWorld::power_on(uint64_t run_ms) {
  cap_->clear();
  sim::board_reset(sim::kResetConsole, "power on");
  // Time moves in whole steps of 100 ms, so a run_ms of 250 runs for 300.
  for (uint64_t t = 0; t < run_ms; t += 100) advance_ms(100);
}

bool BringUpWorld::key_place(uint32_t key, int* row, int* column) {
  const kpad_keymap_entry* map = kpad_keymap_for_model(4);
  // The map ends at key_index 128 or after KPAD_MAP_ENTRIES, whichever comes first. Without a map
  // or a match, row and column are left untouched.
  for (int i = 0; map && i < KPAD_MAP_ENTRIES && map[i].key_index != 128; ++i) {
    if (map[i].key_index == key) {
      *row = map[i].row;
      *column = map[i].column;
      return true;
    }
  }
  return false;
}

void BringUpWorld::press(uint32_t key, uint64_t hold_ms) {
  int r = 0, c = 0;
  ASSERT_TRUE(key_place(key, &r, &c)) << "key " << key << " is not on the board";
  sim::key_press(r, c);
  for (uint64_t t = 0; t < hold_ms; t += 10) advance_ms(10);
  sim::key_release(r, c);
  for (int t = 0; t < 15; ++t) advance_ms(10);
}

void BringUpWorld::type(const std::string& text) {
  // '7' becomes key 7 by its distance from '0'; characters other than digits and '.' have no key
  // index here.
  for (char ch : text) press(ch == '.' ? 14u : (uint32_t)(ch - '0'));
}

std::string BringUpWorld::console() const { return cap_->text(); }
void BringUpWorld::clear_console() { cap_->clear(); }

bool in_order(const std::string& text, const std::vector<std::string>& steps, std::string* missing) {
  size_t at = 0;
  for (const auto& s : steps) {
    size_t f = text.find(s, at);
    if (f == std::string::npos) {
      if (missing) *missing = s;
      return false;
    }
    // The search goes on behind the match, so texts may not overlap and a text listed twice must
    // appear twice: "ab" then "ba" is not found in "aba".
    at = f + s.size();
  }
  return true;
}
