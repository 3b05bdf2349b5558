// The installer's screens on the whole telephone: the network-mode chooser
// and its stored choices, the static-address window typed on the board's
// keys (its field road, its refusals) and the telephone coming up at the
// typed address after the wizard's restart, the PPPoE login, the network
// information, the server set-up registering with a PBX at the typed
// address, the extension login registering as a hot desk, and a store that
// fails showing its error with no restart.
#include <FL/Fl.H>

#include <cstring>
#include <string>

#include "app/xol-app-easyinstall/xol_app_easy_install.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-setup-engineer.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "bringup/app_create.h"
#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "pform/application/prov/setting_access.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sim/board.h"
#include "sim/flash.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

constexpr uint32_t kMenu = 24, kEscape = 26, kCallEnd = 27, kOk = 28, kUp = 29, kDown = 30, kLeft = 31,
                   kRight = 32;

std::string env(const char* key) {
  const char* v = sys_getenv(key);
  return v ? v : "(missing)";
}

std::string text_of(Zn_Text* t) { return t ? t->get_text() : "(no field)"; }
std::string popup() {
  const char* t = easy_install_popup_text();
  return t ? t : "";
}
std::string str(int id) { return _q_strs_get(id); }

void open_mode_fresh() {
  Fl_Window* w = wm_add_app_force(easy_install_network_mode_window, nullptr);
  if (w) wm_set_focus(w);
}
void open_info() {
  Fl_Window* w = wm_add_app_force(network_info_window, nullptr);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
}

// Is the PHONE_START of a registration (mid 0x29, sid 0x01).
bool phone_start(const PbxPeer::Got& g) { return g.bytes.size() >= 62 && g.bytes[10] == 0x29 && g.bytes[11] == 0x01; }
// A text field of a KP PHONE_START's body.
std::string body_text(const PbxPeer::Got& g, size_t from, size_t size) {
  std::string t;
  for (size_t i = 0; i < size && 10 + from + i < g.bytes.size() && g.bytes[10 + from + i]; ++i)
    t += (char)g.bytes[10 + from + i];
  return t;
}

class EasyInstall : public PhoneWorld {
 protected:
  // Opens a window in the APP task as the engineer menu does: from the
  // main menu, where the call manager hands the screens every key (in the
  // idle state it takes the digits for dialling).
  void in_app(void (*fn)()) {
    if (q_app_get_handle()->current_window == Q_APP_STATE_IDLE) press(kMenu);
    ASSERT_EQ(q_app_call_in_app_task(fn), 0);
    run_ms(300);
  }
  // The field that has the focus among the first n of a window's fields.
  static int focus_of(Zn_Text* (*field)(int), int n) {
    for (int i = 0; i < n; ++i)
      if (field(i) && Fl::focus() == field(i)) return i;
    return -1;
  }
  // With the focus in a field, replaces its digits by `digits` (short
  // Escapes delete backwards) and, when fewer than three, steps to the next
  // field with Right (three digits step on by themselves).
  void retype(Zn_Text* field, const std::string& digits, bool step_on = true) {
    for (size_t n = std::strlen(field->get_text()); n > 0; --n) press(kEscape);
    type(digits);
    if (step_on && digits.size() < 3) press(kRight);
  }
  // Types a whole address into the four fields from the focused one on.
  void type_address(Zn_Text* (*field)(int), int first, const std::string& dotted) {
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
      size_t dot = dotted.find('.', at);
      std::string part = dotted.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
      at = dot + 1;
      ASSERT_EQ(focus_of(field, 16), first + i) << "before field " << first + i;
      retype(field(first + i), part);
    }
  }
  // Steps with `key` until field `target` has the focus (at most 40 keys).
  bool walk_to(Zn_Text* (*field)(int), int target, uint32_t key = 32) {
    for (int n = 0; n < 40 && focus_of(field, 16) != target; ++n) press(key);
    return focus_of(field, 16) == target;
  }
  // Waits out the pop-up (2 seconds) and a little more.
  void close_popup() { run_ms(2500); }
};

// ---- the network-mode chooser ----

TEST_F(EasyInstall, TheChooserStartsOnTheStoredModeAndItsArrowsStoreNothing) {
  ASSERT_TRUE(start());
  struct Case {
    const char* stored;
    int item;
  };
  static const Case kCases[] = {{"DHCP", 1}, {"PPPD", 0}, {"STATIC", 2}, {"PPPS", 2}, {"junk", 2}};
  for (const Case& c : kCases) {
    ASSERT_EQ(sys_setenv("NETWORK_MODE", c.stored), 0);
    in_app(open_mode_fresh);
    Zn_Choice* ch = easy_install_mode_choice();
    ASSERT_NE(ch, nullptr) << c.stored;
    EXPECT_EQ(ch->item_count(), 3);
    EXPECT_EQ(ch->get_item_focus(), c.item) << c.stored;
  }
  // the descriptions follow the arrows round the ring; nothing is stored
  ASSERT_EQ(sys_setenv("NETWORK_MODE", "STATIC"), 0);
  in_app(open_mode_fresh);
  static const int kTexts[] = {739, 740, 741};
  EXPECT_EQ(std::string(easy_install_mode_description()), str(741));
  expect_lcd_snapshot("easy_install_network_mode");
  press(kRight);
  EXPECT_EQ(easy_install_mode_choice()->get_item_focus(), 0);
  EXPECT_EQ(std::string(easy_install_mode_description()), str(kTexts[0]));
  press(kRight);
  EXPECT_EQ(std::string(easy_install_mode_description()), str(kTexts[1]));
  press(kLeft);
  press(kLeft);
  EXPECT_EQ(easy_install_mode_choice()->get_item_focus(), 2);
  EXPECT_EQ(std::string(easy_install_mode_description()), str(kTexts[2]));
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");
}

TEST_F(EasyInstall, DhcpIsStoredAtOnceAndTheRestartWaitsForTheQuestion) {
  ASSERT_TRUE(start());
  ASSERT_EQ(sys_setenv("PNP_ENABLE", "TRUE"), 0);
  press(kMenu);
  Fl_Window* before = wm_get_current_window();
  in_app([] { open_network_mode_window(); });
  press(kLeft);   // static -> DHCP
  ASSERT_EQ(easy_install_mode_choice()->get_item_focus(), 1);
  press(kOk);
  EXPECT_EQ(popup(), str(726));
  EXPECT_EQ(env("NETWORK_MODE"), "DHCP");
  EXPECT_EQ(env("PNP_ENABLE"), "FALSE");
  close_popup();
  EXPECT_EQ(wm_get_current_window(), before) << "back to the window before the chooser";
  int resets = sim::board_reset_count();
  run_ms(5000);
  EXPECT_EQ(sim::board_reset_count(), resets) << "no restart without the question";
  // the question answered No: still nothing
  in_app([] { open_network_mode_window(); });
  press(kEscape);
  press(kRight);   // No
  press(kOk);
  run_ms(3000);
  EXPECT_EQ(easy_install_restart_armed(), 0);
  EXPECT_EQ(sim::board_reset_count(), resets);
}

// ---- the static-address window ----

TEST_F(EasyInstall, StaticFieldsRunOnFromFieldToFieldAndWrapAtTheEnds) {
  ASSERT_TRUE(start());
  in_app([] { open_network_mode_window(); });
  press(kOk);   // the static item
  ASSERT_NE(easy_install_static_field(0), nullptr);
  // filled from the stored addresses, the focus in the first field
  EXPECT_EQ(text_of(easy_install_static_field(0)), "127");
  EXPECT_EQ(text_of(easy_install_static_field(4)), "255");
  EXPECT_EQ(text_of(easy_install_static_field(5)), "0");
  EXPECT_EQ(text_of(easy_install_static_field(15)), "0") << "DNS 0.0.0.0";
  ASSERT_EQ(focus_of(easy_install_static_field, 16), 0);
  // the third digit of the last field of a row moves to the next row
  for (int i = 0; i < 3; ++i) press(kRight);
  ASSERT_EQ(focus_of(easy_install_static_field, 16), 3);
  retype(easy_install_static_field(3), "123");
  EXPECT_EQ(focus_of(easy_install_static_field, 16), 4);
  // Right at the end of field 15 wraps to 0, Left at the start of field 0 to 15
  for (int i = 4; i < 16; ++i) press(kRight);
  EXPECT_EQ(focus_of(easy_install_static_field, 16), 0);
  for (int i = 0; i < 4; ++i) press(kLeft);   // "127": three steps back, then past the start
  EXPECT_EQ(focus_of(easy_install_static_field, 16), 15);
  // three digits in field 15 run on to field 0
  retype(easy_install_static_field(15), "999");
  EXPECT_EQ(focus_of(easy_install_static_field, 16), 0);
  // Escape in an empty later field moves back; in the empty first field it leaves
  for (int i = 0; i < 3; ++i) press(kEscape);
  EXPECT_EQ(text_of(easy_install_static_field(0)), "");
  press(kRight);
  ASSERT_EQ(focus_of(easy_install_static_field, 16), 1);
  for (size_t n = text_of(easy_install_static_field(1)).size(); n > 0; --n) press(kEscape);
  press(kEscape);
  EXPECT_EQ(focus_of(easy_install_static_field, 16), 0);
  std::string ipa = env("IPA");
  press(kEscape);
  EXPECT_EQ(easy_install_static_field(0), nullptr) << "the window is gone";
  ASSERT_NE(easy_install_mode_choice(), nullptr);
  EXPECT_EQ(env("IPA"), ipa) << "nothing stored";
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");
}

TEST_F(EasyInstall, AStaticRowWithAnEmptyOrOutOfRangeFieldStoresNothing) {
  ASSERT_TRUE(start());
  in_app([] { open_network_mode_window(); });
  press(kOk);
  ASSERT_NE(easy_install_static_field(0), nullptr);
  std::string ipa = env("IPA"), mask = env("SUBNET_MASK");
  struct Case {
    int field;
    const char* digits;   // "" empties the field
  };
  static const Case kCases[] = {{13, ""}, {6, "256"}, {0, "999"}};
  for (const Case& c : kCases) {
    std::string old = text_of(easy_install_static_field(c.field));
    // walk to the field, change it, confirm
    ASSERT_TRUE(walk_to(easy_install_static_field, c.field));
    retype(easy_install_static_field(c.field), c.digits, false);
    press(kOk);
    EXPECT_EQ(popup(), str(32)) << c.field << " " << c.digits;
    close_popup();
    EXPECT_EQ(env("IPA"), ipa);
    EXPECT_EQ(env("SUBNET_MASK"), mask);
    EXPECT_NE(easy_install_static_field(0), nullptr) << "the window stays";
    // put the field back
    ASSERT_TRUE(walk_to(easy_install_static_field, c.field));
    retype(easy_install_static_field(c.field), old, false);
  }
}

TEST_F(EasyInstall, TheTypedStaticAddressIsStoredAndTheTelephoneComesUpAtIt) {
  ASSERT_TRUE(start());
  std::string prefix = own_ip_.substr(0, own_ip_.rfind('.'));
  std::string fresh = prefix + ".3";
  ASSERT_EQ(sys_setenv("NETWORK_MODE", "DHCP"), 0);
  in_app([] { open_network_mode_window(); });
  press(kRight);   // DHCP -> static
  press(kOk);
  ASSERT_NE(easy_install_static_field(0), nullptr);
  type_address(easy_install_static_field, 0, fresh);
  type_address(easy_install_static_field, 4, "255.000.0.0");   // "000" is 0
  type_address(easy_install_static_field, 8, pbx_ip_);
  type_address(easy_install_static_field, 12, "127.0.0.010");  // "010" is 10, not 8
  press(kOk);
  EXPECT_EQ(popup(), str(726));
  EXPECT_EQ(env("IPA"), fresh);
  EXPECT_EQ(env("SUBNET_MASK"), "255.0.0.0");
  EXPECT_EQ(env("IPA_GATEWAY"), pbx_ip_);
  EXPECT_EQ(env("DNS1"), "127.0.0.10");
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");
  EXPECT_EQ(env("BLINE_ESWITCH"), "esw(3,0)host:file e=" + fresh + ":ff000000 g=" + pbx_ip_);
  close_popup();
  ASSERT_NE(easy_install_mode_choice(), nullptr) << "back on the chooser";
  EXPECT_EQ(easy_install_static_field(0), nullptr);
  // the restart question, Yes: two seconds later the telephone restarts
  int resets = sim::board_reset_count();
  // the simulator serves the telephone at its new address
  own_ip_ = fresh;
  pbx_at(pbx_ip_);
  press(kCallEnd);
  press(kOk);
  EXPECT_EQ(easy_install_restart_armed(), 1);
  ASSERT_TRUE(sim::board_wait_reset(resets, 5000)) << console();
  EXPECT_EQ(sim::board_last_reset().mode, sim::kResetSoftware) << "the telephone's own restart";
  ASSERT_TRUE(wait_registered(60000));
  PbxPeer::Got got;
  bool any = false;
  for (const auto& g : pbx().received())
    if (phone_start(g)) {
      got = g;
      any = true;
    }
  ASSERT_TRUE(any);
  EXPECT_EQ(got.from_ip, fresh) << "the telephone registers from its new address";
}

// ---- PPPoE ----

TEST_F(EasyInstall, ThePppoeLoginIsStoredOnlyWhenBothTextsAreGiven) {
  ASSERT_TRUE(start());
  in_app([] { open_network_mode_window(); });
  press(kRight);   // static -> PPPoE
  press(kOk);
  ASSERT_NE(easy_install_pppoe_field(0), nullptr);
  EXPECT_EQ(text_of(easy_install_pppoe_field(0)), "") << "the fields start empty";
  // Call-end asks for the restart; No keeps the window
  press(kCallEnd);
  EXPECT_GT(Zn_Wmanager::get_dialog_num(), 0);
  press(kRight);
  press(kOk);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 0);
  ASSERT_EQ(Fl::focus(), easy_install_pppoe_field(0));
  EXPECT_EQ(easy_install_pppoe_field(1)->get_style(), ZN_TEXT_STYLE_PASSWORD);
  // an empty login name
  press(kOk);
  EXPECT_EQ(popup(), str(32));
  close_popup();
  type("2");      // "a" in the letters mode
  run_ms(2500);   // the multi-tap letter is taken
  press(kDown);
  ASSERT_EQ(Fl::focus(), easy_install_pppoe_field(1));
  press(kOk);     // no password
  EXPECT_EQ(popup(), str(32));
  close_popup();
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");
  type("3");      // "d"
  run_ms(2500);
  press(kOk);
  EXPECT_EQ(popup(), str(726));
  EXPECT_EQ(env("NETWORK_MODE"), "PPPD");
  EXPECT_EQ(env("ADSL_ID"), "a");
  EXPECT_EQ(env("ADSL_PASS"), "d");
  EXPECT_EQ(console().find("ADSL_PASS=d"), std::string::npos);
  close_popup();
  ASSERT_NE(easy_install_mode_choice(), nullptr);
  EXPECT_EQ(easy_install_mode_choice()->get_item_focus(), 0);
}

// ---- the network information ----

TEST_F(EasyInstall, TheNetworkInformationShowsTheStoredSettings) {
  ASSERT_TRUE(start());
  in_app(open_info);
  ASSERT_NE(network_info_value(0), nullptr);
  EXPECT_STREQ(network_info_value(0), "Static IP");
  EXPECT_EQ(std::string(network_info_value(1)), pbx_ip_);
  EXPECT_EQ(std::string(network_info_value(2)), own_ip_);
  EXPECT_STREQ(network_info_value(3), "255.0.0.0");
  EXPECT_EQ(std::string(network_info_value(4)), env("IPA_GATEWAY"));
  EXPECT_STREQ(network_info_value(5), "0.0.0.0");
  press(kMenu);   // taken by the window
  EXPECT_NE(network_info_value(0), nullptr);
  press(kEscape);
  EXPECT_EQ(network_info_value(0), nullptr) << "Escape leaves it";
}

// ---- the engineer menu's items ----

void engineer_password() { set_password("1234"); }
void open_engineer() {
  Fl_Window* w = wm_add_app(q_app_engineer_window);
  if (w) wm_set_focus(w);
}

// Item 5 ("Network Setup") or 6 ("Server Setup") of the engineer menu.
class EngineerItem : public EasyInstall, public ::testing::WithParamInterface<int> {};

TEST_P(EngineerItem, OpensItsInstallerScreen) {
  ASSERT_TRUE(start());
  in_app(engineer_password);
  in_app(open_engineer);   // as the version dialog opens it after its sequence
  ASSERT_NE(q_app_engineer_menu(), nullptr);
  type("1234");
  press(kOk);
  ASSERT_TRUE(q_app_engineer_unlocked());
  auto* m = dynamic_cast<Zn_App_Widget*>(q_app_engineer_menu());
  ASSERT_NE(m, nullptr);
  for (int at = m->get_focus_item_index() - 1; at >= 0 && at < GetParam(); ++at) press(kDown);
  ASSERT_EQ(m->get_focus_item_index() - 1, GetParam());
  press(kOk);
  if (GetParam() == 5) {
    ASSERT_NE(easy_install_mode_choice(), nullptr);
    EXPECT_EQ(Fl::focus(), easy_install_mode_choice());
    press(kLeft);   // static -> DHCP, and stored
    press(kOk);
    EXPECT_EQ(env("NETWORK_MODE"), "DHCP");
    close_popup();
    EXPECT_EQ(easy_install_mode_choice(), nullptr);
    EXPECT_EQ(wm_get_current_window(), q_app_engineer_menu()) << "back in the engineer menu";
  } else {
    ASSERT_NE(easy_install_regserver_field(0), nullptr);
    EXPECT_EQ(Fl::focus(), easy_install_regserver_field(0));
    press(kEscape, 1300);   // the address emptied, then Escape in the empty first field leaves
    press(kEscape);
    EXPECT_EQ(easy_install_regserver_field(0), nullptr);
    EXPECT_EQ(wm_get_current_window(), q_app_engineer_menu()) << "back in the engineer menu";
    EXPECT_EQ(env("SYSTEM_IP"), pbx_ip_) << "nothing stored";
  }
}

INSTANTIATE_TEST_SUITE_P(NetworkAndServer, EngineerItem, ::testing::Values(5, 6),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 5 ? "Network" : "Server"; });

// ---- the start menu ----

void open_start() {
  Fl_Window* w = wm_add_app(app_easy_install_start_window);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
}

TEST_F(EasyInstall, TheStartMenuLeadsToTheChooserAndTheInformation) {
  ASSERT_TRUE(start());
  in_app(open_start);
  press(kOk);   // the first row: network set-up
  ASSERT_NE(easy_install_mode_choice(), nullptr);
  EXPECT_EQ(Fl::focus(), easy_install_mode_choice());
  press(kCallEnd);   // the restart question, answered No
  EXPECT_GT(Zn_Wmanager::get_dialog_num(), 0);
  press(kRight);
  press(kOk);
  EXPECT_EQ(easy_install_restart_armed(), 0);
  EXPECT_NE(easy_install_mode_choice(), nullptr) << "No leaves the chooser as it was";
  in_app(open_start);
  press(2);   // the second row by its digit
  EXPECT_NE(network_info_value(0), nullptr);
}

// ---- the server set-up ----

class ServerSetup : public EasyInstall {
 protected:
  void provision_more() override { provision({{"PHONE_ID", "2001"}, {"PHONE_PASS", "4321"}}); }
};

TEST_F(ServerSetup, TheTypedServerIsStoredAndTheTelephoneRegistersThereAfterTheRestart) {
  ASSERT_TRUE(start());
  in_app(open_regserver_window);
  ASSERT_NE(easy_install_regserver_field(0), nullptr);
  // the server in use, without its password
  std::string shown;
  for (int i = 0; i < 4; ++i) shown += (i ? "." : "") + text_of(easy_install_regserver_field(i));
  EXPECT_EQ(shown, pbx_ip_);
  EXPECT_EQ(text_of(easy_install_regserver_field(4)), "2001");
  EXPECT_EQ(text_of(easy_install_regserver_field(5)), "") << "the password is never shown";
  // Up and Down from the first field reach the password and the ID
  press(kUp);
  EXPECT_EQ(Fl::focus(), easy_install_regserver_field(5));
  press(kEscape);   // the empty password field: back to the ID
  EXPECT_EQ(Fl::focus(), easy_install_regserver_field(4));
  for (int i = 0; i < 5; ++i) press(kEscape);   // "2001" deleted, then back to address field 3
  EXPECT_EQ(Fl::focus(), easy_install_regserver_field(3));
  // a long Escape empties the four address fields
  press(kEscape, 1300);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(text_of(easy_install_regserver_field(i)), "") << i;
  ASSERT_TRUE(walk_to(easy_install_regserver_field, 0, kLeft));
  // "256" is refused
  std::string prefix = own_ip_.substr(0, own_ip_.rfind('.'));
  std::string fresh = prefix + ".5";
  type_address(easy_install_regserver_field, 0, "256.0.0.1");
  EXPECT_EQ(Fl::focus(), easy_install_regserver_field(4)) << "the last address field runs on to the ID";
  type("3001");
  press(kOk);
  EXPECT_EQ(popup(), str(32));
  close_popup();
  EXPECT_EQ(env("PHONE_ID"), "2001");
  ASSERT_TRUE(walk_to(easy_install_regserver_field, 0, kLeft));
  type_address(easy_install_regserver_field, 0, fresh);
  // the password field left empty keeps the stored password
  press(kOk);
  EXPECT_EQ(popup(), "Setup is completed.\nSystem is restarting.");
  EXPECT_EQ(env("SYSTEM_IP"), fresh);
  EXPECT_EQ(env("PHONE_ID"), "3001");
  EXPECT_EQ(env("PHONE_PASS"), "4321");
  EXPECT_EQ(console().find("4321"), std::string::npos) << "no password traced";
  // the PBX moves to the typed address and accepts only the stored account
  int resets = sim::board_reset_count();
  pbx_at(fresh, "--id 3001 --pass 4321");
  ASSERT_TRUE(sim::board_wait_reset(resets, 5000)) << console();
  EXPECT_EQ(sim::board_last_reset().mode, sim::kResetSoftware) << "the telephone's own restart";
  ASSERT_TRUE(wait_registered(60000));
  bool seen = false;
  for (const auto& g : pbx().received())
    if (phone_start(g)) {
      seen = true;
      EXPECT_EQ(body_text(g, 20, 16), "3001");
    }
  EXPECT_TRUE(seen);
}

TEST_F(ServerSetup, TheServerInUseIsShownAndStoredAsTheFirstServer) {
  ASSERT_TRUE(start());
  const std::string second = own_ip_.substr(0, own_ip_.rfind('.')) + ".9";
  ASSERT_EQ(sys_setenv("SYSTEM_IP_2", second.c_str()), 0);
  ASSERT_EQ(sys_setenv("PHONE_ID_2", "2002"), 0);
  ASSERT_EQ(sys_setenv("PHONE_PASS_2", "8765"), 0);
  uint32_t in_use = current_server_index;
  current_server_index = 2;
  in_app(open_regserver_window);
  current_server_index = in_use;
  ASSERT_NE(easy_install_regserver_field(0), nullptr);
  std::string shown;
  for (int i = 0; i < 4; ++i) shown += (i ? "." : "") + text_of(easy_install_regserver_field(i));
  EXPECT_EQ(shown, second);
  EXPECT_EQ(text_of(easy_install_regserver_field(4)), "2002");
  current_server_index = 2;
  press(kOk);   // unchanged, the password field empty
  current_server_index = in_use;
  EXPECT_EQ(popup(), "Setup is completed.\nSystem is restarting.");
  EXPECT_EQ(env("SYSTEM_IP"), second);
  EXPECT_EQ(env("PHONE_ID"), "2002");
  EXPECT_EQ(env("PHONE_PASS"), "8765") << "the password of the server in use";
}

TEST_F(ServerSetup, AFailedStoreShowsTheErrorAndDoesNotRestart) {
  ASSERT_TRUE(start());
  in_app(open_regserver_window);
  ASSERT_NE(easy_install_regserver_field(0), nullptr);
  press(kDown);
  type("9");
  int resets = sim::board_reset_count();
  sim::flash_set_never_ready(true);
  press(kOk);
  run_ms(1000);
  std::string shown = popup();
  sim::flash_set_never_ready(false);
  EXPECT_EQ(shown, str(738));
  run_ms(5000);
  EXPECT_EQ(sim::board_reset_count(), resets) << "no restart after a failed store";
}

// ---- the extension login ----

class ExtensionLogin : public EasyInstall {
 protected:
  void provision_more() override { provision({{"HOTDESK_MODE", "1"}, {"HOTDESK_LAN_CHANGE", "0"}}); }
};

TEST_F(ExtensionLogin, TheLoginIsTheFirstWindowAndItsIdRegistersAsAHotDesk) {
  power_on(100);
  for (int t = 0; t < 300 && !easy_install_hotdesk_field(0); ++t) run_ms(100);
  ASSERT_NE(easy_install_hotdesk_field(0), nullptr) << console();
  run_ms(15000);
  expect_lcd_snapshot("easy_install_extension_login");
  for (const auto& g : pbx().received()) EXPECT_FALSE(phone_start(g)) << "no registration before the login";
  // keys other than the fields' do nothing; only the login leaves
  for (uint32_t k : {kMenu, kCallEnd, kEscape}) press(k);
  ASSERT_NE(easy_install_hotdesk_field(0), nullptr);
  press(kOk);
  EXPECT_EQ(popup(), str(32)) << "an empty ID";
  close_popup();
  const std::string id = "1234567890123456", password = "6543210987654321";
  ASSERT_EQ(Fl::focus(), easy_install_hotdesk_field(0));
  type(id);
  press(kDown);
  ASSERT_EQ(Fl::focus(), easy_install_hotdesk_field(1));
  type(password);
  EXPECT_EQ(easy_install_hotdesk_field(1)->get_style(), ZN_TEXT_STYLE_PASSWORD);
  press(kOk);
  EXPECT_EQ(env("HOTDESK_ID"), id);
  EXPECT_EQ(env("HOTDESK_PW"), password);
  EXPECT_EQ(easy_install_hotdesk_field(0), nullptr) << "the registering window replaced it";
  ASSERT_TRUE(wait_registered(60000));
  bool seen = false;
  for (const auto& g : pbx().received())
    if (phone_start(g)) {
      seen = true;
      EXPECT_EQ(body_text(g, 20, 16), id);
      EXPECT_EQ(g.bytes[10 + 51], 1) << "a hot desk";
    }
  EXPECT_TRUE(seen);
  EXPECT_EQ(console().find(password), std::string::npos) << "no password traced";
  // the call manager's logout opens the login again, empty
  uint8_t m[Q_CM_IF_MSG_MAX];
  size_t n = q_cm_encode_ind_word(QCmIndWord{Q_KV_CM_IND_HOTDESK_LOGOUT, 0}, m, sizeof m);
  ASSERT_EQ(q_vxworks_pipe_send(q_app_get_handle()->ind_fd, m, (int)n), (int)n);
  run_ms(500);
  ASSERT_NE(easy_install_hotdesk_field(0), nullptr);
  EXPECT_EQ(text_of(easy_install_hotdesk_field(0)), "");
  EXPECT_EQ(Fl::focus(), easy_install_hotdesk_field(0));
}

}  // namespace
namespace {

// The installer's restarts come while menus cover the idle window: the idle
// window of the run before is not lost (the leak check of this program
// finds it otherwise).
TEST_F(EasyInstall, ARestartUnderTheMainMenuLosesNoIdleWindow) {
  ASSERT_TRUE(start());
  press(kMenu);
  ASSERT_TRUE(restart());
  press(kMenu);
  ASSERT_TRUE(restart());
}

}  // namespace
