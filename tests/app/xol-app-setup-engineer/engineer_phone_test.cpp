// The engineer menu on the whole telephone with tftpd-hpa on loopback: the
// phone password in front of it, the upgrade screen with a good image and
// every kind of refused one (before any erase of the image sections, the
// keys working afterwards), the download scripts confined to /configs, the
// string database that replaces the old one only when whole, and the user
// data up to the server and back.
#include <FL/Fl.H>
#include <gtest/gtest.h>
#include <sodium.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-easyinstall/xol_app_easy_install.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-setup-engineer.h"
#include "app/xol-app-setup-lang.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "bsp/flash/flash_hw.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/sys_env.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "pform/application/main/log/peers.h"
#include "pform/application/prov/upgrade_image.h"
#include "pform/application/main/voice_services.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "sim/board.h"
#include "sim/flash.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"
#include "vx_tftp.h"

namespace {

constexpr uint32_t kMenu = 24, kEscape = 26, kOk = 28, kUp = 29, kDown = 30;

std::string read_file(const char* path) {
  std::string b;
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
  if (fd < 0) return "<missing>";
  char buf[4096];
  for (int n; (n = q_io_fs_read_up_to(fd, buf, sizeof buf)) > 0;) b.append(buf, (size_t)n);
  q_io_fs_close(fd);
  return b;
}
bool write_file(const char* path, const std::string& b) {
  int fd = q_io_fs_open(path, Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = q_io_fs_write(fd, b.data(), (int)b.size()) == (int)b.size();
  q_io_fs_close(fd);
  return ok;
}
bool exists(const char* path) {
  QIoStat st;
  return q_io_fs_stat(path, &st) == 0;
}

// An upgrade file: the vendor prefix, the header and `code` pseudo-random bytes.
std::vector<uint8_t> image_file(size_t code, int version, const char* tag = UPGRADE_VENDOR_TAG) {
  std::vector<uint8_t> body(code);
  uint32_t x = 12345;
  for (auto& b : body) {
    x = x * 1103515245u + 12345u;
    b = (uint8_t)(x >> 16);
  }
  FlashImageHeader h{};
  h.magic = FLASH_IMAGE_MAGIC;
  h.code_length = (uint32_t)code;
  h.code_offset = FLASH_IMAGE_HEADER_LEN;
  h.dest_address = 0x94020000;
  h.exec_address = 0x94020400;
  h.header_checksum = flash_image_header_sum(h);
  h.code_checksum = flash_image_code_sum(body.data(), code);
  h.options = FLASH_IMAGE_OPT_APPLICATION;
  std::vector<uint8_t> f(UPGRADE_PREFIX_LEN + FLASH_IMAGE_HEADER_LEN);
  upgrade_prefix_encode(version, "2026-12-28", f.data());
  std::memcpy(f.data(), tag, UPGRADE_VENDOR_LEN);
  flash_image_header_encode(h, f.data() + UPGRADE_PREFIX_LEN);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}
std::string text_of(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// In the APP task, as the version dialog opens the menu after its sequence.
void open_menu() {
  Fl_Window* w = wm_add_app(q_app_engineer_window);
  if (w) wm_set_focus(w);
}
void give_password() { set_password("1234"); }

class EngineerPhone : public PhoneWorld {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk_, sk_);
    uint8_t other_pk[32];
    crypto_sign_keypair(other_pk, other_sk_);
    server_ = std::make_unique<TftpServer>();
    ASSERT_TRUE(server_->started()) << "tftpd-hpa did not start";
    sim::tftp_set_default_port(server_->port());
    sim::tftp_set_timeout_ms(3000);
    PhoneWorld::SetUp();
  }
  void TearDown() override {
    PhoneWorld::TearDown();
    sim::tftp_set_default_port(69);
    sim::tftp_set_timeout_ms(10000);
    server_.reset();
  }
  void provision_more() override {
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, pk_, sizeof pk_);
    provision({{UPGRADE_KEY_SETTING, hex}, {"IPA_SVR", "127.0.0.1"}});
  }
  std::vector<uint8_t> sign(const std::vector<uint8_t>& f, const uint8_t* sk) const {
    std::vector<uint8_t> sig(crypto_sign_BYTES);
    crypto_sign_detached(sig.data(), nullptr, f.data(), f.size(), sk);
    return sig;
  }
  void in_app(void (*fn)()) {
    ASSERT_EQ(q_app_call_in_app_task(fn), 0);
    run_ms(300);
  }
  // Starts the telephone and opens the menu with the right password.
  // Starts the telephone and opens the main menu, where the version
  // dialog that leads to the engineer menu is reached (on the idle screen
  // the digits would start a call).
  void start_idle() {
    ASSERT_TRUE(start());
    run_ms(3000);
    press(kMenu);
    run_ms(300);
    ASSERT_EQ((int)q_app_current_state(), Q_APP_STATE_MAINMENU);
  }
  void start_unlocked() {
    start_idle();
    in_app(give_password);
    in_app(open_menu);
    ASSERT_NE(q_app_engineer_menu(), nullptr);
    type("1234");
    press(kOk);
    run_ms(300);
    ASSERT_TRUE(q_app_engineer_unlocked());
  }
  // The focus moved to item `index` of the menu by the arrows.
  void go_to(int index) {
    auto* m = dynamic_cast<Zn_App_Widget*>(q_app_engineer_menu());
    ASSERT_NE(m, nullptr);
    int at = m->get_focus_item_index() - 1;
    ASSERT_GE(at, 0) << "a row of the menu has the focus";
    for (; at < index; ++at) press(kDown);
    for (; at > index; --at) press(kUp);
    EXPECT_EQ(m->get_focus_item_index() - 1, index);
  }
  // Item `index` of the menu, then Enter in its server dialog (IPA_SVR).
  void choose(int index) {
    go_to(index);
    press(kOk);
    run_ms(300);
    press(kOk);
    run_ms(300);
  }
  // Erases counted in the two image sections.
  uint64_t image_erases() const {
    uint64_t n = 0;
    for (const char* s : {"IMG1", "IMG2"}) {
      uint32_t base = 0, size = 0;
      if (FMMGetSectionInfo(s, &base, &size) != 0 || !size) continue;
      uint32_t bs = sim::flash_block_size();
      uint32_t first = (base - FLASH_START_ADDR) / bs, last = (base - FLASH_START_ADDR + size - 1) / bs;
      for (uint32_t b = first; b <= last; ++b) n += sim::flash_block_stats(b).erases;
    }
    return n;
  }
  int dialogs() const { return Zn_Wmanager::get_dialog_num(); }
  // A file of the server's folder, its folders made as needed.
  void serve(const std::string& name, const std::string& bytes) const {
    for (size_t p = name.find('/'); p != std::string::npos; p = name.find('/', p + 1)) {
      std::string d = server_->dir() + "/" + name.substr(0, p);
      ::mkdir(d.c_str(), 0777);
      ::chmod(d.c_str(), 0777);
    }
    server_->write(name, bytes);
  }
  // Whether the menu showed a pop-up with that text since the console was cleared.
  bool popped(const std::string& text) const { return console().find("[ENGINEER] pop-up: " + text) != std::string::npos; }

  uint8_t pk_[32], sk_[64], other_sk_[64];
  std::unique_ptr<TftpServer> server_;
};

TEST_F(EngineerPhone, TheMenuOpensOnlyAfterThePhonePassword) {
  start_idle();
  in_app(give_password);
  in_app(open_menu);
  ASSERT_NE(q_app_engineer_menu(), nullptr);
  EXPECT_FALSE(q_app_engineer_unlocked());
  EXPECT_EQ(dialogs(), 1) << "the password prompt";
  // the menu's keys wait behind the prompt; a wrong password leaves it
  type("9999");
  press(kOk);
  run_ms(300);
  EXPECT_FALSE(q_app_engineer_unlocked());
  EXPECT_EQ(q_app_engineer_menu(), nullptr) << "left after a wrong password";
  EXPECT_EQ(dialogs(), 1) << "the wrong-password pop-up";
  EXPECT_EQ(q_app_passwd_failures(), 1);
  run_ms(2500);
  // ESCAPE on the prompt leaves too
  in_app(open_menu);
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(q_app_engineer_menu(), nullptr);
  // the right one shows the items
  in_app(open_menu);
  type("1234");
  press(kOk);
  run_ms(300);
  ASSERT_NE(q_app_engineer_menu(), nullptr);
  EXPECT_TRUE(q_app_engineer_unlocked());
  EXPECT_EQ(wm_get_current_window(), q_app_engineer_menu());
  run_ms(300);
  expect_lcd_snapshot("engineer_menu");
  // the recording switch: OFF at first, ON after the chooser
  EXPECT_EQ(recording_option, 0u);
  go_to(9);
  press(kOk);
  run_ms(300);
  press(kDown);
  press(kOk);
  run_ms(300);
  EXPECT_EQ(recording_option, 1u);
  run_ms(2500);
  press(kEscape);
  run_ms(300);
  EXPECT_NE(wm_get_current_window(), q_app_engineer_menu()) << "ESCAPE leaves the menu";
}

TEST_F(EngineerPhone, AServerDialogRefusesAnEmptyAddressAndTheUploadABadOne) {
  start_unlocked();
  go_to(7);
  press(kOk);
  run_ms(300);
  ASSERT_EQ(dialogs(), 1);
  // ESCAPE takes the address back a character at a time
  for (size_t i = 0; i < std::strlen("127.0.0.1"); ++i) press(kEscape);
  ASSERT_EQ(dialogs(), 1);
  clear_console();
  press(kOk);
  run_ms(300);
  EXPECT_TRUE(popped("Please enter a number.")) << console();
  run_ms(2500);
  EXPECT_EQ(dialogs(), 1) << "the dialog stays";
  type("999");
  clear_console();
  press(kOk);
  run_ms(2500);
  EXPECT_TRUE(popped("Invalid server\nip address!")) << console();
  run_ms(2500);
  EXPECT_EQ(dialogs(), 0);
}

// The road a technician takes: My phone's version dialog, the key sequence
// there, then the phone password asked once.
void open_version() { _q_app_myphone_version(); }

TEST_F(EngineerPhone, TheVersionDialogsSequenceAndThePasswordOpenTheMenu) {
  start_idle();
  in_app(give_password);
  in_app(open_version);
  ASSERT_EQ(dialogs(), 1) << "the version dialog";
  for (uint32_t key : {14u, 2u, 7u, 4u, 15u}) press(key);   // * 2 7 4 #
  run_ms(300);
  EXPECT_EQ(q_app_engineer_menu(), nullptr) << "not before the password";
  type("1234");
  press(kOk);
  run_ms(500);
  ASSERT_NE(q_app_engineer_menu(), nullptr);
  EXPECT_TRUE(q_app_engineer_unlocked()) << "the password is asked once";
  EXPECT_EQ(wm_get_current_window(), q_app_engineer_menu());
  EXPECT_EQ(dialogs(), 0);
  go_to(3);
}

struct WizardItem {
  const char* name;
  int item;
  bool (*shown)();   // whether the wizard's window is built
};
const WizardItem kWizardItems[] = {
    {"NetworkSetup", 5, [] { return easy_install_mode_choice() != nullptr; }},
    {"ServerSetup", 6, [] { return easy_install_regserver_field(0) != nullptr; }},
};

class EngineerWizard : public EngineerPhone, public ::testing::WithParamInterface<WizardItem> {};

TEST_P(EngineerWizard, TheItemOpensTheInstallationWizardsWindow) {
  start_unlocked();
  Fl_Window* menu = q_app_engineer_menu();
  ASSERT_FALSE(GetParam().shown());
  go_to(GetParam().item);
  press(kOk);
  run_ms(300);
  EXPECT_TRUE(GetParam().shown());
  EXPECT_NE(wm_get_current_window(), menu);
}

INSTANTIATE_TEST_SUITE_P(Items, EngineerWizard, ::testing::ValuesIn(kWizardItems),
                         [](const ::testing::TestParamInfo<WizardItem>& i) { return std::string(i.param.name); });

TEST_F(EngineerPhone, SystemRebootTakesNoKeyAndRestartsThreeSecondsLater) {
  start_unlocked();
  const int resets = sim::board_reset_count();
  go_to(4);
  press(kOk);
  run_ms(300);
  ASSERT_EQ(dialogs(), 1);
  for (uint32_t key : {kEscape, kOk, kMenu}) press(key);
  EXPECT_EQ(dialogs(), 1) << "the pop-up takes no key";
  EXPECT_EQ(sim::board_reset_count(), resets);
  run_ms(2500);
  EXPECT_GT(sim::board_reset_count(), resets);
}

TEST_F(EngineerPhone, AGoodSignedImageIsWrittenAndTheTelephoneRestartsIntoIt) {
  auto file = image_file(200000, 345);
  serve(UPGRADE_SCREEN_FILE, text_of(file));
  serve(std::string(UPGRADE_SCREEN_FILE) + ".sig", text_of(sign(file, sk_)));
  start_unlocked();
  const char* before = sys_getenv("IMAGE_INDEX");
  std::string running = before ? before : "";
  int resets = sim::board_reset_count();
  choose(2);
  ASSERT_NE(q_app_upgrade_screen(), nullptr) << "the upgrade screen is up";
  run_ms(300);
  expect_lcd_snapshot("engineer_upgrade_screen");
  run_ms(2500);
  EXPECT_EQ(q_app_upgrade_screen_progress(), 100);
  EXPECT_STREQ(sys_getenv("UPGRADE"), "SUCCESS");
  EXPECT_GT(image_erases(), 0u);
  EXPECT_EQ(sim::board_reset_count(), resets) << "the restart waits 3 s";
  run_ms(3500);
  EXPECT_GT(sim::board_reset_count(), resets);
  const char* now = sys_getenv("IMAGE_INDEX");
  ASSERT_NE(now, nullptr);
  EXPECT_NE(std::string(now), running) << "the telephone starts the other image";
}

struct Refusal {
  const char* name;
  size_t code;        // code bytes of the image (0: a short file of `raw` bytes)
  size_t raw;
  const char* tag;
  int signature;      // 0 none, 1 good, 2 another key's
  const char* text;   // the pop-up's text
};
const Refusal kRefusals[] = {
    {"unsigned", 100000, 0, UPGRADE_VENDOR_TAG, 0, "Fail to write image"},
    {"other key", 100000, 0, UPGRADE_VENDOR_TAG, 2, "Fail to write image"},
    {"wrong tag", 100000, 0, "ACMECOM", 1, "Wrong vendor image"},
    {"short", 0, 1000, UPGRADE_VENDOR_TAG, 1, "Can not find the\n'Upgrade Image File'"},
    {"oversized", UPGRADE_SCREEN_BUFFER, 0, UPGRADE_VENDOR_TAG, 1, "Image too large"},
};

class EngineerRefusal : public EngineerPhone, public ::testing::WithParamInterface<Refusal> {};

TEST_P(EngineerRefusal, IsRefusedBeforeAnyEraseWithAnErrorAndTheKeysWork) {
  const Refusal& r = GetParam();
  auto file = image_file(r.code ? r.code : 100, 346, r.tag);
  if (!r.code) file.resize(r.raw);
  serve(UPGRADE_SCREEN_FILE, text_of(file));
  if (r.signature) serve(std::string(UPGRADE_SCREEN_FILE) + ".sig", text_of(sign(file, r.signature == 1 ? sk_ : other_sk_)));
  start_unlocked();
  sim::flash_stats_reset();
  const uint64_t erases = image_erases();
  clear_console();
  choose(2);
  ASSERT_NE(q_app_upgrade_screen(), nullptr);
  run_ms(2500);
  EXPECT_EQ(image_erases(), erases) << "nothing erased";
  EXPECT_NE(console().find(std::string("upgrade screen: ") + r.text), std::string::npos) << console();
  EXPECT_EQ(dialogs(), 1) << "the error pop-up";
  run_ms(2500);
  EXPECT_EQ(dialogs(), 0);
  EXPECT_EQ(q_app_upgrade_screen(), nullptr) << "back to the menu";
  EXPECT_EQ(wm_get_current_window(), q_app_engineer_menu());
  EXPECT_NE(sys_getenv("UPGRADE") ? std::string(sys_getenv("UPGRADE")) : "", "PROGRESS");
  // the keys work: the next item's dialog opens; ESCAPE takes back the
  // address a character at a time and then closes it
  go_to(3);
  press(kOk);
  run_ms(300);
  EXPECT_EQ(dialogs(), 1);
  for (int i = 0; i < 12 && dialogs() > 0; ++i) press(kEscape);
  run_ms(300);
  EXPECT_EQ(dialogs(), 0);
}

INSTANTIATE_TEST_SUITE_P(Images, EngineerRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& i) {
                           std::string n = i.param.name;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });

TEST_F(EngineerPhone, ADownloadScriptRunsConfinedToConfigs) {
  serve("down.sh",
                 "# tftpdown(\"srv\",\"evil.bin\",\"0\")\n"
                 "mkdir(\"images/gui\")\n"
                 "mkdir(\"old\")\n"
                 "mkdir(\"sound_ring\")\n"
                 "tftpdown(\"srv\", \" sound_ring/1.mmf \" ,\"0\")\n"
                 "tftpdown(\"srv\",\"logo.bmp\",\"images/gui\")\n"
                 "tftpdown(\"srv\",\"top.txt\")\n"
                 "tftpdown(\"srv\",\"passwd\",\"../../etc\")\n"
                 "mkdir(\"/configs/../outside\")\n"
                 "rmdir(\"old\")\n"
                 "rmdir(\"images\")\n"
                 "EOF\n"
                 "tftpdown(\"srv\",\"after.bin\",\"0\")\n");
  serve("sound_ring/1.mmf", "tune");
  serve("images/gui/logo.bmp", "picture");
  serve("top.txt", "top");
  serve("after.bin", "never");
  start_unlocked();
  choose(1);
  EXPECT_EQ(dialogs(), 1) << "Downloading...";
  run_ms(1500);
  // the refused escape fails the run: the lines after it never ran
  EXPECT_NE(console().find("refused tftpdown into \"../../etc/passwd\""), std::string::npos) << console();
  EXPECT_TRUE(read_file("/configs/sound_ring/1.mmf") == "tune");
  EXPECT_EQ(read_file("/configs/images/gui/logo.bmp"), "picture");
  EXPECT_EQ(read_file("/configs/top.txt"), "top");
  EXPECT_TRUE(exists("/configs/old")) << "after the failed line nothing ran";
  EXPECT_FALSE(exists("/configs/evil.bin"));
  EXPECT_TRUE(popped("Download Failed")) << console();
  press(kOk);
  run_ms(300);

  // the same script without the escape runs to its EOF
  serve("down.sh",
                 "mkdir(\"images/gui\")\n"
                 "tftpdown(\"srv\",\"logo.bmp\",\"images/gui\")\n"
                 "mkdir(\"/configs/../outside\")\n"
                 "rmdir(\"old\")\n"
                 "rmdir(\"images\")\n"
                 "tftpdown(\"srv\",\"after.bin\",\"0\") EOF\n"
                 "tftpdown(\"srv\",\"after.bin\",\"0\")\n");
  clear_console();
  choose(1);
  run_ms(1500);
  EXPECT_FALSE(exists("/configs/old")) << "rmdir removes an empty directory";
  EXPECT_TRUE(exists("/configs/images/gui/logo.bmp")) << "and leaves one with files";
  EXPECT_FALSE(exists("/configs/after.bin")) << "a line with EOF ends the script";
  EXPECT_NE(console().find("refused mkdir"), std::string::npos) << console();
  EXPECT_TRUE(popped("Download Success")) << console();
  press(kOk);
  run_ms(300);

  // "Download ALL" runs down_all.sh and then opens the upgrade screen
  serve("down_all.sh", "mkdir(\"all\")\n");
  clear_console();
  choose(0);
  run_ms(1500);
  EXPECT_TRUE(exists("/configs/all"));
  EXPECT_NE(q_app_upgrade_screen(), nullptr) << console();
}

TEST_F(EngineerPhone, ABadStringDatabaseLeavesTheOldOne) {
  start_unlocked();
  const std::string old = read_file("/configs/qstr.bin");
  ASSERT_GT(old.size(), 100u);
  std::string bad = old;
  bad[6] = 0x10;   // the string count is no longer 760
  serve("qstr.bin", bad);
  choose(3);
  run_ms(2500);
  EXPECT_TRUE(read_file("/configs/qstr.bin") == old) << "the old database stays";
  EXPECT_NE(console().find("downloaded qstr.bin refused"), std::string::npos) << console();
  EXPECT_FALSE(exists("/configs/qstr.bin.part"));
  run_ms(2500);
  // a whole one replaces it
  std::string good = old;
  good[old.size() - 2] = 'x';   // inside the last string
  serve("qstr.bin", good);
  clear_console();
  choose(3);
  run_ms(2500);
  EXPECT_TRUE(read_file("/configs/qstr.bin") == good) << "a whole one replaces it";
}

TEST_F(EngineerPhone, UserDataGoesUpToTheServerAndComesBackWhole) {
  start_unlocked();
  const std::string path = "/configs/kv-memo.dat";
  std::string data(5000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = (char)(i * 7 + 3);
  ASSERT_TRUE(write_file(path.c_str(), data));
  clear_console();
  choose(7);
  run_ms(2500);
  EXPECT_TRUE(popped("1 files\nUpload success") || console().find("files\nUpload success") != std::string::npos)
      << console();
  run_ms(2500);
  ASSERT_TRUE(write_file(path.c_str(), "changed"));
  int resets = sim::board_reset_count();
  choose(8);
  run_ms(2500);
  EXPECT_TRUE(read_file(path.c_str()) == data) << "the file came back whole";
  run_ms(3500);
  EXPECT_GT(sim::board_reset_count(), resets) << "a download restarts the telephone";
}

}  // namespace
