/*
 * Builds upgrade files and runs the upgrade code against a simulated telephone, recording what
 * that code shows, logs and asks to restart. SetUp boots the fresh flash, provisions a new public
 * key, mounts a host folder as the volume and installs the recorders; TearDown detaches them and
 * deletes the folder. A test typically builds a file, signs it with the provisioned or the other
 * key, calls the upgrade inside run_task, and then inspects flash, records or host files. The
 * records are globals behind one lock, because telephone tasks append while the test reads.
 */
#include "upgrade_world.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_display.h"
#include "pform/application/prov/upgrade_param.h"
#include "sim/flash.h"
#include "vxworks.h"

namespace upgrade_test {
namespace {
std::mutex g_mx;
std::vector<std::string> g_panel, g_logs, g_restarts;
void note(std::vector<std::string>& v, const std::string& s) {
  std::lock_guard<std::mutex> lk(g_mx);
  v.push_back(s);
}
// Copies under the lock, so a caller can walk the result while a task is still adding lines.
std::vector<std::string> copy(const std::vector<std::string>& v) {
  std::lock_guard<std::mutex> lk(g_mx);
  return v;
}
}  // namespace
std::vector<std::string> panel() { return copy(g_panel); }
std::vector<std::string> logs() { return copy(g_logs); }
std::vector<std::string> restarts() { return copy(g_restarts); }
void clear_records() {
  std::lock_guard<std::mutex> lk(g_mx);
  g_panel.clear();
  g_logs.clear();
  g_restarts.clear();
}

// Panel calls share one list, which keeps the order between clears, texts, bars and flushes
// testable.
const UpgradeDisplay kDisplay = {
    [] { note(g_panel, "clear"); },
    [](const char* t) { note(g_panel, std::string("title:") + t); },
    [](int l, const char* t) { note(g_panel, "line " + std::to_string(l) + ":" + t); },
    [](int l, int v, int f) { note(g_panel, "bar " + std::to_string(l) + ":" + std::to_string(v) + "/" + std::to_string(f)); },
    [] { note(g_panel, "flush"); },
};
// A restart is just noted here and nothing resets, so the test can go on to inspect the flash.
const UpgradeServices kServices = {
    [](const char* t) { note(g_logs, t); },
    [](const char* r) { note(g_restarts, r); },
    nullptr,
};
}  // namespace upgrade_test

// The same seed and size give the same bytes, so a test can regenerate the code and compare it
// with flash.
std::vector<uint8_t> image_code(const ImageSpec& spec) {
  std::vector<uint8_t> code(spec.code_size);
  uint32_t x = spec.seed * 2654435761u + 7;
  for (auto& b : code) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23 because the low bits of such a generator repeat quickly: bit 0
    // alternates, while bit 16 has a period of 131072 steps.
    b = (uint8_t)(x >> 16);
  }
  return code;
}

std::vector<uint8_t> build_image(const ImageSpec& spec) {
  std::vector<uint8_t> code = image_code(spec);
  std::vector<uint8_t> body;
  // Boot images carry filler ahead of the code; code_length leaves it out, so the body is longer
  // than the header says.
  if (spec.options & FLASH_IMAGE_OPT_BOOT) body.assign(UPGRADE_PSP_SKIP, 0xA5);
  body.insert(body.end(), code.begin(), code.end());
  FlashImageHeader h{};
  h.magic = FLASH_IMAGE_MAGIC;
  h.code_length = (uint32_t)code.size();
  h.code_offset = FLASH_IMAGE_HEADER_LEN;
  h.dest_address = 0x94020000;
  h.exec_address = 0x94020400;
  h.header_checksum = flash_image_header_sum(h);
  h.code_checksum = flash_image_code_sum(body.data(), code.size());
  h.options = spec.options;
  std::vector<uint8_t> f(UPGRADE_PREFIX_LEN + FLASH_IMAGE_HEADER_LEN);
  upgrade_prefix_encode(spec.version, spec.date.c_str(), f.data());
  flash_image_header_encode(h, f.data() + UPGRADE_PREFIX_LEN);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

void UpgradeWorld::SetUp() {
  FreshFlashTest::SetUp();
  sysClkRateSet(500);
  boot(false);
  EnvInit();
  // sodium_init gives 1 when already initialised by an earlier test and -1 on failure, hence the
  // test for >= 0.
  ASSERT_GE(sodium_init(), 0);
  uint8_t other_pk[32];
  crypto_sign_keypair(pk_, sk_);
  crypto_sign_keypair(other_pk, other_sk_);
  // 32 key bytes make 64 hex digits, plus the terminating zero.
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, pk_, sizeof pk_);
  ASSERT_EQ(sys_setenv(UPGRADE_KEY_SETTING, hex), 0);
  configs_dir_ = dir_ + "/configs";
  ::mkdir(configs_dir_.c_str(), 0755);
  ASSERT_NE(sim::volume_mount_host_dir(configs_dir_), nullptr);
  upgrade_param = UpgradeParam{};
  upgrade_progress = 0;
  set_phone_upgrade(0);
  upgrade_test::clear_records();
  BOOT_KEY = 2;
  upgrade_set_display(&upgrade_test::kDisplay);
  upgrade_set_services(&upgrade_test::kServices);
  // Comes last so that erases caused by the set-up itself are not counted.
  sim::flash_stats_reset();
}

void UpgradeWorld::TearDown() {
  upgrade_set_display(nullptr);
  upgrade_set_services(nullptr);
  upgrade_set_signature(nullptr, 0);
  FreshFlashTest::TearDown();
  sim::volume_unmount();
  std::string cmd = "rm -rf '" + configs_dir_ + "'";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << configs_dir_;
}

std::vector<uint8_t> UpgradeWorld::sign(const std::vector<uint8_t>& file) const {
  std::vector<uint8_t> sig(crypto_sign_BYTES);
  crypto_sign_detached(sig.data(), nullptr, file.data(), file.size(), sk_);
  return sig;
}

std::vector<uint8_t> UpgradeWorld::sign_with_other_key(const std::vector<uint8_t>& file) const {
  std::vector<uint8_t> sig(crypto_sign_BYTES);
  crypto_sign_detached(sig.data(), nullptr, file.data(), file.size(), other_sk_);
  return sig;
}

bool UpgradeWorld::run_task(const std::function<void()>& fn, uint64_t max_ms, uint64_t step_ms) {
  // Shared with the task, which may outlive this call after a timeout; whatever fn captured by
  // reference must then still exist.
  auto done = std::make_shared<std::atomic<bool>>(false);
  spawn_fn("tUpgTest", [fn, done] {
    fn();
    *done = true;
  });
  // Time moves in whole steps: max_ms 25 with step_ms 10 advances 30 ms. A step of 0 would never
  // reach the limit.
  for (uint64_t t = 0; t < max_ms && !*done; t += step_ms) advance_ms(step_ms);
  return done->load();
}

std::vector<uint8_t> UpgradeWorld::section(const char* name, size_t n) const {
  uint32_t base = flash_test::section_base(name);
  return sim::flash_snapshot(base - FLASH_START_ADDR, (uint32_t)n);
}

// Counts whole blocks, so erases made for a neighbour sharing a block are included. An offset of
// 0x20000 and size 0x20000 with 0x10000-byte blocks covers blocks 2 and 3.
uint64_t UpgradeWorld::section_erases(const char* name) const {
  uint32_t base = flash_test::section_base(name) - FLASH_START_ADDR;
  uint32_t size = flash_test::section_size(name);
  uint32_t bs = sim::flash_block_size();
  uint64_t n = 0;
  for (uint32_t b = base / bs; b <= (base + size - 1) / bs; ++b) n += sim::flash_block_stats(b).erases;
  return n;
}

// The path must start with "/configs", which is cut off by length without a check. A file that
// cannot be opened reads as an empty string.
std::string UpgradeWorld::host_file(const std::string& p) const {
  std::ifstream in(configs_dir_ + p.substr(std::strlen("/configs")), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void UpgradeWorld::write_host_file(const std::string& p, const std::string& bytes) const {
  std::string path = configs_dir_ + p.substr(std::strlen("/configs"));
  // Creates one missing folder level; deeper parents must already exist.
  std::string parent = path.substr(0, path.rfind('/'));
  ::mkdir(parent.c_str(), 0755);
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool UpgradeWorld::host_exists(const std::string& p) const {
  struct stat st;
  return ::stat((configs_dir_ + p.substr(std::strlen("/configs"))).c_str(), &st) == 0;
}
