// The other idle screens on the shell without the call manager: the hotel
// board's twelve texts in two columns, the soft-key list five a page, the
// add-on module's grid with its page title, side keys, program keys and
// lamps, the speed-dial window's dialling, time-out and password, its
// registration pop-up, and the executive and secretary lists. The shared
// records of the call manager are the test's own; requests are read back
// from the request pipe, hub messages from mailboxes of the test.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-main/shell_world.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app_lib/xol-app-idle/q_app_speeddial_doc.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "common/common-conf/q_confs.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_aom_button.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

namespace {

struct Posted {
  std::string box;
  uint32_t code;
  intptr_t data;
  int32_t length;
  std::vector<uint8_t> bytes;
};
std::vector<Posted> g_posted;

template <const char* kName>
int32_t recorder(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  Posted p{kName, code, data, length, {}};
  if (payload && length > 0 && std::string(kName) == "pb-call")
    p.bytes.assign((uint8_t*)payload, (uint8_t*)payload + length);
  else p.data = (intptr_t)payload;
  g_posted.push_back(p);
  return 0;
}
char kIdlePb[] = "idle-pb", kIdleMenu[] = "idle-menu", kPbCall[] = "pb-call", kBossCall[] = "boss-call";

class IdleScreens : public ShellWorld {
 protected:
  void SetUp() override {
    ShellWorld::SetUp();
    std::ifstream in(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(q_strs_init_from_bytes(bytes.data(), bytes.size()), 0);
    set_protocol_type(0);
    setup.reset(new QCmPhoneSetup{});
    soft.reset(new QCmSoftMenu{});
    keys.reset(new QCmProgramKey{});
    exec.reset(new QCmExecSecr{});
    std::memset(idle_texts, 0, sizeof idle_texts);
    app->phone_setup = setup.get();
    app->soft_menu = soft.get();
    app->program_key = keys.get();
    app->exec_secr = exec.get();
    app->idle_screen = idle_texts;
    app->registered = 1;
    app->app_cm_mutex = q_vxworks_mutex_create(0);
    g_posted.clear();
    q_simplemsg_register("idle-pb", recorder<kIdlePb>, 0);
    q_simplemsg_register("idle-menu", recorder<kIdleMenu>, 0);
    q_simplemsg_register("pb-call", recorder<kPbCall>, 0);
    q_simplemsg_register("boss-call", recorder<kBossCall>, 0);
    q_app_idle_more_init();
  }
  void TearDown() override {
    for (Fl_Window** w : {&app->hotel_win, &app->soft_win, &app->aom_win, &app->speeddial_win}) *w = nullptr;
    ShellWorld::TearDown();
  }
  void key(uint32_t code, uint32_t state = 0) {
    ZnFl::deliver_key(code, state);
    pump();
  }
  void to_front(Fl_Window* w) {
    app->idle_win = w;
    q_app_change_window(app, Q_APP_STATE_IDLE);
    pump();
  }
  // The key requests (SOFT_KEY, PROG_KEY) written since the last call, as
  // {id, entry byte, code byte}.
  std::vector<std::vector<int>> key_requests() {
    std::vector<std::vector<int>> out;
    for (const Req& r : requests()) {
      QCmReqKeyCode k;
      if ((r.id == Q_KV_CM_REQ_SOFT_KEY || r.id == Q_KV_CM_REQ_PROG_KEY) &&
          q_cm_decode_req_key_code(r.bytes.data(), r.bytes.size(), &k))
        out.push_back({(int)r.id, k.entry, k.code});
    }
    return out;
  }
  static void entry(QCmMenuEntry& e, uint8_t id, uint8_t code, const char* label) {
    e.id = id;
    e.second = code;
    std::memset(e.label, 0, sizeof e.label);
    std::memcpy(e.label, label, strnlen(label, 16));
  }
  std::unique_ptr<QCmPhoneSetup> setup;
  std::unique_ptr<QCmSoftMenu> soft;
  std::unique_ptr<QCmProgramKey> keys;
  std::unique_ptr<QCmExecSecr> exec;
  uint8_t idle_texts[Q_CM_IDLE_SCREEN_SIZE];
};

// ---------------------------------------------------------------- hotel

TEST_F(IdleScreens, TheHotelBoardShowsTwelveTextsInTwoColumnsAndPassesKeysOn) {
  const char* texts[12] = {"Room 1204", "Check-out 11:00", "Breakfast 7-10", "Pool 6-22", "Spa level 3",
                           "Gym 24h", "Bar 18-01", "Taxi: 9", "Reception: 0", "Wi-Fi: guest",
                           "Laundry: 55", "Late text"};
  for (int i = 0; i < 12; ++i) std::memcpy(idle_texts + 17 * i, texts[i], std::strlen(texts[i]));
  // a text of the PBX that fills its whole field still ends inside it
  std::memset(idle_texts + 17 * 9, 'W', 17);
  setup->idle_screen = 1;
  app->hotel_win = wm_add_app(app_hotel_window);
  ASSERT_NE(app->hotel_win, nullptr);
  to_front(app->hotel_win);
  EXPECT_EQ(wm_get_current_window(), app->hotel_win);
  expect_snapshot("idle_hotel");
  // texts 0 and 1 share the first row, text 11 is the right box of the sixth row
  Fl_Group* list = app->hotel_win->child(1)->as_group();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->children(), 12);
  EXPECT_EQ(list->child(0)->y(), list->child(1)->y());
  EXPECT_EQ(list->child(0)->x(), 6);
  EXPECT_EQ(list->child(1)->x(), 163);
  EXPECT_EQ(list->child(11)->x(), 163);
  EXPECT_EQ(std::string(list->child(9)->label()), std::string(16, 'W'));
  // a text the call manager changes shows at the next redraw
  std::memcpy(idle_texts, "Room 1205", 9);
  app->hotel_win->redraw();
  pump();
  EXPECT_STREQ(list->child(0)->label(), "Room 1205");

  struct Case {
    uint32_t code, state;
    const char* box;
    uint32_t posted;
  };
  const Case cases[] = {
      {Q_KEY_SEND, 0, "idle-pb", Q_SIMPLEMSG_CMD('s', 'h', 'o', 'r')},
      {Q_KEY_SEND, 3, "idle-pb", Q_SIMPLEMSG_CMD('l', 'o', 'n', 'g')},
      {Q_KEY_MENU, 0, "idle-menu", Q_SIMPLEMSG_CMD('m', 'e', 'n', 'u')},
  };
  for (const Case& c : cases) {
    g_posted.clear();
    key(c.code, c.state);
    ASSERT_EQ(g_posted.size(), 1u) << std::hex << c.code << " " << c.state;
    EXPECT_EQ(g_posted[0].box, c.box);
    EXPECT_EQ(g_posted[0].code, c.posted);
  }
  // with the phone lock on, MENU waits for the password instead of opening the menu
  q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_YES);
  g_posted.clear();
  key(Q_KEY_MENU);
  EXPECT_TRUE(g_posted.empty());
  EXPECT_NE(dynamic_cast<Zn_Text*>(Fl::focus()), nullptr) << "the password field of the lock";
  key(Q_KEY_ESCAPE);
  q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_NO);
  // ENTER is not taken; the add-on key without program keys leads to the default screen
  g_posted.clear();
  key(Q_KEY_ENTER);
  EXPECT_TRUE(g_posted.empty());
  key(Q_KEY_AOM);
  EXPECT_EQ(wm_get_current_window(), app->default_idle_win);
}

// ---------------------------------------------------------------- soft keys

TEST_F(IdleScreens, TheSoftKeyListShowsTheIdleSoftKeysFiveAPageAndSendsTheChosenOne) {
  const char* labels[] = {"(first entry)", "Forward", "Do not disturb", "Pick-up", "Park", "Page", "Intercom", "Camp-on"};
  for (int p = 0; p < 8; ++p) entry(soft->data[p], (uint8_t)(10 + p), (uint8_t)(0x40 + p), labels[p]);
  soft->count = 8;
  // seven keys: ids of entries 1..5, the first entry's id (hidden) and an id without entry
  const uint8_t list[] = {11, 12, 13, 14, 15, 10, 99};
  std::memcpy(soft->list, list, sizeof list);
  soft->list_count = 7;
  app->soft_win = wm_add_app(app_soft_window);
  ASSERT_NE(app->soft_win, nullptr);
  int number = 1;
  q_simplemsg_send_with_name(0, "cm-soft", Q_SIMPLEMSG_CMD('l', 'i', 's', 't'), &number, 4);
  to_front(app->soft_win);
  EXPECT_EQ(wm_get_current_window(), app->soft_win);
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(q_app_soft_label(i), labels[i + 1]);
  EXPECT_FALSE(q_app_soft_shown(5)) << "the first menu entry is no key";
  EXPECT_TRUE(q_app_soft_shown(6));
  EXPECT_STREQ(q_app_soft_label(6), "") << "an id without an entry shows an empty button";
  for (int i = 7; i < 18; ++i) EXPECT_FALSE(q_app_soft_shown(i)) << i;
  expect_snapshot("idle_soft_keys");

  // ENTER on the focused first key sends its code byte and menu id
  requests();
  key(Q_KEY_ENTER);
  EXPECT_EQ(key_requests(), (std::vector<std::vector<int>>{{Q_KV_CM_REQ_SOFT_KEY, 0x41, 11}}));
  // digits are consumed without effect
  key('5');
  EXPECT_TRUE(key_requests().empty());
  // list number 0 leaves the screen as it was
  soft->list_count = 1;
  number = 0;
  q_simplemsg_send_with_name(0, "cm-soft", Q_SIMPLEMSG_CMD('l', 'i', 's', 't'), &number, 4);
  EXPECT_TRUE(q_app_soft_shown(6));
  // a count beyond the buttons is taken as 18
  soft->list_count = 200;
  std::memset(soft->list, 12, sizeof soft->list);
  number = 2;
  q_simplemsg_send_with_name(0, "cm-soft", Q_SIMPLEMSG_CMD('l', 'i', 's', 't'), &number, 4);
  for (int i = 0; i < 18; ++i) EXPECT_STREQ(q_app_soft_label(i), "Do not disturb") << i;
  // in the pre-dial state the add-on key focuses the pre-dial window and leaves the idle window
  q_app_set_current_window(app, Q_APP_STATE_ENBLOC);
  key(Q_KEY_AOM);
  EXPECT_EQ(wm_get_current_window(), app->enbloc_win);
  EXPECT_EQ(app->idle_win, app->soft_win);
  // in idle it leads to the hotel board when the PBX chose it
  setup->idle_screen = 1;
  app->hotel_win = wm_add_app(app_hotel_window);
  to_front(app->soft_win);
  key(Q_KEY_AOM);
  EXPECT_EQ(app->idle_win, app->hotel_win);
  EXPECT_EQ(wm_get_current_window(), app->hotel_win);
}

// ---------------------------------------------------------------- add-on module

TEST_F(IdleScreens, TheAddOnModuleGridPagesBySideKeysSendsProgramKeysAndFollowsTheLamps) {
  for (int i = 0; i < 64; ++i) {
    char label[17];
    std::snprintf(label, sizeof label, "Line %02d", i + 1);
    entry(keys->data[i], (uint8_t)(i + 1), (uint8_t)(0x80 + i), label);
  }
  entry(keys->data[3], 4, 0x83, " free");
  keys->count = 64;
  q_confs_set(Q_CONFS_SETUP_AOM_PAGE, 2);
  app->soft_win = wm_add_app(app_soft_window);
  app->aom_win = wm_add_app(app_aom_window);
  ASSERT_NE(app->aom_win, nullptr);
  EXPECT_EQ(q_app_aom_key_max(), 64);
  EXPECT_EQ(q_app_aom_page_size(), 30);
  // the lamps of ids 5 (on) and 9 (blinking), then 200 without an entry
  QCmIndLedData led;
  led.count = 3;
  led.key[0] = 5, led.state[0] = 1;
  led.key[1] = 9, led.state[1] = 2;
  led.key[2] = 200, led.state[2] = 1;
  uint8_t rec[Q_CM_IF_MSG_MAX];
  size_t n = q_cm_encode_ind_led_data(led, rec, sizeof rec);
  ASSERT_EQ(n, 508u);
  EXPECT_EQ(_q_app_idle_aom_led(app, rec, (int)n), -1);
  EXPECT_EQ(q_app_aom_button(4)->led(), 1);
  EXPECT_EQ(q_app_aom_button(8)->blink_led_enable(), 1);
  to_front(app->aom_win);
  EXPECT_EQ(wm_get_current_window(), app->aom_win);
  EXPECT_STREQ(q_app_aom_title(), "[1/3]");

  // side keys press the keys of the page shown: L3 is position 2, R4 position 5
  requests();
  key(0xF913);
  key(0xFF34);
  EXPECT_EQ(key_requests(), (std::vector<std::vector<int>>{{Q_KV_CM_REQ_PROG_KEY, 0x82, 3}, {Q_KV_CM_REQ_PROG_KEY, 0x85, 6}}));
  // a key whose text begins with a blank sends nothing
  key(0xFF33);
  EXPECT_TRUE(key_requests().empty());
  // on the second page R4 presses position 15
  _q_app_aom_button_focus(app, 12);
  pump();
  EXPECT_STREQ(q_app_aom_title(), "[2/3]");
  key(0xFF34);
  EXPECT_EQ(key_requests(), (std::vector<std::vector<int>>{{Q_KV_CM_REQ_PROG_KEY, 0x8F, 16}}));
  // the focus the call manager stores, beyond the keys in use, falls back to the first
  setup->aom_cursor = 40;
  q_simplemsg_send_with_name(0, "cm-aom", Q_SIMPLEMSG_CMD('f', 'c', 'u', 's'), nullptr, 0);
  pump();
  EXPECT_STREQ(q_app_aom_title(), "[1/3]");
  // any other set-up value puts all 64 keys in use
  aom_page_set(7);
  EXPECT_EQ(q_app_aom_page_size(), 64);
  // the add-on key goes on to the soft-key list, ESCAPE to the default screen
  key(Q_KEY_AOM);
  EXPECT_EQ(app->idle_win, app->soft_win);
  to_front(app->aom_win);
  key(Q_KEY_ESCAPE);
  EXPECT_EQ(wm_get_current_window(), app->default_idle_win);
}

TEST_F(IdleScreens, WithoutProgramKeysThereIsNoGrid) {
  keys->count = 0;
  EXPECT_EQ(app_aom_window(nullptr), nullptr);
}

// ---------------------------------------------------------------- speed dial

TEST_F(IdleScreens, TheSpeedDialWindowDialsAnEntryByItsKeyAndGivesWayAfterAMinute) {
  q_app_speeddial_fs_open();
  QSpeedDialData front("Front desk", "100"), nineteen("Long", "1234567890123456789");
  ASSERT_EQ(QSpeedDialDb::GetInstance()->Update(0, &front), 1);
  ASSERT_EQ(QSpeedDialDb::GetInstance()->Update(11, &nineteen), 1);
  app->soft_win = wm_add_app(app_soft_window);
  app->speeddial_win = wm_add_app(app_speeddial_window);
  ASSERT_NE(app->speeddial_win, nullptr);
  EXPECT_EQ(q_app_speeddial_button(0)->x(), 4);
  EXPECT_EQ(q_app_speeddial_button(0)->y(), 50);
  EXPECT_EQ(q_app_speeddial_button(5)->x(), 214);
  EXPECT_EQ(q_app_speeddial_button(5)->y(), 97);
  EXPECT_EQ(q_app_speeddial_button(11)->y(), 191);
  to_front(app->speeddial_win);
  g_posted.clear();
  key(0xF84C);
  ASSERT_EQ(g_posted.size(), 1u);
  std::vector<uint8_t> want(33, 0);
  std::memcpy(want.data(), "1234567890123456789", 19);
  want[32] = 2;
  EXPECT_EQ(g_posted[0].box, "pb-call");
  EXPECT_EQ(g_posted[0].code, 0u);
  EXPECT_EQ(g_posted[0].bytes, want);
  key(0xF841);
  ASSERT_EQ(g_posted.size(), 2u);
  EXPECT_EQ(std::string((char*)g_posted[1].bytes.data()), "100");
  // an empty entry posts nothing and says so
  key(0xF842);
  EXPECT_EQ(g_posted.size(), 2u);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "the error pop-up";
  // the pop-up holds the window's minute; it starts again when the pop-up closes
  advance_ms(2000);
  pump();
  advance_ms(59500);
  pump();
  EXPECT_EQ(wm_get_current_window(), app->speeddial_win);
  advance_ms(600);
  pump();
  EXPECT_EQ(app->idle_win, app->soft_win);
  EXPECT_EQ(wm_get_current_window(), app->soft_win);
}

TEST_F(IdleScreens, ThePasswordOpensTheSpeedDialWindowAndWrongTriesWaitLongerEachTime) {
  q_app_speeddial_fs_open();
  std::strcpy(setup->passwd, "1234");
  app->speeddial_win = wm_add_app(app_speeddial_window);
  app->soft_win = wm_add_app(app_soft_window);
  to_front(app->soft_win);
  auto typed = [&](const char* text) {
    for (const char* c = text; *c; ++c) key((uint32_t)*c);
    key(Q_KEY_ENTER);
  };
  q_app_passwd_reset();
  q_app_speeddial_passwd(Q_APP_SPEEDDIAL_PWD_WINDOW);
  pump();
  ASSERT_NE(dynamic_cast<Zn_Text*>(Fl::focus()), nullptr) << "the password field";
  EXPECT_EQ(dynamic_cast<Zn_Text*>(Fl::focus())->get_style(), ZN_TEXT_STYLE_PASSWORD);
  for (int k = 1; k <= 4; ++k) {
    typed("1111");
    EXPECT_EQ(q_app_passwd_failures(), k) << "the phone password's shared count";
    EXPECT_NE(wm_get_current_window(), app->speeddial_win);
    if (k < 4) {
      // the error pop-up closes after 2 s (after the third, the 2 s wait) and the dialog asks again
      advance_ms(2100);
      pump();
    }
  }
  // the fourth wrong try in a row holds the next back 4 s: the report stays up that long
  EXPECT_NEAR((double)q_app_passwd_hold_ms(), 4000.0, 200.0);
  advance_ms(2100);
  pump();
  EXPECT_EQ(dynamic_cast<Zn_Text*>(Fl::focus()), nullptr) << "no prompt during the wait";
  typed("1234");
  EXPECT_NE(wm_get_current_window(), app->speeddial_win) << "keys during the wait open nothing";
  advance_ms(2000);
  pump();
  ASSERT_NE(dynamic_cast<Zn_Text*>(Fl::focus()), nullptr) << "asked again after the wait";
  typed("1234");
  EXPECT_EQ(q_app_passwd_failures(), 0);
  EXPECT_EQ(app->idle_win, app->speeddial_win);
  EXPECT_EQ(wm_get_current_window(), app->speeddial_win);
  // ESCAPE gives way to the soft-key list
  key(Q_KEY_ESCAPE);
  EXPECT_EQ(wm_get_current_window(), app->soft_win);
}

TEST_F(IdleScreens, TheRegistrationPopUpStoresAnEntry) {
  q_app_speeddial_fs_open();
  setup->passwd[0] = 0;
  q_app_speeddial_passwd(Q_APP_SPEEDDIAL_PWD_REGIST);
  pump();
  // an empty password matches an empty stored one
  key(Q_KEY_ENTER);
  ASSERT_NE(q_app_speeddial_reg_button(3), nullptr);
  q_app_speeddial_reg_button(3)->take_focus();
  q_app_speeddial_reg_button(3)->do_callback();
  pump();
  ASSERT_NE(q_app_speeddial_reg_popup(), nullptr);
  auto* name = dynamic_cast<Zn_Text*>(Fl::focus());
  ASSERT_NE(name, nullptr);
  name->set_text("Porter");
  Fl_Group* popup = q_app_speeddial_reg_popup();
  Zn_Text* number = nullptr;
  for (int i = 0; i < popup->children(); ++i)
    if (auto* t = dynamic_cast<Zn_Text*>(popup->child(i)); t && t != name) number = t;
  ASSERT_NE(number, nullptr);
  number->set_text("5510");
  key(Q_KEY_ENTER);
  EXPECT_EQ(q_app_speeddial_reg_popup(), nullptr);
  EXPECT_STREQ(QSpeedDialDb::GetInstance()->GetAt(3)->GetName(), "Porter");
  EXPECT_STREQ(QSpeedDialDb::GetInstance()->GetAt(3)->GetNumber(), "5510");
  std::ifstream f(configs_ + "/kv-speeddial.dat", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 484u);
  EXPECT_EQ(bytes.substr(124, 40), std::string("Porter", 6) + std::string(14, '\0') + "5510" + std::string(16, '\0'));
}

// ---------------------------------------------------------------- executive and secretary

void partner(QCmExecSecr* es, int e, const char* tel, const char* name, uint8_t msg) {
  std::strcpy(es->partner_tel[e], tel);
  std::strcpy(es->partner_name[e], name);
  es->state[e] = msg;
}

TEST_F(IdleScreens, TheExecutiveSeesTheMessageInForceAndTheSecretaryPicksThePresentExecutive) {
  const char* fixed[8] = {"In office", "In a meeting", "Out for lunch", "On a trip", "Back soon", "Do not disturb",
                          "On the phone", "Gone home"};
  for (int i = 0; i < 8; ++i) std::strcpy(exec->fixed_msg[i], fixed[i]);
  for (int i = 0; i < 8; ++i) std::snprintf(exec->status_text[i], 17, "Own %d of %d", i % 2 + 1, i / 2);
  exec->mode = 1;
  partner(exec.get(), 0, "2001", "Boss", 9);
  Fl_Window* w = app_boss_status_window(nullptr);
  ASSERT_NE(w, nullptr);
  q_app_change_window(app, Q_APP_STATE_IDLE);   // the switch builds its own
  pump();
  EXPECT_NE(q_app_boss_msg_window(), nullptr);
  expect_snapshot("idle_executive");
  // choosing a row sends it for the entry shown
  g_posted.clear();
  key(Q_KEY_ENTER);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].box, "boss-call");
  EXPECT_EQ(g_posted[0].code, Q_SIMPLEMSG_CMD('m', 's', 'g', 0));
  EXPECT_EQ(g_posted[0].data, 0);
  EXPECT_EQ(g_posted[0].length, 9);
  key(Q_KEY_ESCAPE);
  EXPECT_EQ(wm_get_current_window(), app->default_idle_win);

  // a secretary serving executives in entries 0 and 2 (entry 1 empty)
  exec->mode = 2;
  exec->partner_count = 2;
  std::memset(exec->partner_tel, 0, sizeof exec->partner_tel);
  partner(exec.get(), 0, "2001", "Boss", 0);
  partner(exec.get(), 2, "2003", "", 8);
  app->idle_win = nullptr;
  q_app_change_window(app, Q_APP_STATE_IDLE);
  pump();
  Fl_Window* sel = wm_get_current_window();
  ASSERT_NE(sel, nullptr);
  expect_snapshot("idle_secretary");
  // row 1 is the executive of entry 2: its own text 8 is 2·2 + 0 of the texts
  ASSERT_GE(sel->as_group()->children(), 7);
  sel->as_group()->child(4)->take_focus();
  key(Q_KEY_ENTER);
  EXPECT_EQ(q_app_boss_secr_index(), 2);
  ASSERT_NE(q_app_boss_msg_window(), nullptr);
  EXPECT_EQ(wm_get_current_window(), q_app_boss_msg_window());
  g_posted.clear();
  key(Q_KEY_DOWN);
  key(Q_KEY_ENTER);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].data, 2) << "the status goes out for the executive chosen";
}

TEST_F(IdleScreens, TheMenuOfAnOwnTextOffersItsEditAndTheEditReachesThePbx) {
  for (int i = 0; i < 8; ++i) std::snprintf(exec->fixed_msg[i], 17, "Fixed %d", i);
  std::strcpy(exec->status_text[0], "Own A");
  std::strcpy(exec->status_text[1], "Own B");
  exec->mode = 1;
  partner(exec.get(), 0, "2001", "Boss", 9);
  q_app_change_window(app, Q_APP_STATE_IDLE);
  pump();
  ASSERT_NE(q_app_boss_msg_window(), nullptr);
  // on an own row the menu offers sending and editing
  key(Q_KEY_MENU);
  EXPECT_EQ(MAX_SUB_MENU, 2);
  key(Q_KEY_ESCAPE);
  // on a fixed row only sending
  key(Q_KEY_UP);
  key(Q_KEY_UP);
  key(Q_KEY_MENU);
  EXPECT_EQ(MAX_SUB_MENU, 1);
  key(Q_KEY_ESCAPE);
  key(Q_KEY_DOWN);   // own row 8
  key(Q_KEY_MENU);
  ASSERT_EQ(MAX_SUB_MENU, 2);
  key('2');
  auto* field = dynamic_cast<Zn_Text*>(Fl::focus());
  ASSERT_NE(field, nullptr) << "the edit dialog holds the focus";
  EXPECT_STREQ(field->get_text(), "Own A");
  field->set_text("Back at 3");
  g_posted.clear();
  key(Q_KEY_ENTER);
  EXPECT_STREQ(exec->status_text[0], "Back at 3");
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].code, Q_SIMPLEMSG_CMD('d', 'a', 't', 'a'));
  EXPECT_EQ(g_posted[0].data, 0);
  EXPECT_EQ(g_posted[0].length, -1);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "the information pop-up";
}

}  // namespace
