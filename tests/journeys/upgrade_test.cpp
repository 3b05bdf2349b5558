// A technician upgrades the telephone's firmware from the engineer menu:
// My phone, its version dialog, the engineer's key sequence and the phone
// password; the upgrade item fetches the image and its signature from the
// TFTP server (tftpd-hpa on port 69 of the journey's PBX address, the
// telephone's upgrade server). An image without a valid signature is
// refused with its pop-up and the telephone stays on its image; a signed one
// is written and the telephone restarts into it, its version dialog showing
// the new version.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/xol-app-setup-engineer.h"
#include "journey.h"
#include "pform/application/main/log/peers.h"
#include "pform/application/prov/upgrade_image.h"
#include "support/net_namespace.h"

namespace {

const char* const kUpgimg = PHONE_BINARY_DIR "/tools/upgimg/upgimg";

// What a command printed on its standard output ("" when it failed).
std::string output_of(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[256];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return ::pclose(p) == 0 ? out : "";
}

// tftpd-hpa serving a folder of its own on port 69 of one address. In the
// test's own network namespace, where loopback is the only interface,
// tftpd cannot resolve a listening address and serves every address of the
// namespace instead.
class Tftpd {
 public:
  explicit Tftpd(const std::string& address) : root_("journey-tftp") {
    if (!root_.ok()) return;
    ::chmod(root_.path().c_str(), 0755);
    std::string listen = (test_in_own_network_namespace() ? "" : address) + ":69";
    const passwd* pw = ::getpwuid(::getuid());   // the server stays this test's user
    pid_ = peers_detail::spawn_until_udp_bound({"/usr/sbin/in.tftpd", "in.tftpd", "-4", "--foreground", "--listen",
                                                "--address", listen, "--secure", "--user", pw ? pw->pw_name : "root",
                                                root_.path()},
                                               address, 69);
  }
  ~Tftpd() { peers_detail::end_child(pid_); }
  bool started() const { return pid_ > 0; }
  // Copies a file of the host into the served folder under `name`.
  bool serve(const std::string& from, const std::string& name) const {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(root_.path() + "/" + name, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return in && out && ::chmod((root_.path() + "/" + name).c_str(), 0644) == 0;
  }

 private:
  TempDir root_;
  int pid_ = -1;
};

class UpgradeJourney : public Journey {
 protected:
  // The builder's tools: a program to ship, its upgrade file and signature.
  std::string build_image(const std::string& name, int version, const std::string& date) {
    std::string program = tools_.path() + "/" + name + ".bin";
    {
      std::ofstream out(program, std::ios::binary);
      uint32_t x = (uint32_t)version;
      for (int i = 0; i < 150000; ++i) {
        x = x * 1103515245u + 12345u;
        out.put((char)(x >> 16));
      }
    }
    std::string file = tools_.path() + "/" + name + ".ldh";
    if (std::system((std::string(kUpgimg) + " build --version " + std::to_string(version) + " --date " + date + " " +
                     program + " " + file + " >/dev/null 2>&1")
                        .c_str()) != 0)
      return "";
    return file;
  }
  bool sign(const std::string& file) {
    return std::system((std::string(kUpgimg) + " sign --state " + tools_.path() + "/keys " + file + " >/dev/null 2>&1")
                           .c_str()) == 0;
  }
  std::string public_key() {
    std::string k = output_of(std::string(kUpgimg) + " key --state " + tools_.path() + "/keys");
    while (!k.empty() && (k.back() == '\n' || k.back() == ' ')) k.pop_back();
    return k;
  }
  // Main menu, My phone, its version dialog.
  void open_version() {
    click("Menu", 500);
    click("7", 500);
    click("6", 500);
  }
  // The version dialog's sequence, the phone password, the engineer menu.
  void open_engineer_menu() {
    open_version();
    dial("*274#");
    dial("0000");
    click("OK", 500);
  }
  // The upgrade item (third of the menu, `downs` rows below the focus),
  // its server dialog confirmed.
  void choose_upgrade(int downs) {
    for (int i = 0; i < downs; ++i) click("Down");
    click("OK", 500);
    click("OK", 500);
  }
  bool saw(const std::string& text, size_t from) const { return console_text().find(text, from) != std::string::npos; }

  TempDir tools_{"journey-upgimg"};
};

TEST_F(UpgradeJourney, AnUnsignedImageIsRefusedASignedOneRestartsTheTelephoneIntoIt) {
  JourneyOptions o;
  o.limit_s = 200;
  std::string key = public_key();
  ASSERT_EQ(key.size(), 64u) << "upgimg gave no public key";
  // the telephone leaves the factory with version 3.44 and the builder's key
  o.provision = {std::string(UPGRADE_KEY_SETTING) + "=" + key, "IMAGE_INDEX=1", "IMAGE1_VER=344",
                 "IMAGE1_DATE=2026-11-02"};
  ASSERT_TRUE(begin(o));
  Tftpd tftp(pbx_ip_);
  ASSERT_TRUE(tftp.started()) << "tftpd-hpa did not start on " << pbx_ip_ << ":69";
  pbx().date("2026-03-02 09:00:00");
  pbx().sync();
  advance(2000);

  step("the version dialog says 3.44");
  open_version();
  expect_window("upgrade_version_before");
  click("Cancel", 500);

  step("an unsigned image on the server is refused");
  std::string unsigned_image = build_image("unsigned", 345, "2026-12-28");
  ASSERT_FALSE(unsigned_image.empty()) << "upgimg could not build the image";
  ASSERT_TRUE(tftp.serve(unsigned_image, UPGRADE_SCREEN_FILE));
  open_engineer_menu();
  expect_window("upgrade_engineer_menu");
  size_t from = console_text().size();
  choose_upgrade(2);
  check(until_console("[UPGRADE]upgrade screen: Fail to write image", 20000, from),
        "no refusal on the console: " + console_text().substr(from));
  advance(300);
  expect_window("upgrade_refused");
  check(!restarted(), "the telephone restarted after a refused image");

  step("an image signed with another key is refused too");
  {
    TempDir other("journey-otherkey");
    std::string other_file = other.path() + "/other.ldh";
    ASSERT_EQ(std::system(("cp " + unsigned_image + " " + other_file + " && " + kUpgimg + " sign --state " +
                           other.path() + "/keys " + other_file + " >/dev/null 2>&1")
                              .c_str()),
              0);
    ASSERT_TRUE(tftp.serve(other_file + ".sig", std::string(UPGRADE_SCREEN_FILE) + ".sig"));
  }
  advance(2500);   // the pop-up goes, the menu is back with the item in focus
  from = console_text().size();
  choose_upgrade(0);
  check(until_console("[UPGRADE]upgrade screen: Fail to write image", 20000, from),
        "no refusal on the console: " + console_text().substr(from));
  advance(2500);

  step("after the refusals the version dialog still says 3.44");
  click("Cancel", 500);
  click("Cancel", 500);
  open_version();
  expect_window("upgrade_version_before");
  click("Cancel", 500);

  step("a signed image is written and the telephone restarts into it");
  std::string signed_image = build_image("signed", 345, "2026-12-28");
  ASSERT_TRUE(sign(signed_image));
  ASSERT_TRUE(tftp.serve(signed_image, UPGRADE_SCREEN_FILE));
  ASSERT_TRUE(tftp.serve(signed_image + ".sig", std::string(UPGRADE_SCREEN_FILE) + ".sig"));
  open_engineer_menu();
  choose_upgrade(0);   // the menu comes back to the item chosen last
  from = console_text().size();
  check(until_restart(60000), "the telephone did not restart after the upgrade: " +
                                  console_text().substr(console_text().size() > 800 ? console_text().size() - 800 : 0));
  check(until_registered(), "the telephone did not register after its restart");
  // the new start registers with the new version: PHONE_START's version
  // bytes (decimal digits, two a byte)
  check(saw("tempVer = 0345", from), "the console's start-up lines do not name version 0345");
  std::string versions;
  bool all_new = true;
  for (const PbxPeer::Got& g : pbx().received())
    if (g.bytes.size() > 13 && g.bytes[10] == 0x29 && g.bytes[11] == 0x01) {
      char v[8];
      std::snprintf(v, sizeof v, "%02X%02X", g.bytes[12], g.bytes[13]);
      versions += std::string(versions.empty() ? "" : " ") + v;
      all_new = all_new && std::string(v) == "0345";
    }
  check(!versions.empty() && all_new, "the PBX had PHONE_START with the versions '" + versions + "', not 0345");

  step("the version dialog says 3.45");
  pbx().date("2026-03-02 09:05:00");
  pbx().sync();
  advance(2000);
  open_version();
  expect_window("upgrade_version_after");
}

}  // namespace
