/*
 * Builds the whole surroundings of a logging test and takes them down again. Set-up goes from
 * clock and doubles to flash, environment, /configs volume and UDP server; the LOG task is left to
 * start_logging(), so a test can first put files in place. The file helpers bypass the simulated
 * volume and work on the host folder behind it, which lets tests check what was really stored.
 */
#include "log_world.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "bsp/flash/sys_env.h"
#include "bsp/lcd/dispdrv.h"
#include "pform/application/main/log_service.h"
#include "pform/application/prov/upgrade_state.h"
#include "sim/flash.h"
#include "sim/lcd.h"
#include "support/temp_dir.h"
#include "vxworks.h"

void LogWorld::SetUp() {
  ManualClockTest::SetUp();
  sysClkRateSet(500);
  doubles::reset();
  dispdrv_set_flush_request(doubles::flush_lcd);
  upgrade_register_running_reader([] { return doubles::upgrade_running.load(); });
  dir_ = make_temp_dir("log-world");
  ASSERT_FALSE(dir_.empty());
  sim::set_state_dir(dir_);
  ASSERT_TRUE(sim::flash_open(dir_ + "/flash.bin"));
  // Blank flash before the environment is initialised, so no setting from an earlier test is
  // carried over.
  sim::flash_erase_all();
  sys_initenv();
  EnvInit();
  std::string configs = dir_ + "/configs";
  ::mkdir(configs.c_str(), 0755);
  vol_ = sim::volume_mount_host_dir(configs);
  ASSERT_NE(vol_, nullptr);
  server_ = private_loopback_address(5);
  ASSERT_EQ(sys_setenv("IPA_SVR", server_.c_str()), 0);
  ASSERT_EQ(sys_setenv("IPA", "127.0.0.9"), 0);
  ASSERT_STREQ(sys_getenv("IPA_SVR"), server_.c_str());
  // The server has to listen before the first remote line goes out, as a UDP datagram sent to a
  // closed port is lost.
  log_server_ = std::make_unique<UdpLogServer>(server_, 10111);
  ASSERT_TRUE(log_server_->started());
  save_log_flag = 1;
  send_log_flag = 0;
  sim::lcd_model_reset();
}

void LogWorld::TearDown() {
  dispdrv_set_flush_request(nullptr);
  log_server_.reset();
  ManualClockTest::TearDown();
  sim::volume_unmount();
  sim::flash_close();
  sim::lcd_model_reset();
  // Last, because the mounted folder and the flash file both lie inside dir_.
  std::string cmd = "rm -rf '" + dir_ + "'";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
}

void LogWorld::start_logging() {
  init_log_msg_file();
  // A failed assertion here only leaves this function; the calling test runs on.
  ASSERT_EQ(logtask_create(), 1);
  settle();
}

std::string LogWorld::host_file(const std::string& p) const {
  // The leading "/configs" is cut off and the host folder put in its place, so p must start with
  // it; "/configs/a" becomes dir_ + "/configs/a".
  std::ifstream in(dir_ + "/configs" + p.substr(std::string("/configs").size()), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void LogWorld::write_host_file(const std::string& p, const std::string& bytes) const {
  std::string path = dir_ + "/configs" + p.substr(std::string("/configs").size());
  std::string parent = path.substr(0, path.rfind('/'));
  ::mkdir(parent.c_str(), 0755);
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool LogWorld::host_exists(const std::string& p) const {
  struct stat st;
  return ::stat((dir_ + "/configs" + p.substr(std::string("/configs").size())).c_str(), &st) == 0;
}

std::vector<std::string> LogWorld::file_slots() const {
  std::string f = host_file(ERRLOG_PATH);
  std::vector<std::string> v;
  if (f.size() < (size_t)ERRLOG_FILE_BYTES) return v;
  // strnlen stops at 80, so a slot without a terminator doesn't run on into the next one.
  for (int i = 0; i < ERRLOG_SLOTS; ++i) v.push_back(std::string(f.c_str() + i * 80, strnlen(f.c_str() + i * 80, 80)));
  return v;
}

uint32_t LogWorld::file_index() const {
  std::string f = host_file(ERRLOG_PATH);
  // A missing or short file gives a value that no slot index can have, so it is not mistaken for
  // index 0.
  if (f.size() < (size_t)ERRLOG_FILE_BYTES) return 0xFFFFFFFFu;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(f.data()) + 8000;
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
