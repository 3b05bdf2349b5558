// A telephone straight from the factory: its flash erased, it is powered on
// with the set-up key (Transfer) held, and the technician walks the Easy
// Setup wizard of the set-up menu on the window's keys: a static address,
// its mask and gateway, the PBX's address and the extension. The wizard
// restarts the telephone, which comes up at the typed address, registers
// with the PBX there and shows its idle clock.
#include "journey.h"

namespace {

class FirstStartJourney : public Journey {
 protected:
  // A field of the wizard: CANCEL held more than a second empties it, the
  // digits are typed ("." on "*") and OK takes it.
  void field(const std::string& text, const std::string& picture = "") {
    hold("Cancel");
    advance(1300);
    let_go("Cancel");
    std::string keys = text;
    for (char& c : keys)
      if (c == '.') c = '*';
    dial(keys);
    if (!picture.empty()) expect_window(picture);
    click("OK", 300);
  }
  // A key of the boot environment as the console lists it.
  std::string env(const std::string& all, const std::string& key) {
    size_t at = all.find("\n" + key);
    while (at != std::string::npos && all.find_first_not_of(' ', at + 1 + key.size()) != all.find('\t', at))
      at = all.find("\n" + key, at + 1);
    if (at == std::string::npos) return "(missing)";
    size_t from = all.find('\t', at) + 1;
    return all.substr(from, all.find_first_of("\r\n", from) - from);
  }
};

TEST_F(FirstStartJourney, TheWizardSetsTheAddressAndThePbxAndTheTelephoneRegistersAfterItsRestart) {
  JourneyOptions o;
  o.provisioned = false;
  o.register_first = false;
  o.limit_s = 200;
  ASSERT_TRUE(begin(o));

  step("power-on with the set-up key held");
  hold("Transfer");
  // the set-up menu stands a few seconds after the power-on
  for (int i = 0; i < 18; ++i) advance(500);
  let_go("Transfer");
  advance(500);
  expect_window("first_start_setup_menu");

  step("the Easy Setup wizard");
  click("1", 500);
  expect_window("first_start_wizard");

  step("the static address");
  click("1", 500);
  // (the journey's own addresses differ from run to run: the picture is the
  // mask's)
  field(phone_ip_);
  field("255.0.0.0", "first_start_mask");
  field(pbx_ip_);

  step("the PBX and the extension");
  field(pbx_ip_);
  field("2001");
  click("OK", 500);  // the password as it stands
  std::string all = console("sh_printenv");
  struct {
    const char* key;
    std::string value;
  } const kStored[] = {{"NETWORK_MODE", "STATIC"}, {"IPA", phone_ip_},      {"SUBNET_MASK", "255.0.0.0"},
                       {"IPA_GATEWAY", pbx_ip_},   {"SYSTEM_IP", pbx_ip_}, {"PHONE_ID", "2001"}};
  for (const auto& k : kStored)
    check(env(all, k.key) == k.value, std::string(k.key) + " is " + env(all, k.key) + ", not " + k.value);

  step("the wizard's restart");
  click("OK", 100);
  check(until_restart(20000), "the telephone did not restart; its last lines: " + console_tail());

  step("registering at the typed address");
  PbxPeer::Got start;
  check(until_pbx(
            [](const PbxPeer::Got& g) { return g.bytes.size() >= 34 && g.bytes[10] == 0x29 && g.bytes[11] == 0x01; },
            60000, &start, 200),
        "no registration reached the PBX at " + pbx_ip_);
  check(start.from_ip == phone_ip_, "the registration came from " + start.from_ip + ", not " + phone_ip_);
  check(start.bytes.size() >= 34 && std::string(start.bytes.begin() + 30, start.bytes.begin() + 34) == "2001",
        "the registration did not carry the extension 2001");
  check(until_registered(60000), "the telephone did not register");
  // the PBX gives its date once the telephone has its station data
  check(until_pbx(named("WIDE_INITIAL_END"), 60000), "the telephone did not fetch its station data");

  step("the idle clock");
  pbx().date("2026-03-02 09:00:00");
  advance(2000);
  expect_window("first_start_idle");
}

}  // namespace
