// The auto-upload service on TCP port 7400, against a client program over
// real TCP: the whole dialogue with an image fetched from tftpd-hpa and the
// restart, the login's refusals, the 30-second line time-out, one client at
// a time, and the long line.
#include <gtest/gtest.h>

#include <sodium.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "pform/application/prov/autoupload.h"
#include "pform/application/prov/upgrade_param.h"
#include "support/peer_program.h"
#include "tftp_servers.h"
#include "upgrade_world.h"
#include "vx_tftp.h"

namespace {

// One run of the client program.
class UpldClient {
 public:
  // Starts the client program with the loopback address, the service's port, the transcript path
  // and then the steps. Every later answer about the run is read from files beside that
  // transcript, so the folder must exist before the program starts.
  explicit UpldClient(const std::vector<std::string>& steps) {
    dir_ = peers_detail::make_temp_dir("upld-client");
    file_ = dir_ + "/transcript";
    std::string exe = std::string(PHONE_BINARY_DIR) + "/peers/peer_upld_client";
    std::vector<std::string> args = {exe, "127.0.0.1", std::to_string(UPLD_PORT), file_};
    for (std::string s : steps) {
      size_t at = s.find("{dir}");  // the client's own folder
      // 5 is the length of "{dir}". Only the first occurrence in a step is replaced, and the loop
      // takes each step by value so that the caller's list keeps its placeholder.
      if (at != std::string::npos) s.replace(at, 5, dir_);
      args.push_back(s);
    }
    pid_ = start_peer_program(args);
  }
  // The process is ended before its folder is removed, because it writes its files there.
  ~UpldClient() {
    peers_detail::end_child(pid_);
    peers_detail::remove_tree(dir_);
  }
  // The existence of the .done file tells that the client has ended, and its content is the
  // verdict, which finish() compares with "ok".
  bool done() const { return peers_detail::file_exists(file_ + ".done"); }
  std::string result() const { return read(file_ + ".done"); }
  std::string transcript() const { return read(file_); }
  // The names of the "mark:" steps reached so far, each followed by a newline. A test polls this
  // to learn how far the client has come.
  std::string marks() const { return read(file_ + ".marks"); }
  std::string go_file(const std::string& name) const { return dir_ + "/" + name; }
  // Creates the file that a "wait:{dir}/NAME" step waits for. The path matches because the
  // constructor put the same folder in place of {dir}.
  void go(const std::string& name) const { std::ofstream(go_file(name)) << "go"; }

 private:
  // A file that does not exist yet reads as an empty string, so polling before the client has
  // written anything simply finds no match.
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  int pid_ = -1;
  std::string dir_, file_;
};

// The doubled backslashes pass the client the escapes \n and \r as two characters each, not the
// control bytes. The steps end with the service's acceptance, so commands can be appended
// directly.
const std::vector<std::string> kLogin = {"expect:\\n\\rUser:", "send:kv", "expect:\\n\\rPassword:", "send:plumgrove",
                                         "expect:230 Logged in.\\n\\r"};

// Lets a test append its own steps to kLogin. A bare braced list cannot be an operand of +, which
// is why callers spell out the vector type.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the service inside the simulated world while its clients are real processes. Simulated time
// moves only when a test advances it, so waiting for a client goes through drive() or finish().
class AutoUpload : public ServedUpgradeWorld {
 protected:
  void SetUp() override {
    ServedUpgradeWorld::SetUp();
    start_server(ServedTree::kTftpdHpa);
    // Image 1 counts as the running one, so a transfer goes to IMG2 and turns the index to 2,
    // which the tests take as proof of a completed write.
    ASSERT_EQ(sys_setenv("IMAGE_INDEX", "1"), 0);
    console_ = std::make_unique<sim::ConsoleCapture>();
    upld_login_hold_reset();
    // Success is 1 here, unlike sys_setenv(), which returns 0.
    ASSERT_EQ(autoUpload_init(0), 1);
    settle();
    ASSERT_EQ(get_current_upld_status(), UPLD_ST_WAIT_CONNECT);
  }
  void TearDown() override {
    // Members are destroyed only after TearDown(), so the capture is released by hand to end
    // before the world does.
    console_.reset();
    ServedUpgradeWorld::TearDown();
  }
  // Moves the simulated clock a millisecond at a time until `until` holds
  // (at most max_ms of it).
  template <class F>
  bool drive(F until, uint64_t max_ms = 20000) {
    // The condition is tested before each step, so one that already holds costs no simulated time,
    // and once more after the last step.
    for (uint64_t t = 0; t < max_ms; ++t) {
      if (until()) return true;
      advance_ms(1);
      // At 200 microseconds or more per simulated millisecond, the default limit of 20000 ms gives
      // the client at least 4 s of real time.
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // the client is a real process
    }
    return until();
  }
  // Lets the client end; the simulated clock may pass one line time-out more.
  bool finish(const UpldClient& c) {
    bool d = drive([&] { return c.done(); }, 40000);
    // Checked even when the wait ran out: the verdict is then an empty string, and the transcript
    // shows where the client stopped.
    EXPECT_EQ(c.result(), "ok") << c.transcript();
    return d;
  }
  std::unique_ptr<sim::ConsoleCapture> console_;
};

// The test sets no version or date for image 1, which is why PgmVer answers V00.00 and empty
// brackets.
TEST_F(AutoUpload, TheWholeDialogueFetchesWritesAndRestarts) {
  ImageSpec spec;
  spec.code_size = 30000;
  serve("app.img", build_image(spec));
  UpldClient c(kLogin + std::vector<std::string>{
                            "send:Model", "expect:215 DRN4870W \\n\\r", "send:PgmVer", "expect:211 V00.00 [] \\n\\r",
                            "send:PgmTran -i " + server_->address() + " get app.img app.img",
                            "expect:125 Transfer Starting\\n\\r", "expect:110 Progress: 0%\\n\\r",
                            "expect:110 Progress: 40%\\n\\r", "expect:110 Progress: 50%\\n\\r",
                            "expect:110 Progress: 60%\\n\\r", "expect:110 Progress: 70%\\n\\r",
                            "expect:110 Progress: 80%\\n\\r", "expect:110 Progress: 90%\\n\\r",
                            "expect:110 Progress: 100%\\n\\r", "expect:250 Transfer Completed\\n\\r", "send:PgmReset",
                            "expect:200 Command Okay.\\n\\r", "send:Quit", "expect:221 Logged Out.\\n\\r", "eof"});
  finish(c);
  // The restart is recorded, not carried out, so the same service can go on to serve a second
  // client below.
  EXPECT_EQ(upgrade_test::restarts(), std::vector<std::string>{"[UPLD_pgmReset]Auto Uploader"});
  EXPECT_EQ(section("IMG2", spec.code_size), image_code(spec));
  EXPECT_STREQ(sys_getenv("IMAGE_INDEX"), "2");
  EXPECT_EQ(upgrade_param.running, 0u);
  std::string log = console_->text();
  EXPECT_NE(log.find("UPLD: SOURCE FILE   : app.img"), std::string::npos);
  // The number in brackets is the length of the line, here 2 for "kv".
  EXPECT_NE(log.find("UPLD: Received String[02] = 'kv'"), std::string::npos);
  EXPECT_EQ(log.find("plumgrove"), std::string::npos);  // the password is never printed
  // the next client is served
  UpldClient next(kLogin + std::vector<std::string>{"send:PgmVer", "eof"});
  finish(next);
}

TEST_F(AutoUpload, ThreeWrongLoginsCloseTheConnection) {
  // "kvx" and "plumgrove1" each have one character too many, so a comparison of only the beginning
  // would let them in. "Model" is answered with the password prompt: before the login it is a user
  // name, not a command.
  UpldClient c({"expect:\\n\\rUser:", "send:kvx", "expect:\\n\\rPassword:", "send:plumgrove",
                "expect:420 Login incorrect.\\n\\r", "expect:\\n\\rUser:", "send:kv", "expect:\\n\\rPassword:",
                "send:plumgrove1", "expect:420 Login incorrect.\\n\\r", "expect:\\n\\rUser:", "send:Model",
                "expect:\\n\\rPassword:", "send:", "send:x", "expect:530 Login failed.\\n\\r", "eof"});
  finish(c);
  // a login setting other than the delivered default
  ASSERT_EQ(sys_setenv(UPLD_USER_SETTING, "admin"), 0);
  ASSERT_EQ(sys_setenv(UPLD_PASS_SETTING, "s3cret"), 0);
  UpldClient d({"expect:User:", "send:kv", "expect:Password:", "send:plumgrove", "expect:420 Login incorrect.",
                "mark:fourth", "wait:{dir}/GO", "expect:User:", "send:admin", "expect:Password:", "send:s3cret",
                "expect:230 Logged in.", "eof"});
  // the fourth failure holds the sender back for 2 s
  ASSERT_TRUE(drive([&] { return d.marks() == "fourth\n"; }));
  // 2100 ms outlasts the hold of 2 s. The client waits for the GO file meanwhile, so it cannot
  // answer the next prompt too early.
  advance_ms(2100);
  d.go("GO");
  drive([&] { return d.transcript().find("230") != std::string::npos; });
  settle();  // the service waits for the next line
  // 31000 ms exceeds the 30 s allowed for a line, and the client sends nothing more, so its "eof"
  // step is met by the time-out.
  advance_ms(31000);  // silent after the login: cut off
  finish(d);
}

TEST_F(AutoUpload, FailedLoginsHoldTheirSenderBackUntilTheHoldEnds) {
  const uint32_t kLoopback = 0x7F000001;
  // Ends before the reply because that differs: 420 after the first two failures on a connection,
  // 530 after the third.
  const std::vector<std::string> wrong = {"expect:\n\rUser:", "send:kv", "expect:\n\rPassword:", "send:guess"};
  UpldClient c(wrong + std::vector<std::string>{"expect:420 Login incorrect.\n\r"} + wrong +
               std::vector<std::string>{"expect:420 Login incorrect.\n\r"} + wrong +
               std::vector<std::string>{"expect:530 Login failed.\n\r", "eof"});
  finish(c);
  // Read after the connection has closed: the count belongs to the sender's address, so the next
  // client's first failure is the fourth.
  EXPECT_EQ(upld_login_failures(kLoopback), 3u);
  // the fourth failure starts a hold of 2 s: the right login is refused in it, uncounted
  UpldClient d(wrong + std::vector<std::string>{"expect:420 Login incorrect.\n\r", "expect:\n\rUser:", "send:kv",
                                                "expect:\n\rPassword:", "send:plumgrove",
                                                "expect:420 Login incorrect.\n\r", "mark:held", "wait:{dir}/GO"} +
               kLogin + std::vector<std::string>{"send:Bye", "eof"});
  // A client that gives up early also ends the wait, and finish() then reports its verdict.
  ASSERT_TRUE(drive([&] { return d.marks() == "held\n" || d.done(); })) << d.transcript();
  EXPECT_EQ(upld_login_failures(kLoopback), 4u);
  advance_ms(2100);
  d.go("GO");
  finish(d);
  EXPECT_EQ(upld_login_failures(kLoopback), 0u) << "a good login starts afresh";
  EXPECT_NE(console_->text().find("UPLD: login held back after failed logins"), std::string::npos);
}

TEST_F(AutoUpload, ALineMustBeCompleteWithin30Seconds) {
  // "Mod" goes out without a line end, so the service holds part of a line and must still give up
  // on it.
  UpldClient c(kLogin + std::vector<std::string>{"raw:Mod", "mark:sent", "eof"});
  ASSERT_TRUE(drive([&] { return c.marks() == "sent\n" || c.done(); })) << c.transcript();
  settle();  // "Mod" is read: the loopback holds it once the client has sent it
  // 29000 ms stays below the limit, and the 1500 ms added later bring the silence to at least
  // 30500 ms, just past it.
  advance_ms(29000);
  settle();
  // Any status other than waiting for a connection means that the client is still being served.
  EXPECT_NE(get_current_upld_status(), UPLD_ST_WAIT_CONNECT) << "closed before 30 s";
  EXPECT_FALSE(c.done()) << "closed before 30 s";
  advance_ms(1500);
  finish(c);
  EXPECT_NE(console_->text().find("UPLD: no line within 30 seconds: connection closed"), std::string::npos);
  EXPECT_EQ(get_current_upld_status(), UPLD_ST_WAIT_CONNECT);
}

TEST_F(AutoUpload, OneClientAtATime) {
  // The wait for GO keeps this client logged in and the service occupied for as long as the test
  // needs.
  UpldClient a(kLogin + std::vector<std::string>{"wait:{dir}/GO", "send:Bye", "eof"});
  ASSERT_TRUE(drive([&] { return a.transcript().find("230 Logged in.") != std::string::npos; }));
  // b is connected, but waits in the backlog with no prompt while a is served
  UpldClient b({"silent:400", "mark:quiet", "expect:\\n\\rUser:", "send:kv", "expect:Password:"});
  ASSERT_TRUE(drive([&] { return b.marks() == "quiet\n" || b.done(); }));
  EXPECT_EQ(b.transcript(), "");
  a.go("GO");
  // The first client has to end before the second can get its prompt, so they are finished in this
  // order.
  finish(a);
  finish(b);
}

TEST_F(AutoUpload, VersionOfImageTwoATransferWhileAnUpgradeRunsAndALongLine) {
  // With the index at 2, the version comes from the IMAGE2 keys: "0215" is shown as V02.15.
  ASSERT_EQ(sys_setenv("IMAGE_INDEX", "2"), 0);
  ASSERT_EQ(sys_setenv("IMAGE2_VER", "0215"), 0);
  ASSERT_EQ(sys_setenv("IMAGE2_DATE", "090330"), 0);
  // With an upgrade marked as running, the transfer is announced by 125 and then neither progress
  // nor a result follows, which the "silent" step checks.
  upgrade_set_running(1);
  UpldClient c(kLogin + std::vector<std::string>{"send:Model", "expect:215", "send:PgmVer",
                                                 "expect:211 V02.15 [090330] \\n\\r",
                                                 "send:PgmTran -i 127.0.0.1 get app.img app.img",
                                                 "expect:125 Transfer Starting\\n\\r", "silent:300",
                                                 "send:PgmReset" + std::string(200, 'x'), "expect:200 Command Okay.",
                                                 "send:Quit", "eof"});
  finish(c);
  upgrade_set_running(0);
  // The line sent has 8 + 200 = 208 characters and is cut to 127. It is still answered as
  // PgmReset, so the beginning of the line decides.
  EXPECT_NE(console_->text().find("UPLD: Received String[127] = 'PgmReset"), std::string::npos);
  EXPECT_EQ(upgrade_test::restarts().size(), 1u);
}

TEST_F(AutoUpload, ATransferWithoutModeOrDirectionAndTheOldModelsName) {
  ImageSpec spec;
  // Only DRN4870W.gz is served, yet the client asks for drn4830x.GZ: the transfer succeeds only if
  // the old name is turned into the new one. The log keeps the name as the client sent it.
  serve("DRN4870W.gz", build_image(spec));
  UpldClient c(kLogin + std::vector<std::string>{"send:Model", "expect:215", "send:PgmVer", "expect:211",
                                                 "send:PgmTran " + server_->address() + " drn4830x.GZ dest.gz",
                                                 "expect:250 Transfer Completed\\n\\r", "send:Hello", "eof"});
  finish(c);
  EXPECT_NE(console_->text().find("UPLD: SOURCE FILE   : drn4830x.GZ"), std::string::npos);
  EXPECT_STREQ(sys_getenv("IMAGE_INDEX"), "2");
  // a failed transfer answers so and goes on to the reset
  UpldClient d(kLogin + std::vector<std::string>{"send:Model", "expect:215", "send:PgmVer", "expect:211",
                                                 "send:PgmTran -i " + server_->address() + " get none.img x",
                                                 "expect:500 Transfer Fail\\n\\r", "send:PgmReset",
                                                 "expect:200 Command Okay.", "send:Quit", "eof"});
  finish(d);
}

TEST_F(AutoUpload, TheClientMaySendTheSignatureBeforeTheTransfer) {
  std::vector<uint8_t> file = build_image(ImageSpec{});
  server_->write("app.img", as_text(file));  // no signature beside it
  std::vector<uint8_t> sig = sign(file);
  // 64 bytes become 88 base64 characters and a terminating zero. With "PgmSig " in front the line
  // has 95 characters, which fits the 127 that the service keeps.
  char b64[sodium_base64_ENCODED_LEN(64, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, sig.data(), sig.size(), sodium_base64_VARIANT_ORIGINAL);
  const std::vector<std::string> head = kLogin + std::vector<std::string>{"send:Model", "expect:215", "send:PgmVer",
                                                                          "expect:211"};
  UpldClient c(head + std::vector<std::string>{"send:PgmSig " + std::string(b64), "expect:200 Command Okay.\\n\\r",
                                               "send:PgmTran -i " + server_->address() + " get app.img app.img",
                                               "expect:250 Transfer Completed\\n\\r", "send:Hello", "eof"});
  finish(c);
  EXPECT_STREQ(sys_getenv("IMAGE_INDEX"), "2");
  // another key's signature is refused before any erase; a malformed one ends the connection
  sim::flash_stats_reset();
  // The swap is called on the temporary because a temporary cannot be passed to swap() as its
  // argument.
  sign_with_other_key(file).swap(sig);
  sodium_bin2base64(b64, sizeof b64, sig.data(), sig.size(), sodium_base64_VARIANT_ORIGINAL);
  UpldClient d(head + std::vector<std::string>{"send:PgmSig " + std::string(b64), "expect:200",
                                               "send:PgmTran -i " + server_->address() + " get app.img app.img",
                                               "expect:500 Transfer Fail\\n\\r", "send:Hello", "eof"});
  finish(d);
  EXPECT_EQ(section_erases("IMG1"), 0u);
  // "AAAA" is valid base64 but decodes to 3 bytes instead of 64.
  UpldClient e(head + std::vector<std::string>{"send:PgmSig AAAA", "expect:501 Bad signature.\\n\\r", "eof"});
  finish(e);
}

}  // namespace
