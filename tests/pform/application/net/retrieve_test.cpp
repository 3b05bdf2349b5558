// Whole files fetched into memory: from tftpd-hpa, from an FTP server
// (pyftpdlib) by its listing's size, and from the flash's DSP area.
#include "pform/application/net/netutl_retrieve.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/sys_env.h"
#include "net_fixture.h"
#include "pform/application/main/log/peers.h"
#include "sim/sim.h"
#include "support/ftp_server.h"
#include "vx_ftp.h"
#include "vx_tftp.h"

namespace {

// The i * 131 term repeats every 256 bytes, so i >> 9 shifts each 512-byte block by one and a
// lost, doubled or swapped neighbouring block shows up in a comparison. With seed 1, byte 0 is 7,
// byte 1 is 138 and byte 512 is 8.
std::string pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return s;
}

// The length comes from the descriptor, so zero bytes inside an image are kept. A null buffer
// gives the same empty string as an empty file, which is why callers check the return code first.
std::string bytes_of(const hwu_image_desc& d) {
  return d.buffer ? std::string(reinterpret_cast<char*>(d.buffer), d.size) : std::string();
}

class RetrieveTest : public NetWorldTest {
 protected:
  // The last image belongs to the test and is freed here, null included. Clearing the descriptor
  // afterwards leaves no pointer to freed memory.
  void TearDown() override {
    hwu_free(d_.buffer);
    d_ = hwu_image_desc{};
    NetWorldTest::TearDown();
  }
  hwu_image_desc d_;
};

// ---- the fixed flash area ----

TEST_F(RetrieveTest, TheFlashAreaGivesDspSizeBytesFromTheSectionStart) {
  uint32_t base = 0, size = 0;
  ASSERT_EQ(FMMGetSectionInfo("DSP", &base, &size), 0);
  // One byte more is programmed than DSP_SIZE announces, so a result of 2999 bytes can only come
  // from the key and not from what the section holds.
  std::string img = pattern(3000, 1);
  ASSERT_TRUE(FWBErase(base, size, 0));
  ASSERT_TRUE(FWBProgramChecked(base, reinterpret_cast<const uint8_t*>(img.data()), img.size()));
  sys_setenv("DSP_SIZE", "2999");
  d_.kind = HWU_KIND_DSP;
  // The method lookup writes "flash" over the name, so it needs a writable array and not a string
  // literal.
  char name[16] = "anything";
  EXPECT_EQ(hwu_get_retrieval_method(HWU_KIND_DSP, name), HWU_METHOD_FLASH);
  EXPECT_STREQ(name, "flash");
  sim::ConsoleCapture cap;
  ASSERT_EQ(hwu_retrieve_image(HWU_METHOD_FLASH, &d_, name), 1);
  EXPECT_NE(cap.text().find("[BOOTMSG] Source: Fixed Flash Area, file: flash\n"), std::string::npos) << cap.text();
  EXPECT_EQ(bytes_of(d_), img.substr(0, 2999));
  // The TFTP and FTP tests expect the end at the last byte instead, so a reader of this field has
  // to take the method into account.
  EXPECT_EQ(d_.end, d_.buffer + 2999);  // one past the end
  EXPECT_EQ(d_.method, HWU_METHOD_FLASH);
  EXPECT_EQ(d_.kind, HWU_KIND_DSP);
}

TEST_F(RetrieveTest, TheFlashAreaRefusesAMissingZeroOrOversizedDspSize) {
  uint32_t base = 0, size = 0;
  ASSERT_EQ(FMMGetSectionInfo("DSP", &base, &size), 0);
  // The empty entry stands for a removed key. The third is a single byte over the section, and the
  // last does not fit in 32 bits, so a wrapped value must not pass as a size.
  const std::string kSizes[] = {"", "0", std::to_string(size + 1), "99999999999"};
  for (const auto& s : kSizes) {
    if (s.empty()) sys_unsetenv("DSP_SIZE");
    else sys_setenv("DSP_SIZE", s.c_str());
    EXPECT_EQ(hwu_retrieve_image(HWU_METHOD_FLASH, &d_, "flash"), 0) << "DSP_SIZE " << s;
    EXPECT_EQ(d_.buffer, nullptr);
  }
}

TEST_F(RetrieveTest, OtherMethodsAndANullDescriptorRetrieveNothing) {
  EXPECT_EQ(hwu_retrieve_image(HWU_METHOD_FLASH, nullptr, "flash"), 0);
  for (uint32_t m : {0u, 2u, 3u, 4u, 6u}) {
    EXPECT_EQ(hwu_retrieve_image(m, &d_, "flash"), 0) << m;
    // The requested method is stored even though nothing was fetched, so this field alone does not
    // tell success.
    EXPECT_EQ(d_.method, m);
  }
}

TEST_F(RetrieveTest, ASecondRetrievalFreesTheFirstBufferUnlessItsMethodWasNone) {
  uint32_t base = 0, size = 0;
  ASSERT_EQ(FMMGetSectionInfo("DSP", &base, &size), 0);
  sys_setenv("DSP_SIZE", "64");
  ASSERT_EQ(hwu_retrieve_image(HWU_METHOD_FLASH, &d_, "flash"), 1);
  ASSERT_EQ(hwu_retrieve_image(HWU_METHOD_FLASH, &d_, "flash"), 1);  // the first is freed (a leak shows at exit)
  // a buffer filled under method 3 stays its owner's
  auto* own = static_cast<uint8_t*>(hwu_malloc(8));
  hwu_free(d_.buffer);
  // The pointer was freed just above, so the descriptor is emptied before it is filled by hand
  // with a buffer that the retrieval must leave alone.
  d_ = hwu_image_desc{};
  d_.method = HWU_METHOD_NONE;
  d_.buffer = own;
  d_.kind = HWU_KIND_VLAN;
  // The method found in the descriptor decides: after a flash retrieval the old buffer is
  // released, under HWU_METHOD_NONE it is merely replaced. The kind set by the caller survives
  // both.
  ASSERT_EQ(hwu_retrieve_image(HWU_METHOD_FLASH, &d_, "flash"), 1);
  EXPECT_NE(d_.buffer, own);
  EXPECT_EQ(d_.kind, HWU_KIND_VLAN);
  own[0] = 1;  // still ours: a freed one would be a use after free
  // The descriptor now points to the new image, so TearDown would not release this one.
  hwu_free(own);
  hwu_free(nullptr);
}

// ---- TFTP ----

class TftpRetrieveTest : public RetrieveTest {
 protected:
  // The server has to run before its port can be handed to the simulated client. IPA_SVR is the
  // key from which the retrieval takes the server's address.
  void SetUp() override {
    RetrieveTest::SetUp();
    server_ = std::make_unique<TftpServer>();
    ASSERT_TRUE(server_->started()) << "tftpd-hpa did not start";
    sim::tftp_set_default_port(server_->port());
    sim::tftp_set_timeout_ms(3000);
    sys_setenv("IPA_SVR", "127.0.0.1");
  }
  // Port and timeout are settings of the simulation and not of this object, so they are put back
  // to 69 and 10000 ms for the tests that follow.
  void TearDown() override {
    sim::tftp_set_default_port(69);
    sim::tftp_set_timeout_ms(10000);
    server_.reset();
    RetrieveTest::TearDown();
  }
  // Makes one folder level: "dsp/image.bin" creates "dsp" under the server's root. For a bare name
  // the last slash is the one after the root, so mkdir finds an existing folder and its failure
  // does not matter. The chmod is needed because the umask can cut the mode given to mkdir.
  void serve(const std::string& name, const std::string& bytes) {
    std::string path = server_->dir() + "/" + name;
    size_t slash = path.rfind('/');
    ::mkdir(path.substr(0, slash).c_str(), 0777);
    ::chmod(path.substr(0, slash).c_str(), 0777);
    server_->write(name, bytes);
  }
  std::unique_ptr<TftpServer> server_;
};

TEST_F(TftpRetrieveTest, APathWithAFolderIsFetchedWhole) {
  // sizes around the 512-byte pieces of the read and of TFTP's blocks
  for (size_t n : {1u, 511u, 512u, 513u, 1024u, 5000u}) {
    // TFTP ends a transfer with a block shorter than 512 bytes, so 512 and 1024 need an empty last
    // block. Seeding with the size makes neighbouring rounds differ: 511 starts with byte 249, 512
    // with byte 0.
    std::string img = pattern(n, unsigned(n));
    serve("dsp/image.bin", img);
    sim::ConsoleCapture cap;
    ASSERT_EQ(hwu_retrieve_image(HWU_METHOD_TFTP, &d_, "dsp/image.bin"), 1) << n;
    EXPECT_NE(cap.text().find("Source: TFTP server, file: dsp/image.bin\n"), std::string::npos) << cap.text();
    EXPECT_EQ(bytes_of(d_), img) << n;
    EXPECT_EQ(d_.end, d_.buffer + n - 1);  // the last byte
  }
}

TEST_F(TftpRetrieveTest, ABareNameNeedsTheServerFolderKey) {
  serve("bare.bin", "bare file");
  EXPECT_EQ(hwu_retrieve_image(HWU_METHOD_TFTP, &d_, "bare.bin"), 0);
  // No folder "any" is made and the file lies in the server's root, so for TFTP the key only has
  // to be present. The FTP retrieval uses its value as the folder.
  sys_setenv("FTP_SERVER_DIR", "any");
  ASSERT_EQ(hwu_retrieve_image(HWU_METHOD_TFTP, &d_, "bare.bin"), 1);
  EXPECT_EQ(bytes_of(d_), "bare file");
}

TEST_F(TftpRetrieveTest, NoServerAMissingFileOrAnEmptyFileFail) {
  serve("d/empty.bin", "");
  EXPECT_EQ(hwu_retrieve_image(HWU_METHOD_TFTP, &d_, "d/missing.bin"), 0);
  EXPECT_EQ(hwu_retrieve_image(HWU_METHOD_TFTP, &d_, "d/empty.bin"), 0) << "success needs a buffer";
  sys_unsetenv("IPA_SVR");
  serve("d/there.bin", "x");
  EXPECT_EQ(hwu_retrieve_image(HWU_METHOD_TFTP, &d_, "d/there.bin"), 0);
  // With the address passed in, the same file arrives although IPA_SVR is gone: the key matters
  // only to the layer above this call.
  EXPECT_EQ(hwu_get_tftp_image("127.0.0.1", "d/there.bin", &d_), 1);
}

// ---- FTP ----

class FtpRetrieveTest : public RetrieveTest {
 protected:
  // The folders exist before the server starts on them, and the two account keys must match the
  // account given to the server. A port of 0 means that it did not start.
  void SetUp() override {
    RetrieveTest::SetUp();
    root_ = dir_ + "/ftp";
    ::mkdir(root_.c_str(), 0755);
    ::mkdir((root_ + "/images").c_str(), 0755);
    server_ = std::make_unique<FtpServer>(root_, "lab", "pw-secret-7");
    ASSERT_GT(server_->port(), 0) << "the FTP server (python3-pyftpdlib) did not start";
    sim::ftp_set_port(server_->port());
    sys_setenv("IPA_SVR", "127.0.0.1");
    sys_setenv("FTP_SERVER_USER", "lab");
    sys_setenv("FTP_SERVER_PASS", "pw-secret-7");
  }
  void TearDown() override {
    server_.reset();
    sim::ftp_set_port(21);
    RetrieveTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // server reads it. The folder must already exist.
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
  }
  // Looks at the disk directly, so the answer does not depend on the FTP code under test.
  bool exists(const std::string& name) {
    struct stat st;
    return ::stat((root_ + "/" + name).c_str(), &st) == 0;
  }
  std::string root_;
  std::unique_ptr<FtpServer> server_;
};

TEST_F(FtpRetrieveTest, TheFileIsFoundInALongListingAndFetchedWhole) {
  // many longer names first, so that the file's line is cut by a 512-byte read
  for (int i = 0; i < 40; ++i) put("images/other-file-with-a-long-name-" + std::to_string(i) + "-dsp.bin", "o");
  // This name ends in "dsp.bin" too, so a match on the end of a listing line would report 12 bytes
  // instead of 70000.
  put("images/old-dsp.bin", "not this one");
  // 70000 is more than 16 bits hold; a size cut to them would be 4464.
  std::string img = pattern(70000, 3);
  put("images/dsp.bin", img);
  EXPECT_EQ(hwu_get_ftp_file_size("127.0.0.1", "lab", "pw-secret-7", "images", "dsp.bin"), img.size());
  sim::ConsoleCapture cap;
  ASSERT_EQ(hwu_retrieve_ftp_image(&d_, "images/dsp.bin"), 1);
  EXPECT_EQ(bytes_of(d_), img);
  EXPECT_EQ(d_.end, d_.buffer + img.size() - 1);
  EXPECT_EQ(cap.text().find("pw-secret-7"), std::string::npos) << "the password is never traced";
}

TEST_F(FtpRetrieveTest, ABareNameIsTakenFromTheServerFolderKey) {
  put("images/v.cnf", "vlan 5\n");
  EXPECT_EQ(hwu_retrieve_ftp_image(&d_, "v.cnf"), 0);
  // Here the value counts: "v.cnf" becomes "images/v.cnf".
  sys_setenv("FTP_SERVER_DIR", "images");
  ASSERT_EQ(hwu_retrieve_ftp_image(&d_, "v.cnf"), 1);
  EXPECT_EQ(bytes_of(d_), "vlan 5\n");
}

TEST_F(FtpRetrieveTest, MissingKeysARefusedLoginAMissingOrEmptyFileFail) {
  put("images/empty.bin", "");
  put("images/ok.bin", "ok");
  struct Case {
    const char* what;
    const char* key;
    const char* value;  // null: removed
    const char* path;
  };
  const Case kCases[] = {
      {"no such file", nullptr, nullptr, "images/none.bin"},
      {"an empty file", nullptr, nullptr, "images/empty.bin"},
      {"no such folder", nullptr, nullptr, "nofolder/ok.bin"},
      {"a wrong password", "FTP_SERVER_PASS", "wrong", "images/ok.bin"},
      {"no password", "FTP_SERVER_PASS", nullptr, "images/ok.bin"},
      {"no user", "FTP_SERVER_USER", nullptr, "images/ok.bin"},
      {"no server", "IPA_SVR", nullptr, "images/ok.bin"},
  };
  for (const auto& c : kCases) {
    // The old value is copied before the key changes, so that each case spoils one key only and
    // the next starts with all of them valid.
    std::string saved = c.key && sys_getenv(c.key) ? sys_getenv(c.key) : "";
    if (c.key && c.value) sys_setenv(c.key, c.value);
    else if (c.key) sys_unsetenv(c.key);
    sim::ConsoleCapture cap;
    EXPECT_EQ(hwu_retrieve_ftp_image(&d_, c.path), 0) << c.what;
    if (c.key && std::string(c.key) == "IPA_SVR") {
      EXPECT_NE(cap.text().find("error: no server IP address\n"), std::string::npos) << cap.text();
    }
    if (c.key) sys_setenv(c.key, saved.c_str());
    // A failed retrieval may leave a buffer behind, so it is released here and each case begins
    // with an empty descriptor.
    hwu_free(d_.buffer);
    d_ = hwu_image_desc{};
  }
  ASSERT_EQ(hwu_retrieve_ftp_image(&d_, "images/ok.bin"), 1) << "the keys were restored";
}

TEST_F(FtpRetrieveTest, AFileLongerThanItsListedSizeIsRefused) {
  put("images/grown.bin", pattern(2000, 5));
  auto* buf = static_cast<uint8_t*>(hwu_malloc(1000));
  d_.buffer = buf;
  // This call fills the caller's buffer, and its last argument is the room in it. Of the 2000
  // bytes the first 1000 fit; the rest makes the call fail.
  EXPECT_EQ(hwu_get_ftp_image("127.0.0.1", "lab", "pw-secret-7", "images", "grown.bin", &d_, 1000), 0);
  EXPECT_EQ(d_.size, 1000u) << "never more than the buffer holds";
  EXPECT_EQ(hwu_get_ftp_image("127.0.0.1", "lab", "pw-secret-7", "images", "grown.bin", &d_, 0), 0);
}

TEST_F(FtpRetrieveTest, ANameCannotCarryAnotherCommand) {
  put("images/keep.bin", "keep");
  // CR LF ends a command on the FTP control connection, so the tail would run as a DELE of its
  // own. It is tried first in the file name, then in the folder, with the path that each position
  // would need to hit the file.
  EXPECT_EQ(hwu_retrieve_ftp_image(&d_, "images/keep.bin\r\nDELE keep.bin"), 0);
  EXPECT_EQ(hwu_get_ftp_file_size("127.0.0.1", "lab", "pw-secret-7", "images\r\nDELE images/keep.bin", "keep.bin"), 0u);
  EXPECT_TRUE(exists("images/keep.bin"));
}

}  // namespace
