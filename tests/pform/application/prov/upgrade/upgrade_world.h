// A telephone for the upgrade tests: a fresh flash with its sections, boot
// environment and record, a fresh /configs volume, the manual clock, an
// Ed25519 key pair whose public half is provisioned, recording stand-ins
// for the panel and the platform services, and builders of upgrade files.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bsp/flash/flash_fixture.h"
#include "pform/application/prov/upgrade_image.h"
#include "sim/volume.h"

// Describes an upgrade file to build.
struct ImageSpec {
  uint32_t options = FLASH_IMAGE_OPT_APPLICATION;
  size_t code_size = 20000;
  int version = 102;
  std::string date = "2026-12-26";
  unsigned seed = 1;
};

// The code bytes of a spec, and the whole upgrade file.
std::vector<uint8_t> image_code(const ImageSpec& spec);
std::vector<uint8_t> build_image(const ImageSpec& spec);
// A file's bytes as a string (for the TFTP servers) and back.
inline std::string as_text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// What the stand-ins saw: panel calls as text ("clear", "title:T",
// "line 2:T", "bar 1:50/100", "flush"), log lines and restart reasons.
namespace upgrade_test {
std::vector<std::string> panel();
std::vector<std::string> logs();
std::vector<std::string> restarts();
void clear_records();
}  // namespace upgrade_test

class UpgradeWorld : public FreshFlashTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A detached signature with the provisioned key, or with another one.
  std::vector<uint8_t> sign(const std::vector<uint8_t>& file) const;
  std::vector<uint8_t> sign_with_other_key(const std::vector<uint8_t>& file) const;

  // Runs fn in a task of its own, advancing the simulated clock in steps
  // until it ends (or `max_ms` of simulated time passed: false).
  bool run_task(const std::function<void()>& fn, uint64_t max_ms = 600000, uint64_t step_ms = 10);

  // The bytes of a flash section.
  std::vector<uint8_t> section(const char* name, size_t n) const;
  // Erases counted in a section's blocks since the last flash_stats_reset.
  uint64_t section_erases(const char* name) const;
  // A file of /configs as the host folder holds it.
  std::string host_file(const std::string& configs_path) const;
  void write_host_file(const std::string& configs_path, const std::string& bytes) const;
  bool host_exists(const std::string& configs_path) const;

  std::string configs_dir_;
  uint8_t pk_[32], sk_[64], other_sk_[64];
};
