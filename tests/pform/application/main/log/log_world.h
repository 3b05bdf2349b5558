// A telephone with its boot environment on a fresh simulated flash, a fresh
// /configs volume in a temporary folder, the manual clock, and a real UDP
// log server on an address of this test process's own.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "doubles.h"
#include "peers.h"
#include "sim/volume.h"
#include "support/sim_fixture.h"

class LogWorld : public ManualClockTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // init_log_msg_file and logtask_create, as the bring-up does.
  void start_logging();
  // The bytes of a file under /configs (empty when missing), via the host folder.
  std::string host_file(const std::string& configs_path) const;
  void write_host_file(const std::string& configs_path, const std::string& bytes) const;
  bool host_exists(const std::string& configs_path) const;
  // The error log's slots as the file holds them.
  std::vector<std::string> file_slots() const;
  uint32_t file_index() const;

  std::string dir_;
  std::string server_;  // the log server's address (IPA_SVR)
  sim::HostDirVolume* vol_ = nullptr;
  std::unique_ptr<UdpLogServer> log_server_;
};
