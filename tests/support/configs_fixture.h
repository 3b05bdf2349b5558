// A fresh, empty /configs volume on the manual clock: a host folder
// "<temporary folder>/configs" mounted as the volume for the test, unmounted
// and removed after it. put() and get() reach the files from the host side.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/volume.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

class FreshConfigsTest : public ManualClockTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The host file behind "/configs/<name>".
  std::string host_path(const std::string& name) const { return host_ + "/" + name; }
  void put(const std::string& name, const std::string& data);
  std::string get(const std::string& name) const;

  std::string base_;  // the temporary folder
  std::string host_;  // base_ + "/configs"
  sim::HostDirVolume* vol_ = nullptr;

 private:
  std::unique_ptr<TempDir> dir_;
};
