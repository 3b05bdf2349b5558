// The call window with its mailboxes, without the call manager: the layout
// it builds for either protocol family, the duration's start, stop and hide
// with the width of the first display line, the soft keys from the call
// manager's soft menu and the SOFT_KEY request of a press, the line keys'
// pages, presses and LEDs, the switch between the two key panels with the
// animation, and the long press that dials.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <string>

#include "app/xol-app-call/xol_app_call.h"
#include "app/xol-app-call/xol_app_call_ani.h"
#include "call_screen_world.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-conf/q_confs.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/varesco/src/zn_aom_button.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_time.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"

namespace {

QCmMenuEntry entry(uint8_t id, uint8_t code, const char* label) {
  QCmMenuEntry e{};
  e.id = id;
  e.second = code;
  std::strncpy(e.label, label, sizeof e.label - 1);
  return e;
}

class CallWindow : public CallScreenWorld {};

struct FamilyCase {
  int family;
  int keys;
};
class CallWindowFamily : public CallScreenWorld, public ::testing::WithParamInterface<FamilyCase> {
  int family() const override { return GetParam().family; }
};

TEST_P(CallWindowFamily, BuildsItsPanelsLinesAndKeysOnce) {
  QAppCallView v = q_app_call_view();
  ASSERT_EQ(v.window, app->call_win);
  EXPECT_EQ(v.aom_key_max, GetParam().keys);
  for (int i = 0; i < v.aom_key_max; ++i) {
    ASSERT_NE(v.aom_btns[i], nullptr) << i;
    EXPECT_EQ(v.aom_btns[i]->x(), i % 2 ? 163 : 6) << i;
    EXPECT_EQ(v.aom_btns[i]->y(), 121 + 39 * (i / 2)) << i;
  }
  if (v.aom_key_max < Q_APP_CALL_AOM_KEYS) EXPECT_EQ(v.aom_btns[v.aom_key_max], nullptr);
  ASSERT_NE(app->lcd_box[0], nullptr);
  ASSERT_NE(app->lcd_box[1], nullptr);
  EXPECT_EQ(app->lcd_box[0]->w(), 296);
  EXPECT_EQ(app->lcd_box[1]->y(), 82);
  EXPECT_EQ(app->lcd_box[0]->label(), app->lcd_line[0]);
  for (int i = 2; i < 6; ++i) ASSERT_NE(app->lcd_box[i], nullptr) << i;  // the pre-dial lines
  for (int i = 0; i < Q_APP_ANI_COUNT; ++i) {
    ASSERT_NE(app->animation[i], nullptr) << i;
    EXPECT_EQ(app->animation[i]->parent(), v.soft_panel) << i;
    EXPECT_FALSE(app->animation[i]->visible()) << i;
  }
  EXPECT_EQ(app->animation[Q_APP_ANI_COUNT], nullptr);
  EXPECT_FALSE(v.duration->visible());
  EXPECT_TRUE(v.soft_panel->visible());
  EXPECT_FALSE(v.aom_panel->visible());
  // built once: a second start-up call keeps the windows
  Fl_Window* before = app->call_win;
  q_app_call_init(app);
  EXPECT_EQ(app->call_win, before);
}
INSTANTIATE_TEST_SUITE_P(Families, CallWindowFamily, ::testing::Values(FamilyCase{0, 64}, FamilyCase{1, 100}));

TEST_F(CallWindow, DurationStartsStopsAndHidesWithTheFirstLinesWidth) {
  q_app_change_window(app, Q_APP_STATE_CALL);
  pump();
  QAppCallView v = q_app_call_view();
  auto start = duration(1, 0, 0);
  EXPECT_EQ(send("duration", "\0\0\0\0", start.data(), (int)start.size()), 0);
  pump();
  EXPECT_TRUE(v.duration->visible());
  EXPECT_EQ(app->lcd_box[0]->w(), 215);
  advance_ms(1200);
  pump();
  EXPECT_EQ(v.duration->minute(), 0);
  EXPECT_EQ(v.duration->second(), 1);
  // the PBX's "no value" start changes nothing
  auto none = duration(1, 255, 255);
  EXPECT_EQ(send("duration", "\0\0\0\0", none.data(), (int)none.size()), -1);
  EXPECT_EQ(v.duration->second(), 1);
  // a stop keeps the value shown
  auto stop = duration(0, 0, 0);
  send("duration", "\0\0\0\0", stop.data(), (int)stop.size());
  advance_ms(3000);
  pump();
  EXPECT_TRUE(v.duration->visible());
  EXPECT_EQ(v.duration->second(), 1);
  // a start from a value counts on from there
  auto from = duration(1, 3, 59);
  send("duration", "\0\0\0\0", from.data(), (int)from.size());
  advance_ms(1300);
  pump();
  EXPECT_EQ(v.duration->minute(), 4);
  EXPECT_EQ(v.duration->second(), 0);
  // the unregistration's -1 hides it and gives the line its width back
  auto hide = duration(-1, 0, 0);
  send("duration", "\0\0\0\0", hide.data(), (int)hide.size());
  pump();
  EXPECT_FALSE(v.duration->visible());
  EXPECT_EQ(app->lcd_box[0]->w(), 296);
  // a short payload is refused, not read past its end
  uint8_t shortrec[6] = {};
  EXPECT_EQ(send("duration", "\0\0\0\0", shortrec, sizeof shortrec), 0);
  EXPECT_FALSE(v.duration->visible());
}

TEST_F(CallWindow, SoftKeysFollowTheSoftMenuAndAPressSendsItsCode) {
  soft_menu({entry(9, 0x70, "unused"), entry(3, 0x31, "Hold"), entry(4, 0x32, "Transfer"), entry(5, 0x33, "Conf")},
            {3, 9, 77, 4, 5});
  q_app_change_window(app, Q_APP_STATE_CALL);
  EXPECT_EQ(send("cm-call", "list", nullptr, 0), 0);
  pump();
  QAppCallView v = q_app_call_view();
  EXPECT_STREQ(v.soft_btns[0]->label(), "Hold");
  EXPECT_TRUE(v.soft_btns[0]->visible());
  EXPECT_FALSE(v.soft_btns[1]->visible());      // an id at position 0 hides its key
  EXPECT_STREQ(v.soft_btns[2]->label(), "");   // an id the menu lacks: an empty key
  EXPECT_TRUE(v.soft_btns[2]->visible());
  EXPECT_STREQ(v.soft_btns[3]->label(), "Transfer");
  for (int i = 5; i < Q_APP_CALL_SOFT_KEYS; ++i) EXPECT_FALSE(v.soft_btns[i]->visible()) << i;
  EXPECT_TRUE(v.soft_scroll->visible());
  requests();
  v.soft_btns[3]->do_callback();
  auto r = requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, (uint32_t)Q_KV_CM_REQ_SOFT_KEY);
  QCmReqKeyCode k;
  ASSERT_TRUE(q_cm_decode_req_key_code(r[0].bytes.data(), r[0].bytes.size(), &k));
  EXPECT_EQ(k.entry, 0x32);
  EXPECT_EQ(k.code, 4);
  // no soft keys at all: the list goes away
  soft_menu({entry(9, 0, "x")}, {});
  send("cm-call", "list", nullptr, 0);
  EXPECT_FALSE(v.soft_scroll->visible());
  // without a soft menu nothing changes and the answer is -1
  app->soft_menu = nullptr;
  EXPECT_EQ(call_soft_list(app, 0), -1);
}

// The soft-key list shown again focuses its first entry, unless a text
// selection started during the call asked to keep the focused one (once).
TEST_F(CallWindow, TheSoftListKeepsItsFocusOnceWhenATextSelectionAskedForIt) {
  soft_menu({entry(0, 0, "unused"), entry(3, 0x31, "Hold"), entry(4, 0x32, "Transfer"), entry(5, 0x33, "Conf")},
            {3, 4, 5});
  q_app_change_window(app, Q_APP_STATE_CALL);
  ASSERT_EQ(send("cm-call", "list", nullptr, 0), 0);
  pump();
  QAppCallView v = q_app_call_view();
  v.soft_scroll->set_focus_widget(2);
  app->soft_focus_keep = 1;
  send("cm-call", "init", nullptr, 0);
  EXPECT_EQ(v.soft_scroll->current_focus_index(), 2) << "kept once";
  EXPECT_EQ(app->soft_focus_keep, 0);
  send("cm-call", "init", nullptr, 0);
  EXPECT_EQ(v.soft_scroll->current_focus_index(), 0) << "then the first entry again";
}

TEST_F(CallWindow, ASoftListLongerThanTheKeysIsCutToThem) {
  std::vector<QCmMenuEntry> entries{entry(0, 0, "first")};
  for (int i = 1; i <= 18; ++i) entries.push_back(entry((uint8_t)i, (uint8_t)i, "k"));
  std::vector<uint8_t> list;
  for (int i = 1; i <= 18; ++i) list.push_back((uint8_t)i);
  soft_menu(entries, list);
  menu_.list_count = 40;  // more than the record and the window hold
  q_app_change_window(app, Q_APP_STATE_CALL);
  EXPECT_EQ(call_soft_list(app, 0), 0);
  QAppCallView v = q_app_call_view();
  for (int i = 0; i < Q_APP_CALL_SOFT_KEYS; ++i) EXPECT_TRUE(v.soft_btns[i]->visible()) << i;
}

TEST_F(CallWindow, KeysEnabledFollowTheKeysAPageSetting) {
  struct { int n; int page; } cases[] = {{0, 10}, {1, 20}, {2, 30}, {3, 40}, {4, 50}, {5, 64}, {-1, 64}, {99, 64}};
  for (auto& c : cases) {
    call_aom_enable(c.n);
    QAppCallView v = q_app_call_view();
    EXPECT_EQ(v.aom_page, c.page) << c.n;
    for (int i = 0; i < v.aom_key_max; ++i) EXPECT_EQ(v.aom_btns[i]->aom_enable(), i < c.page ? 1 : 0) << c.n << " " << i;
  }
}

TEST_F(CallWindow, TheAddOnModulePanelComesAndGoesWithTheAomKey) {
  call_aom_enable(0);
  q_app_change_window(app, Q_APP_STATE_CALL);
  q_app_change_animation(app, Q_APP_ANI_RINGING);
  pump();
  QAppCallView v = q_app_call_view();
  Fl_Widget* ring = app->animation[Q_APP_ANI_RINGING];
  EXPECT_TRUE(ring->visible());
  setup_.aom_cursor = 3;
  // the window's hook: the AOM key shows the panel, the row of the cursor focused
  Fl::e_keysym = Q_KEY_AOM;
  EXPECT_EQ(call_window_cb(app->call_win, app), 1);
  pump();
  EXPECT_EQ(app->anim_frozen, 1);
  EXPECT_TRUE(v.aom_panel->visible());
  EXPECT_FALSE(v.soft_panel->visible());
  EXPECT_FALSE(ring->visible());
  EXPECT_EQ(v.aom_scroll->current_focus_index(), 3);
  EXPECT_EQ(std::string(v.title_text), std::string(_q_strs_get(Q_APP_CALL_TITLE_STRING)) + "(1/2page)");
  // a new animation while the panel is up is recorded, not shown
  q_app_change_animation(app, Q_APP_ANI_CONNECT);
  EXPECT_FALSE(app->animation[Q_APP_ANI_CONNECT]->visible());
  // pressed again: the soft keys and the current animation come back
  EXPECT_EQ(call_window_cb(app->call_win, app), 1);
  pump();
  EXPECT_EQ(app->anim_frozen, 0);
  EXPECT_FALSE(v.aom_panel->visible());
  EXPECT_TRUE(v.soft_panel->visible());
  EXPECT_TRUE(app->animation[Q_APP_ANI_CONNECT]->visible());
  Fl::e_keysym = 0;
}

TEST_F(CallWindow, AKeyModeIndicationPicksThePanelAndTheDialAnimation) {
  q_app_change_window(app, Q_APP_STATE_CALL);
  app->current_anim = -1;
  uint8_t keym[8] = {47, 0, 0, 0, 1, 0, 0, 0};
  send("cm-call", "keym", keym, sizeof keym);
  QAppCallView v = q_app_call_view();
  EXPECT_EQ(app->anim_frozen, 1);
  EXPECT_TRUE(v.aom_panel->visible());
  EXPECT_EQ(app->current_anim, Q_APP_ANI_DIAL);
  EXPECT_FALSE(app->animation[Q_APP_ANI_DIAL]->visible());
  keym[4] = 0;
  send("cm-call", "keym", keym, sizeof keym);
  EXPECT_EQ(app->anim_frozen, 0);
  EXPECT_TRUE(v.soft_panel->visible());
  EXPECT_TRUE(app->animation[Q_APP_ANI_DIAL]->visible());
  // the call manager's own task asks through the loop
  call_change_aom_soft_async(1);
  pump();
  EXPECT_TRUE(v.aom_panel->visible());
}

TEST_F(CallWindow, LineKeysSendTheirCodeOnlyWithinTheEnabledKeys) {
  for (int i = 0; i < 64; ++i) {
    keys_.data[i].id = (uint8_t)(100 + i);
    keys_.data[i].second = (uint8_t)(i + 1);
  }
  call_aom_enable(0);  // ten keys
  QAppCallView v = q_app_call_view();
  app->anim_frozen = 1;
  v.aom_btns[4]->do_callback();
  app->anim_frozen = 0;
  v.aom_btns[4]->do_callback();
  v.aom_btns[10]->do_callback();  // beyond the page: nothing
  auto r = requests();
  ASSERT_EQ(r.size(), 2u);
  QCmReqKeyCode k;
  ASSERT_TRUE(q_cm_decode_req_key_code(r[0].bytes.data(), r[0].bytes.size(), &k));
  EXPECT_EQ(r[0].id, (uint32_t)Q_KV_CM_REQ_PROG_KEY);
  EXPECT_EQ(k.entry, 5);
  EXPECT_EQ(k.code, 4);     // the key panel of a call: the position
  ASSERT_TRUE(q_cm_decode_req_key_code(r[1].bytes.data(), r[1].bytes.size(), &k));
  EXPECT_EQ(k.code, 104);   // else the key's id
  // a display text that fills all its bytes is shown cut, never read past
  std::memset(keys_.data[63].label, 'W', sizeof keys_.data[63].label);
  send("cm-aom", "show", nullptr, 0);
  EXPECT_EQ(std::string(v.aom_btns[63]->label()), std::string(sizeof keys_.data[63].label, 'W'));
}

TEST_F(CallWindow, LedIndicationsSetTheLampsAndSkipWhatIsNoKey) {
  QCmIndLedData led;
  led.count = 5;
  const uint8_t keys[] = {0, 1, 2, 3, 70};
  const uint32_t states[] = {1, 0, 2, 3, 1};
  for (int i = 0; i < 5; ++i) led.key[i] = keys[i], led.state[i] = states[i];
  std::vector<uint8_t> rec(600);
  rec.resize(q_cm_encode_ind_led_data(led, rec.data(), rec.size()));
  q_app_change_window(app, Q_APP_STATE_CALL);
  send("cm-aom", "show", nullptr, 0);
  pump();
  int before = asserts_failed();
  send("cm-aom", "led\0", rec.data(), (int)rec.size());
  QAppCallView v = q_app_call_view();
  EXPECT_EQ(v.aom_btns[0]->lit(), 1);
  EXPECT_EQ(v.aom_btns[0]->blink_registered(), 0);
  EXPECT_EQ(v.aom_btns[1]->lit(), 0);
  EXPECT_EQ(v.aom_btns[2]->blink_registered(), 1);
  EXPECT_EQ(v.aom_btns[3]->led(), 0);  // state 3 is reported, the key unchanged
  EXPECT_EQ(asserts_failed() - before, 1);
  // blinking in step on the shared timer
  int was = v.aom_btns[2]->lit();
  advance_ms(1000);
  pump();
  EXPECT_NE(v.aom_btns[2]->lit(), was);
  // a count above the record's 100 keys reads no further than them
  led.count = 1000;
  rec.assign(600, 0);
  rec.resize(q_cm_encode_ind_led_data(led, rec.data(), rec.size()));
  send("cm-aom", "led\0", rec.data(), (int)rec.size());
  // in the soft-key mode an LED indication leaves the panel hidden
  send("cm-aom", "hide", nullptr, 0);
  send("cm-aom", "led\0", rec.data(), (int)rec.size());
  EXPECT_FALSE(v.aom_panel->visible());
}

struct LongPressCase {
  const char* name;
  const char* digits;   // the pre-dial text
  const char* line0;
  const char* line1;
  int key, state;
  int handled;
  bool asks_phonebook;
  const char* dials;    // CALL_START's number, or null for none
};
const LongPressCase kLongPress[] = {
    {"two digits ask the phonebook", "12", "", "", '5', 3, 1, true, nullptr},
    {"blanks before a short key", "  7", "", "", '5', 3, 1, true, nullptr},
    {"four digits dial", "1234", "", "", '5', 3, 1, false, "1234"},
    {"a star among the first three dials", "1*2", "", "", '#', 3, 1, false, "1*2"},
    {"no digits dial the display lines", "", "0312", "345", '0', 3, 1, false, "0312345"},
    {"a short press is not handled", "12", "", "", '5', 0, 0, false, nullptr},
    {"a letter is not handled", "12", "", "", 'a', 3, 0, false, nullptr},
};

TEST_F(CallWindow, ALongPressOfADigitAsksThePhonebookOrDials) {
  listen("idle-pb");
  for (const LongPressCase& c : kLongPress) {
    got.clear();
    requests();
    std::strcpy(app->lcd_text, c.digits);
    std::strcpy(app->lcd_line[0], c.line0);
    std::strcpy(app->lcd_line[1], c.line1);
    EXPECT_EQ(_call_event_handle_sub_routine(c.key, c.state), c.handled) << c.name;
    EXPECT_EQ(!got.empty(), c.asks_phonebook) << c.name;
    if (c.asks_phonebook && !got.empty()) {
      EXPECT_EQ(got[0].code, Q_SIMPLEMSG_CMD('b', 'o', 'o', 'k')) << c.name;
      std::string key(got[0].payload.begin(), got[0].payload.end());
      EXPECT_EQ(key, std::string(c.digits).substr(std::string(c.digits).find_first_not_of(' '))) << c.name;
    }
    auto r = requests();
    if (!c.dials) {
      EXPECT_TRUE(r.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(r.size(), 1u) << c.name;
    QCmReqCallStart s;
    ASSERT_TRUE(q_cm_decode_req_call_start(r[0].bytes.data(), r[0].bytes.size(), &s)) << c.name;
    EXPECT_STREQ(s.number, c.dials) << c.name;
    EXPECT_EQ(s.source, 255) << c.name;
  }
}

}  // namespace

namespace {

void key(int code) {
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)code, 0, 0);
}

class CallWindowKeys : public CallScreenWorld {};

TEST_F(CallWindowKeys, TheRightScreenKeysPressTheSoftKeysOfThePageShown) {
  std::vector<QCmMenuEntry> entries{entry(0, 0, "")};
  std::vector<uint8_t> list;
  for (int i = 1; i <= 5; ++i) {
    entries.push_back(entry((uint8_t)(20 + i), (uint8_t)(0x50 + i), "key"));
    list.push_back((uint8_t)(20 + i));
  }
  soft_menu(entries, list);
  q_app_change_window(app, Q_APP_STATE_CALL);
  send("cm-call", "list", nullptr, 0);
  pump();
  requests();
  // R4, R5 and R6 press the first, second and third soft key of the page
  struct { int key; uint8_t code; uint8_t id; } cases[] = {{0xFF34, 0x51, 21}, {0xFF35, 0x52, 22}, {0xFF36, 0x53, 23}};
  for (auto& c : cases) {
    key(c.key);
    pump();
    auto r = requests();
    ASSERT_EQ(r.size(), 1u) << std::hex << c.key;
    EXPECT_EQ(r[0].id, (uint32_t)Q_KV_CM_REQ_SOFT_KEY);
    QCmReqKeyCode k;
    ASSERT_TRUE(q_cm_decode_req_key_code(r[0].bytes.data(), r[0].bytes.size(), &k));
    EXPECT_EQ(k.entry, c.code) << std::hex << c.key;
    EXPECT_EQ(k.code, c.id) << std::hex << c.key;
  }
  // the left keys point left of the buttons and press nothing
  key(0xF914);
  pump();
  EXPECT_TRUE(requests().empty());
}

TEST_F(CallWindowKeys, ThePageKeysTurnTheLineKeysPagesAndTheTitleFollows) {
  call_aom_enable(5);  // all 64 keys: eleven pages of six
  q_app_change_window(app, Q_APP_STATE_CALL);
  send("cm-aom", "show", nullptr, 0);
  pump();
  QAppCallView v = q_app_call_view();
  std::string base = _q_strs_get(Q_APP_CALL_TITLE_STRING);
  EXPECT_EQ(std::string(v.title_text), base + "(1/11page)");
  key(0xFF31);  // R1: the next page
  pump();
  EXPECT_EQ(v.aom_scroll->current_page(), 1);
  EXPECT_EQ(std::string(v.title_text), base + "(2/11page)");
  key(0xF911);  // L1: back
  pump();
  key(0xF911);  // and round to the last
  pump();
  EXPECT_EQ(std::string(v.title_text), base + "(11/11page)");
  // hidden, the title is the window's own again
  send("cm-aom", "hide", nullptr, 0);
  pump();
  EXPECT_STREQ(v.title->value(), base.c_str());
}

// Every keys-a-page setting: L1 from the first page reaches the last page,
// also when it is only partly filled, and R1 from there comes back round.
TEST_F(CallWindowKeys, ThePageKeysReachTheLastPartlyFilledPageOfEverySetting) {
  struct { int setting, keys, pages; } cases[] = {{0, 10, 2}, {1, 20, 4}, {2, 30, 5}, {3, 40, 7}, {4, 50, 9}, {5, 64, 11}};
  q_app_change_window(app, Q_APP_STATE_CALL);
  std::string base = _q_strs_get(Q_APP_CALL_TITLE_STRING);
  for (auto& c : cases) {
    call_aom_enable(c.setting);
    send("cm-aom", "show", nullptr, 0);
    pump();
    QAppCallView v = q_app_call_view();
    ASSERT_EQ(v.aom_page, c.keys);
    v.aom_scroll->scroll_to_index(0);
    pump();
    std::string last = "(" + std::to_string(c.pages) + "/" + std::to_string(c.pages) + "page)";
    key(0xF911);  // L1 from the first page: the last one
    pump();
    EXPECT_EQ(v.aom_scroll->current_page(), c.pages - 1) << c.keys;
    EXPECT_EQ(std::string(v.title_text), base + last) << c.keys;
    // its first key is focused and is one of the keys in use
    EXPECT_EQ(v.aom_scroll->current_focus_index(), (c.pages - 1) * 6) << c.keys;
    key(0xFF31);  // R1 from the last page: the first
    pump();
    EXPECT_EQ(v.aom_scroll->current_page(), 0) << c.keys;
    for (int p = 1; p < c.pages; ++p) {  // R1 walks every page up to the last
      key(0xFF31);
      pump();
      EXPECT_EQ(v.aom_scroll->current_page(), p) << c.keys;
    }
    send("cm-aom", "hide", nullptr, 0);
    pump();
  }
}

}  // namespace
