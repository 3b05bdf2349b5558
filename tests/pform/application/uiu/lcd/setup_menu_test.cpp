// The set-up menu framework and its edit fields on the LCD: three menus and
// a page of edit fields of every kind match their expected pictures; the
// keys move, open, wrap and return as the menus say; progress bars fill to
// the pixel; each edit kind takes the keys it should, and its text is never
// printed.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "pform/application/uiu/setup_edit.h"
#include "pform/application/uiu/setup_menu.h"
#include "screen_fixture.h"
#include "sim/lcd.h"
#include "sim/sim.h"

namespace {

std::vector<std::string> g_page_calls;
void factory_page() {
  g_page_calls.push_back("factory");
  setup_set_drawfunc([] { setup_print_title("Factory Reset"); });
  setup_set_opfunc([](uint32_t key) {
    g_page_calls.push_back("key " + std::to_string(key));
    if (key == SETUP_KEY_END) setup_set_status(0);
  });
}

class SetupMenus : public StartedDisplay {
 protected:
  void SetUp() override {
    StartedDisplay::SetUp();
    setup_reset();
    g_page_calls.clear();
    setup_set_page("setup_factoryreset", factory_page);
    std::atomic<bool> done{false};
    spawn_fn("tSetupOpen", [&] {
      setup_open_menu();
      done = true;
    });
    for (int t = 0; t < 3000 && !done; t += 10) advance_ms(10);
    ASSERT_TRUE(done.load());
  }
  void TearDown() override {
    setup_set_page("setup_factoryreset", nullptr);
    setup_reset();
    StartedDisplay::TearDown();
  }
  static void keys(std::initializer_list<uint32_t> ks) {
    for (uint32_t k : ks) setup_operate(k);
  }
  static uint32_t pixel(int x, int y) {
    std::vector<uint8_t> p = sim::lcd_snapshot_rgb();
    size_t i = (size_t)(y * 320 + x) * 3;
    return (uint32_t)p[i] << 16 | (uint32_t)p[i + 1] << 8 | p[i + 2];
  }
};

TEST_F(SetupMenus, ThreeMenusMatchTheirPictures) {
  expect_snapshot("setup_menu_main");
  keys({3});  // Network Setup
  EXPECT_EQ(g_pCurrentMenu, &Menu_NetworkSetup);
  keys({SETUP_KEY_DOWN, SETUP_KEY_DOWN, SETUP_KEY_DOWN});
  expect_snapshot("setup_menu_network");
  keys({SETUP_KEY_OK, 1, SETUP_KEY_DOWN});  // VLAN Setup, then VLAN(LAN <--> Phone)
  EXPECT_EQ(g_pCurrentMenu, &Menu_NetSetup_Vlan_Lan);
  expect_snapshot("setup_menu_vlan_lan");
}

TEST_F(SetupMenus, KeysMoveOpenWrapAndReturn) {
  keys({8, 9, 0, SETUP_KEY_END, 14});
  EXPECT_EQ(g_pCurrentMenu, &Menu_Main);
  EXPECT_EQ(Menu_Main.selected, 0);
  EXPECT_EQ(g_setup_status, 0);
  keys({SETUP_KEY_UP});
  EXPECT_EQ(Menu_Main.selected, 6);  // from the first to the last
  keys({SETUP_KEY_DOWN});
  EXPECT_EQ(Menu_Main.selected, 0);  // and back round
  keys({SETUP_KEY_LEFT, SETUP_KEY_RIGHT, SETUP_KEY_RIGHT});
  EXPECT_EQ(Menu_Main.selected, 1);

  keys({6});  // the factory-reset page, at once
  EXPECT_EQ(g_setup_status, 1);
  EXPECT_EQ(Menu_Main.selected, 5);
  EXPECT_EQ(g_page_calls, std::vector<std::string>{"factory"});
  keys({5, SETUP_KEY_END});  // keys go to the page, which returns to its menu
  EXPECT_EQ(g_setup_status, 0);
  EXPECT_EQ(g_page_calls, (std::vector<std::string>{"factory", "key 5", "key 27"}));

  keys({7});  // a page nobody registered: nothing opens
  EXPECT_EQ(g_setup_status, 0);
  keys({3, 7});
  EXPECT_EQ(g_pCurrentMenu, &Menu_NetworkSetup_Ip_Aom);
  keys({SETUP_KEY_END});
  EXPECT_EQ(g_pCurrentMenu, &Menu_NetworkSetup);
  EXPECT_EQ(Menu_NetworkSetup.selected, 6);  // its selection unchanged
}

TEST_F(SetupMenus, TheServerSetChosenInTheSystemMenuIsTheOneEdited) {
  keys({5});  // System Server Setup
  EXPECT_EQ(g_pCurrentMenu, &Menu_System);
  keys({SETUP_KEY_DOWN, SETUP_KEY_DOWN, SETUP_KEY_OK});
  EXPECT_EQ(server_setup_index, 3u);
  EXPECT_EQ(g_pCurrentMenu, &Menu_server_setup);
  keys({SETUP_KEY_END, SETUP_KEY_END, 5, SETUP_KEY_OK});
  EXPECT_EQ(server_setup_index, 1u);
}

TEST_F(SetupMenus, ProgressBarsFillToThePixel) {
  setup_drawmenu();
  draw_progressbar(1, 50);  // the item line 1 is at y = 75
  const uint32_t fill = 0xB4B4FF, frame = 0x505050, back = 0xDCDCFF;
  EXPECT_EQ(pixel(20, 75), frame);
  EXPECT_EQ(pixel(300, 90), frame);
  EXPECT_EQ(pixel(21, 80), fill);
  EXPECT_EQ(pixel(160, 89), fill);
  EXPECT_EQ(pixel(161, 80), back);
  draw_progressbar_string(3, 800);
  EXPECT_EQ(pixel(299, 130), fill);
  draw_progressbar_string(5, 0);
  EXPECT_EQ(pixel(21, 180), back);  // the frame only
  EXPECT_EQ(pixel(20, 180), frame);
}

TEST_F(SetupMenus, EditFieldsOfEveryKindAreDrawnWithTheirRuleCursorAndMask) {
  setup_drawmenu();
  setup_print_title("Edit Fields");
  OpenEdit_IP("10.0.0.1");
  PrintEdit_IP(20, 60);
  OpenEdit_Num("1234", 8);
  PrintEdit_Num(20, 100, 1);  // masked
  OpenEdit_String("1 7 0", 10);
  PrintEdit_String(20, 140);
  OpenEdit_String("secret", 12);
  PrintEdit_String(20, 180, 1);
  EXPECT_EQ(g_rtEdit[0], 20);
  EXPECT_EQ(g_rtEdit[1], 178);
  EXPECT_EQ(g_rtEdit[2], 140);  // 10 x the length setting
  EXPECT_EQ(g_rtEdit[3], 197);
  setup_flush();
  expect_snapshot("setup_edit_fields");
}

}  // namespace

// The keys of each kind of field, away from the screen.
namespace {

std::string typed(int (*run)(uint32_t), std::initializer_list<uint32_t> ks) {
  for (uint32_t k : ks) run(k);
  return g_strEdit;
}

TEST(EditField, AddressFieldTakesDigitsAndDotsUpTo15) {
  OpenEdit_IP("");
  EXPECT_EQ(typed(RunEdit_IP, {1, 9, 2, 14, 1, 6, 8, 14, 1, 14, 1, 0, 0}), "192.168.1.100");
  EXPECT_EQ(typed(RunEdit_IP, {14, 5, 7, 15}), "192.168.1.100.5");  // 15: the 7 is refused, # ignored
  EXPECT_EQ(typed(RunEdit_IP, {SETUP_KEY_OK, SETUP_KEY_CANCEL, SETUP_KEY_LEFT}), "192.168.1.100");
  EXPECT_EQ(typed(RunEdit_IP, {SETUP_KEY_LONG_CANCEL, SETUP_KEY_CANCEL}), "");
  EXPECT_EQ(g_nPosEdit, -1);
}

TEST(EditField, NumberAndVlanFieldsKeepTheirLength) {
  OpenEdit_Num("", 20);
  for (int i = 0; i < 21; ++i) RunEdit_Num((uint32_t)(i % 10));
  EXPECT_EQ(std::string(g_strEdit), "01234567890123456789");
  EXPECT_EQ(typed(RunEdit_Num, {14, SETUP_KEY_RIGHT}), "01234567890123456789");
  OpenEdit_Num("", 8);
  EXPECT_EQ(typed(RunEdit_VlanString, {1, SETUP_KEY_RIGHT, 7, SETUP_KEY_RIGHT, 0}), "1 7 0");
}

TEST(EditField, TextFieldTypesLettersByMultiTap) {
  struct {
    std::initializer_list<uint32_t> keys;
    const char* text;
  } cases[] = {
      {{2, 2, 2}, "B"},
      {{2, SETUP_KEY_RIGHT, 2}, "22"},
      {{2, 1, 2}, "212"},
      {{7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, "7"},  // the row of nine wraps
      {{9, 9, 9, 9, 9, 9, 9, 9, 9}, "z"},
      {{4, 4, 3, 14, 15, 0}, "G3*#0"},
      {{2, 2, SETUP_KEY_CANCEL, 2}, "2"},
      {{6, 6, SETUP_KEY_LONG_CANCEL, SETUP_KEY_CANCEL}, ""},
  };
  for (auto& c : cases) {
    OpenEdit_String("", 29);
    oldkey = -2;
    nCount = 0;
    EXPECT_EQ(typed(RunEdit_String, c.keys), c.text);
  }
  // the text reaches at most the length setting + 2 characters
  OpenEdit_String("", 3);
  EXPECT_EQ(typed(RunEdit_String, {1, 1, 1, 1, 1, 1, 1}), "11111");
}

TEST(EditField, TheKeysArePrintedButNeverTheText) {
  sim::ConsoleCapture out;
  OpenEdit_String("", 20);
  oldkey = -2;
  typed(RunEdit_String, {7, 7, 7, 7, SETUP_KEY_RIGHT, 3, 3, 3, 3});
  EXPECT_EQ(std::string(g_strEdit), "RF");
  EXPECT_NE(out.text().find("RunEdit_String(), key = 7\n"), std::string::npos);
  EXPECT_EQ(out.text().find("RF"), std::string::npos);
  EXPECT_EQ(GetStringWidth("abc"), 27);
  EXPECT_EQ(GetStringWidth(""), 0);
  EXPECT_EQ(GetCharWidthB(0xE0), 9);
}

}  // namespace
