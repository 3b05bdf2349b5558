// The exception register record as a person at `make run` meets it: an
// exception in a task the task-error handler does not know restarts the
// telephone program, and once it has registered again, the PBX's first date
// message has the record of the reboot reported; the first start after
// power-on has none to report.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "phone_run.h"
#include "support/cm_world.h"
#include "support/pbx_peer.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits (real time) until the simulator has had the registration's last
// message (WIDE_INITIAL_END) from the telephone.
bool registered(PbxPeer& pbx, int max_ms) { return wait_until([&] { return pbx_saw_registration(pbx); }, max_ms); }

// Asks the console for the running tasks until `name` is among them.
bool task_runs(Phone& phone, const std::string& name, int max_ms) {
  auto until = Clock::now() + std::chrono::milliseconds(max_ms);
  while (Clock::now() < until) {
    size_t from = phone.out().size();
    phone.type("tasks");
    if (phone.wait_for("tasks:", 2000, from)) {
      size_t at = phone.out().find("tasks:", from);
      if (phone.wait_for("\n", 1000, at)) {
        size_t end = phone.out().find('\n', at);
        std::string line = phone.out().substr(at, end - at) + " ";
        if (line.find(" " + name + " ") != std::string::npos) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// Sends the PBX's date message until the telephone reports its record.
bool date_until(PbxPeer& pbx, Phone& phone, const std::string& text, size_t from) {
  // 15 March 2026, 10:20:30
  std::vector<uint8_t> date = iap_datagram(_header, 0x10, 0x0F, {0, 0, 0, 15, 3, 10, 20, 30, 26});
  for (int i = 0; i < 50; ++i) {
    pbx.send(date);
    if (phone.wait_for(text, 200, from)) return true;
  }
  return false;
}

TEST(PhoneExceptionRecord, AnUnknownTaskRebootsTheTelephoneWhichThenReportsTheRecord) {
  TempDir dir("phone-exc");
  ASSERT_TRUE(dir.ok());
  std::string flash = dir.path() + "/flash.bin";
  std::string tool = std::string(PHONE_BINARY_DIR) + "/tools/flashtool/flashtool";
  ASSERT_EQ(std::system((tool + " create " + flash + " >/dev/null").c_str()), 0);
  // addresses of their own, so that other tests' telephones and simulators
  // on loopback do not meet these
  std::string keys =
      " IPA=127.0.0.22 IPA_GATEWAY=127.0.0.21 DNS1=127.0.0.21 SYSTEM_IP=127.0.0.21 IPA_SVR=127.0.0.21"
      " 'BLINE_MAC0=cpmac(0,0)host:file e=127.0.0.22:ff000000 g=127.0.0.21'"
      " 'BLINE_ESWITCH=esw(3,0)host:file e=127.0.0.22:ff000000 g=127.0.0.21'";
  ASSERT_EQ(std::system((tool + " provision " + flash + " --loopback" + keys + " >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((tool + " dspimage " + flash + " >/dev/null").c_str()), 0);
  PbxPeer pbx("127.0.0.21", "127.0.0.22");
  ASSERT_TRUE(pbx.started()) << pbx.error();
  Phone phone(dir.path());

  // power-on: registered, the first date message finds no record
  ASSERT_TRUE(phone.wait_for("[BOOTMSG] RTP: Task created.", 60000)) << phone.out();
  ASSERT_TRUE(registered(pbx, 30000)) << phone.out();
  ASSERT_TRUE(date_until(pbx, phone, "[load_exception_regs]Invalid exception register data", 0)) << phone.out();

  // the task-error handler (task "TaskErr") starts 10 s after ROOT's voice tasks
  ASSERT_TRUE(task_runs(phone, "TaskErr", 60000)) << phone.out();
  size_t before = phone.out().size();
  phone.type("exception tNetTask");
  ASSERT_TRUE(phone.wait_for("[process_exception_error]out of monitor(task name=tNetTask", 10000, before))
      << phone.out().substr(before);

  // the program starts afresh, registers again and reports the record once
  ASSERT_TRUE(phone.wait_for("[BOOTMSG] RTP: Task created.", 60000, before)) << phone.out().substr(before);
  size_t restarted = phone.out().rfind("[BOOTMSG] RTP: Task created.");
  pbx.clear();
  ASSERT_TRUE(registered(pbx, 30000)) << phone.out().substr(restarted);
  ASSERT_TRUE(date_until(pbx, phone, "[load_exception_regs]Valid exception register data", restarted))
      << phone.out().substr(restarted);
  EXPECT_TRUE(phone.wait_for("CAUSE    = ", 5000, restarted)) << phone.out().substr(restarted);
  EXPECT_TRUE(phone.wait_for("$ 0(zr):0x00000000  $ 8(t0):", 5000, restarted));
  phone.type("exit");
}

}  // namespace
