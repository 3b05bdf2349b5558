// The user-data transfer against tftpd-hpa on the loopback network: files go
// to the server and come back byte for byte, a stopped server gives the
// time-out result and leaves the local files as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "log_world.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/userdata.h"
#include "sim/volume.h"
#include "vx_tftp.h"

namespace {

// Bytes that show any change a transfer could make: every byte value, line
// ends of both kinds, and a length that is not a multiple of the block size.
std::string binary_bytes(size_t n, unsigned seed) {
  // Built at its full length and filled by index, because the bytes include zeros and a C string
  // would end at the first one.
  std::string s(n, '\0');
  // 131 is odd, so any 256 bytes in a row take all 256 values. The i >> 9 term adds one per
  // 512-byte TFTP block: with seed 1 byte 0 is 7 and byte 512 is 8. Without it neighbouring blocks
  // would be equal, and a lost or doubled block in the middle would be harder to tell from a good
  // one.
  for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  // A CR LF pair followed by a bare LF would be changed by a text-mode transfer. The length check
  // keeps the three writes inside short strings.
  if (n > 4) { s[1] = '\r'; s[2] = '\n'; s[3] = '\n'; }
  return s;
}

// Gives each test its own running TFTP server and a known ring choice. The default port, the
// time-out and the file list are global, so TearDown has to put them back for the tests that
// follow.
class UserData : public LogWorld {
 protected:
  void SetUp() override {
    LogWorld::SetUp();
    // Copied before the server assertion: gtest runs TearDown even after a fatal failure in SetUp,
    // and restore_list then already has the whole table to write back.
    saved_list_ = save_list();
    tftp_ = std::make_unique<TftpServer>();
    ASSERT_TRUE(tftp_->started()) << "in.tftpd did not start";
    // The transfer calls take an address but no port, so the server is reached by moving the
    // default port to the one it listens on.
    sim::tftp_set_default_port(tftp_->port());
    // The tests with a stopped server wait for this time-out, so it is kept shorter than the 10000
    // ms that TearDown sets again.
    sim::tftp_set_timeout_ms(1500);
    // This value is the whole content of the phone_info.ini that an upload writes, hence the "7"
    // in the checks below.
    ASSERT_EQ(sys_setenv("BELL_INDEX", "7"), 0);
  }
  void TearDown() override {
    restore_list(saved_list_);
    sim::tftp_set_default_port(69);
    sim::tftp_set_timeout_ms(10000);
    tftp_.reset();
    LogWorld::TearDown();
  }
  // Takes the table as raw bytes with its sizeof, so the zeros inside and between the names are
  // kept and restore_list writes back exactly the same size.
  static std::string save_list() { return std::string(&gConfig_files[0][0], sizeof gConfig_files); }
  static void restore_list(const std::string& s) { std::memcpy(&gConfig_files[0][0], s.data(), s.size()); }
  std::unique_ptr<TftpServer> tftp_;
  std::string saved_list_;
};

TEST_F(UserData, UploadSendsEveryFileThatExistsUnderTheExtensionNumber) {
  std::string ini = "[net]\nmode=dhcp\r\n";
  std::string book = binary_bytes(5000, 1);
  write_host_file("/configs/internal.ini", ini);
  write_host_file("/configs/kv-pbook-dat.dat", book);
  // An empty file is still a file that exists: it is sent and makes up one of the four counted.
  write_host_file("/configs/keytonevol.dat", "");
  EXPECT_EQ(upload_userdata("127.0.0.1"), 4);  // with phone_info.ini, written first
  EXPECT_EQ(tftp_->read("1000-internal.ini"), ini);
  EXPECT_EQ(tftp_->read("1000-kv-pbook-dat.dat"), book);
  EXPECT_EQ(tftp_->read("1000-phone_info.ini"), "7");
  // Asked with has() because read() also gives an empty string for a name the server does not
  // hold, so comparing contents would prove nothing here.
  EXPECT_TRUE(tftp_->has("1000-keytonevol.dat"));
  EXPECT_FALSE(tftp_->has("1000-kv-memo.dat"));
  EXPECT_EQ(host_file("/configs/phone_info.ini"), "7");  // it stays after the upload
}

TEST_F(UserData, DownloadBringsTheFilesBackByteForByteAndAppliesTheRingChoice) {
  // 70000 bytes are 136 full blocks of 512 and a last one of 368, so the transfer has to get both
  // many blocks and a short end right.
  std::string memo = binary_bytes(70000, 2);
  tftp_->write("1000-kv-memo.dat", memo);
  // The first word alone becomes the ring choice, so BELL_INDEX must end as "12" and not as the
  // whole line.
  tftp_->write("1000-phone_info.ini", "12 trailing words");
  tftp_->write("1000-internal.ini", "x");
  // Stands under another extension number. The result of 3 and the "x" in the local internal.ini
  // show that it was not taken for 1000's file.
  tftp_->write("2000-internal.ini", "another telephone's");
  // If the new bytes were merely written over the old file, 20000 old ones would remain at the end
  // and the comparison would fail.
  write_host_file("/configs/kv-memo.dat", std::string(90000, 'o'));  // longer than the new one
  EXPECT_EQ(download_userdata("127.0.0.1"), 3);
  EXPECT_EQ(host_file("/configs/kv-memo.dat"), memo);
  EXPECT_EQ(host_file("/configs/internal.ini"), "x");
  EXPECT_STREQ(sys_getenv("BELL_INDEX"), "12");
  // After a download the file is gone once its value is applied, unlike after an upload, where it
  // stays.
  EXPECT_FALSE(host_exists("/configs/phone_info.ini"));
  EXPECT_FALSE(host_exists("/configs/kv-memo.dat.part"));
  EXPECT_FALSE(host_exists("/configs/kv-alarm.dat"));  // not on the server: not made
}

TEST_F(UserData, ADownloadFromAServerWithOneFileReturnsOne) {
  tftp_->write("1000-internal.ini", "only this");
  EXPECT_EQ(download_userdata("127.0.0.1"), 1);
  EXPECT_STREQ(sys_getenv("BELL_INDEX"), "7");  // no phone_info.ini came: unchanged
}

TEST_F(UserData, AStoppedServerTimesOutAndLeavesTheLocalFileUnchanged) {
  write_host_file("/configs/internal.ini", "the local settings");
  // Stopped before the first request, so both directions must report the time-out and not a count
  // of zero files.
  tftp_->stop();
  EXPECT_EQ(download_userdata("127.0.0.1"), USERDATA_TIMEOUT);
  EXPECT_EQ(host_file("/configs/internal.ini"), "the local settings");
  EXPECT_FALSE(host_exists("/configs/internal.ini.part"));
  EXPECT_EQ(upload_userdata("127.0.0.1"), USERDATA_TIMEOUT);
}

TEST_F(UserData, ARefusedFirstFileEndsTheUploadWithOtherFailure) {
  write_host_file("/configs/internal.ini", "a");
  write_host_file("/configs/kv-alarm.dat", "b");
  // the server may not write this name: a directory stands in its place
  ASSERT_EQ(::mkdir((tftp_->dir() + "/1000-internal.ini").c_str(), 0777), 0);
  // internal.ini comes first in the transfer. Its refusal ends the whole upload, so the two files
  // checked next are never sent although both exist locally.
  EXPECT_EQ(upload_userdata("127.0.0.1"), USERDATA_TFTP_ERROR);
  EXPECT_FALSE(tftp_->has("1000-phone_info.ini"));
  EXPECT_FALSE(tftp_->has("1000-kv-alarm.dat"));
  EXPECT_EQ(host_file("/configs/phone_info.ini"), "7");  // written all the same
}

TEST_F(UserData, ABadServerAddressTouchesNoFile) {
  write_host_file("/configs/internal.ini", "keep");
  // Covers the zero address, empty text, text that is no address, and an address whose last number
  // is zero.
  for (const char* bad : {"0.0.0.0", "", "not an address", "127.0.0.0"}) {
    EXPECT_EQ(upload_userdata(bad), USERDATA_BAD_SERVER) << bad;
    EXPECT_EQ(download_userdata(bad), USERDATA_BAD_SERVER) << bad;
  }
  EXPECT_EQ(upload_userdata(nullptr), USERDATA_BAD_SERVER);
  // The address is checked before phone_info.ini is written; in the refused upload above the same
  // file does exist afterwards.
  EXPECT_FALSE(host_exists("/configs/phone_info.ini"));
  EXPECT_EQ(host_file("/configs/internal.ini"), "keep");
  EXPECT_TRUE(tftp_->read("1000-internal.ini").empty());
}

TEST_F(UserData, AnExtensionNumberThatIsNoPlainNameSendsAndFetchesNothing) {
  write_host_file("/configs/internal.ini", "keep");
  tftp_->write("1000-internal.ini", "theirs");
  // The names hold a climb out of the folder, an inner slash, a lone dot, a blank, a backslash and
  // a control character. The last literal is split because a hex escape would otherwise take the
  // digit 1 as part of itself.
  for (const char* ext : {"../../escape", "1000/../x", ".", "10 00", "a\\b", "\x7f" "1"}) {
    doubles::phone_id = ext;
    std::string out;
    {
      sim::ConsoleCapture cap;
      EXPECT_EQ(upload_userdata("127.0.0.1"), USERDATA_TFTP_ERROR) << ext;
      EXPECT_EQ(download_userdata("127.0.0.1"), USERDATA_TFTP_ERROR) << ext;
      out = cap.text();
    }
    // Both functions print the refusal under their own name, so one of them skipping the check
    // would be noticed.
    EXPECT_NE(out.find("[upload_userdata]Refused remote file name ["), std::string::npos) << out;
    EXPECT_NE(out.find("[download_userdata]Refused remote file name ["), std::string::npos) << out;
  }
  // nothing reached the server's folder but what was there, nothing came back
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tftp_->dir())) names.push_back(e.path().filename());
  // Comparing the full listing also catches an upload stored in this folder under some unexpected
  // name.
  EXPECT_EQ(names, std::vector<std::string>{"1000-internal.ini"});
  EXPECT_EQ(host_file("/configs/internal.ini"), "keep");
}

TEST_F(UserData, AListThatStartsWithItsEndTransfersNothing) {
  // The marker in the first slot makes the list empty. Even phone_info.ini is then not counted, so
  // both calls return 0; TearDown restores the overwritten slot.
  std::strcpy(gConfig_files[0], "end_of_config");
  write_host_file("/configs/internal.ini", "a");
  tftp_->write("1000-internal.ini", "b");
  EXPECT_EQ(upload_userdata("127.0.0.1"), 0);
  EXPECT_EQ(download_userdata("127.0.0.1"), 0);
  EXPECT_EQ(host_file("/configs/internal.ini"), "a");
}

TEST_F(UserData, ReloadTakesTheFirstWordOfAtMost15Characters) {
  // The leading blanks are skipped and the 19-digit word is cut after 15 characters, which gives
  // 123456789012345.
  write_host_file("/configs/phone_info.ini", "  1234567890123456789 x");
  reload_phone_info();
  EXPECT_STREQ(sys_getenv("BELL_INDEX"), "123456789012345");
  delete_phone_info();
  reload_phone_info();  // missing: unchanged
  EXPECT_STREQ(sys_getenv("BELL_INDEX"), "123456789012345");
}

}  // namespace

namespace {

TEST_F(UserData, TraceFileGoesToTheServerWithTheShellCommand) {
  init_log_msg_file();
  write_host_file("/configs/logs/log_tt_msg_1.txt", "\n\n[0001] 250101-120000 current\n\n\n");
  write_host_file("/configs/logs/log_tt_msg_2.txt", "\n\n[0001] 250101-120000 other\n\n\n");
  // The last argument picks the trace file: after the initialisation 1 sends log_tt_msg_1.txt and
  // 0 sends log_tt_msg_2.txt.
  EXPECT_EQ(tftp_log_get("now.txt", "127.0.0.1", 1), 0);
  EXPECT_EQ(tftp_log_get("before.txt", "127.0.0.1", 0), 0);
  EXPECT_EQ(tftp_->read("now.txt"), host_file("/configs/logs/log_tt_msg_1.txt"));
  EXPECT_EQ(tftp_->read("before.txt"), host_file("/configs/logs/log_tt_msg_2.txt"));
  // A missing name or an empty address is turned down with 1, which keeps it apart from 4 for an
  // address that cannot be used and 6 for a server that does not answer.
  EXPECT_EQ(tftp_log_get(nullptr, "127.0.0.1", 1), 1);
  EXPECT_EQ(tftp_log_get("x", "", 1), 1);
  EXPECT_EQ(tftp_log_get("x", "not an address", 1), 4);  // the transfer cannot start
  tftp_->stop();
  EXPECT_EQ(tftp_log_get("late.txt", "127.0.0.1", 1), 6);  // no server: not reported as done
}

}  // namespace
