// The TFTP client of the simulated target against tftpd-hpa on the loopback
// network: whole files both ways byte for byte, streamed puts, the errors a
// caller tells apart (time-out, refusal, bad arguments), and the network guard.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "pform/application/main/log/peers.h"
#include "sim/volume.h"
#include "support/param_names.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"
#include "vx_fs.h"
#include "vx_tftp.h"
#include "vxworks.h"

namespace {

// The second term adds 13 for each 256 bytes, so neighbouring 512-byte blocks differ: byte 0 is 0,
// byte 512 is (3584 + 26) & 0xFF = 26. A block that is lost, doubled or swapped with its neighbour
// therefore breaks the comparison.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 7 + (i >> 8) * 13) & 0xFF);
  return s;
}

class Tftp : public RealClockTest {
 protected:
  void SetUp() override {
    RealClockTest::SetUp();
    dir_ = make_temp_dir("tftp-client");
    ASSERT_FALSE(dir_.empty());
    ASSERT_NE(sim::volume_mount_host_dir(dir_), nullptr);
    server_ = std::make_unique<TftpServer>();
    ASSERT_TRUE(server_->started());
    // Calls that pass port 0 reach the test server through this default, so it must be set after
    // the server has started and knows its port.
    sim::tftp_set_default_port(server_->port());
    sim::tftp_set_timeout_ms(1500);
  }
  void TearDown() override {
    // The default port and the time-out are shared by the whole process, so both are put back for
    // later tests. The volume is unmounted before its host folder is deleted.
    server_.reset();
    sim::tftp_set_default_port(69);
    sim::tftp_set_timeout_ms(10000);
    sim::volume_unmount();
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE();
    RealClockTest::TearDown();
  }
  void put_local(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the client opens it.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  // A file that does not exist reads as an empty string, just like an empty one.
  std::string local(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string dir_;
  std::unique_ptr<TftpServer> server_;
};

class TftpSizes : public Tftp, public ::testing::WithParamInterface<size_t> {};

TEST_P(TftpSizes, PutAndGetAreByteForByte) {
  // A size of 200000 makes 390 full blocks and a last one of 320 bytes. A size of 512 fills its
  // block exactly, so TFTP needs an empty block after it to mark the end.
  std::string bytes = pattern(GetParam());
  put_local("out.bin", bytes);
  int fd = vx::open("/configs/out.bin", vx::VX_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  // For a put the descriptor is the source, for a get it is the destination. The put relies on the
  // default port and the get names the port, so both ways of choosing it are used.
  ASSERT_EQ(vx::tftpCopy("127.0.0.1", 0, "copy.bin", "put", "binary", fd), OK) << std::hex << errnoGet();
  vx::fs_close(fd);
  EXPECT_EQ(server_->read("copy.bin"), bytes);
  fd = vx::open("/configs/back.bin", vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(vx::tftpCopy("127.0.0.1", server_->port(), "copy.bin", "get", "binary", fd), OK) << std::hex << errnoGet();
  vx::fs_close(fd);
  EXPECT_EQ(local("back.bin"), bytes);
}

// the empty file, one short of a block, a block, one over, many blocks
INSTANTIATE_TEST_SUITE_P(Sim, TftpSizes, ::testing::Values(0, 511, 512, 513, 200000),
                         value_names());

TEST_F(Tftp, AMissingRemoteFileIsARefusalNotATimeOutAndWritesNothing) {
  int fd = vx::open("/configs/none.bin", vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(vx::tftpCopy("127.0.0.1", 0, "no-such-file", "get", "binary", fd), ERROR);
  // The complete errno is compared, which keeps a server's refusal apart from a time-out.
  EXPECT_EQ(errnoGet(), vx::S_tftpLib_TFTP_ERROR);
  vx::fs_close(fd);
  EXPECT_EQ(local("none.bin"), "");
}

TEST_F(Tftp, AStoppedServerTimesOut) {
  server_->stop();
  int fd = vx::open("/configs/t.bin", vx::VX_O_WRONLY | vx::VX_O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(vx::tftpCopy("127.0.0.1", 0, "x", "get", "binary", fd), ERROR);
  EXPECT_EQ(errnoGet() & 0xFF, vx::TFTP_ERRNO_TIMEOUT);
  vx::fs_close(fd);
  vx::TftpTransfer* t = vx::tftp_put_begin("127.0.0.1", 0, "y", "binary");
  ASSERT_NE(t, nullptr);  // nothing is sent before the end
  // The write is accepted with no server running, so a caller learns of the failure only from
  // tftp_put_end.
  EXPECT_EQ(vx::tftp_put_write(t, "abc", 3), 3);
  EXPECT_EQ(vx::tftp_put_end(t, true), ERROR);
  EXPECT_EQ(errnoGet(), vx::S_tftpLib_TIMED_OUT);
}

TEST_F(Tftp, AStreamedPutSendsItsPiecesAsOneFileOrNothingWhenAbandoned) {
  vx::TftpTransfer* t = vx::tftp_put_begin("127.0.0.1", 0, "trace.txt", "ascii");
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vx::tftp_put_write(t, "line\n", 5), 5);
  EXPECT_EQ(vx::tftp_put_end(t, true), OK);
  std::string got = server_->read("trace.txt");
  EXPECT_EQ(got, "line\nline\nline\n");
  t = vx::tftp_put_begin("127.0.0.1", 0, "abandoned.txt", "binary");
  ASSERT_NE(t, nullptr);
  vx::tftp_put_write(t, "half", 4);
  // Ending with false is a successful abandon: it returns OK and the four bytes already written
  // never become a remote file.
  EXPECT_EQ(vx::tftp_put_end(t, false), OK);
  EXPECT_FALSE(server_->has("abandoned.txt"));
}

struct BadCase {
  const char* name;
  const char* host;
  const char* file;
  const char* command;
  const char* mode;
  // The errno expected after tftpCopy has returned ERROR.
  int error;
};

// Each row spoils one argument and leaves the others valid, so the errno can be traced to it. A
// well-formed address off the loopback network gives the same errno as a host that is no address.
const BadCase kBad[] = {
    {"no_host", nullptr, "f", "get", "binary", vx::S_tftpLib_INVALID_ARGUMENT},
    {"host_not_an_address", "tftp.example", "f", "get", "binary", vx::S_tftpLib_UNKNOWN_HOST},
    {"off_the_loopback_network", "198.51.100.7", "f", "get", "binary", vx::S_tftpLib_UNKNOWN_HOST},
    {"no_file_name", "127.0.0.1", "", "get", "binary", vx::S_tftpLib_INVALID_ARGUMENT},
    {"unknown_command", "127.0.0.1", "f", "delete", "binary", vx::S_tftpLib_INVALID_COMMAND},
    {"unknown_mode", "127.0.0.1", "f", "get", "mail", vx::S_tftpLib_INVALID_MODE},
};

class TftpRefused : public Tftp, public ::testing::WithParamInterface<BadCase> {};

TEST_P(TftpRefused, BeforeAnythingIsSent) {
  const BadCase& c = GetParam();
  int fd = vx::open("/configs/bad.bin", vx::VX_O_WRONLY | vx::VX_O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(vx::tftpCopy(c.host, 0, c.file, c.command, c.mode, fd), ERROR);
  EXPECT_EQ(errnoGet(), c.error);
  vx::fs_close(fd);
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sim, TftpRefused, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
