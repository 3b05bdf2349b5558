// The value chooser: stepping in a ring with Left and Right (and with the
// volume keys when enabled), item callbacks before the chooser's own, Enter
// and the Menu key, set_item_focus, an empty chooser, and a picture of text
// and image items with and without the focus.
#include "widget_world.h"

#include <FL/Fl.H>

#include "gui/gui-widget/varesco/src/zn_choice.h"

namespace {

constexpr int kLeft = 0xF800, kRight = 0xF801, kUp = 0xF802, kDown = 0xF803, kEnter = 0xF806, kMenu = 0xF807,
              kVolUp = 0xF804, kVolDown = 0xF805;

struct Log {
  std::vector<std::string> calls;
  static void chooser(Fl_Widget*, void* self) { static_cast<Log*>(self)->calls.push_back("chooser"); }
  static void item(Fl_Widget* w, void* name) {
    current->calls.push_back(std::string("item ") + static_cast<const char*>(name));
    (void)w;
  }
  static Log* current;
};
Log* Log::current = nullptr;

class Choice : public WidgetWorld {
 protected:
  void SetUp() override {
    WidgetWorld::SetUp();
    Log::current = &log_;
  }
  void press(int code) {
    key(code);
    advance_ms(10);
    pump(1);
  }
  Log log_;
};

char kA[] = "Ring 1", kB[] = "Ring 2", kC[] = "Ring 3";

TEST_F(Choice, StepsInARingWithItemCallbacksFirst) {
  auto* c = new Zn_Choice(20, 40, 280, 30);
  c->add(kA, nullptr, nullptr, nullptr, nullptr);
  c->add(kB, nullptr, nullptr, Log::item, (void*)"B");
  c->add(kC, nullptr, nullptr, nullptr, nullptr);
  c->callback(Log::chooser, &log_);
  c->when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY);
  show();
  c->take_focus();
  pump();
  const struct {
    int key, index;
    const char* call;
  } steps[] = {
      {kLeft, 2, "chooser"},   // Left on the first selects the last
      {kRight, 0, "chooser"},  // Right on the last selects the first
      {kRight, 1, "item B"},   // an item's own callback instead of the chooser's
      {kRight, 2, "chooser"},
  };
  for (const auto& s : steps) {
    log_.calls.clear();
    press(s.key);
    EXPECT_EQ(c->get_item_focus(), s.index);
    ASSERT_EQ(log_.calls.size(), 1u);
    EXPECT_EQ(log_.calls[0], s.call);
  }
  EXPECT_EQ(c->get_item()->text, kC);
  log_.calls.clear();
  press(kEnter);
  EXPECT_EQ(log_.calls, std::vector<std::string>{"chooser"});
  // without the Enter bit Enter is not the chooser's
  c->when(FL_WHEN_CHANGED);
  log_.calls.clear();
  press(kEnter);
  EXPECT_TRUE(log_.calls.empty());
  // without the changed bit a step runs no callback
  c->when(0);
  press(kRight);
  EXPECT_EQ(c->get_item_focus(), 0);
  EXPECT_TRUE(log_.calls.empty());
}

TEST_F(Choice, VolumeKeysAndTheMenuKey) {
  auto* c = new Zn_Choice(20, 40, 280, 30);
  char* texts[] = {kA, kB, kC};
  EXPECT_EQ(c->add(texts, Log::chooser, &log_, 3), 1);
  auto* other = new Zn_Choice(20, 90, 280, 30);
  show();
  c->take_focus();
  pump();
  // off: Up and Down are the group's (focus navigation)
  press(kDown);
  EXPECT_EQ(c->get_item_focus(), 0);
  EXPECT_EQ(Fl::focus(), other);
  c->take_focus();
  c->volume_key_enable(1);
  const struct {
    int key, index;
  } steps[] = {{kDown, 1}, {kVolDown, 2}, {kUp, 1}, {kVolUp, 0}, {kVolUp, 2}};
  for (const auto& s : steps) {
    press(s.key);
    EXPECT_EQ(c->get_item_focus(), s.index);
    EXPECT_EQ(Fl::focus(), c);
  }
  // Menu is swallowed unless the menu key is enabled
  Fl::e_keysym = kMenu;
  EXPECT_EQ(c->handle(FL_KEYBOARD), 1);
  c->menu_key_enable(1);
  EXPECT_EQ(c->handle(FL_KEYBOARD), 0);
}

TEST_F(Choice, SetItemFocusAndEmptyChoosers) {
  auto* c = new Zn_Choice(20, 40, 280, 30);
  EXPECT_EQ(c->add(nullptr, nullptr, nullptr, Log::item, nullptr), 0);
  EXPECT_EQ(c->item_count(), 0) << "neither text nor image: nothing added";
  EXPECT_EQ(c->add(nullptr, Log::chooser, nullptr, 3), 0);
  show();
  c->take_focus();
  pump();
  press(kLeft);
  press(kRight);
  EXPECT_EQ(c->get_item(), nullptr);
  for (char* t : {kA, kB, kC}) c->add(t, nullptr, nullptr, nullptr, nullptr);
  c->callback(Log::chooser, &log_);
  c->when(FL_WHEN_CHANGED);
  EXPECT_EQ(c->set_item_focus(5, 1), 0);
  EXPECT_EQ(c->get_item_focus(), 0);
  EXPECT_TRUE(log_.calls.empty());
  EXPECT_EQ(c->set_item_focus(2, 0), 1);
  EXPECT_EQ(c->get_item()->text, kC);
  EXPECT_TRUE(log_.calls.empty()) << "run 0 runs no callback";
  c->set_next_item();
  EXPECT_EQ(c->get_item_focus(), 0);
  c->set_prev_item();
  EXPECT_EQ(c->get_item_focus(), 2);
  EXPECT_EQ(log_.calls.size(), 2u);
}

TEST_F(Choice, PictureOfTextAndImageItems) {
  const std::string v = "/configs/images/gui/gui-widget/varesco/";
  auto* text = new Zn_Choice(20, 20, 280, 30);
  text->add(kA, nullptr, nullptr, nullptr, nullptr);
  auto* plain = new Zn_Choice(20, 70, 280, 30);
  plain->add(kB, nullptr, nullptr, nullptr, nullptr);
  auto* pic = new Zn_Choice(20, 120, 280, 40);
  pic->add(nullptr, image(v + "0/00_number.bmp"), image(v + "0/00_number_select.bmp"), nullptr, nullptr);
  pic->add(kC, nullptr, nullptr, nullptr, nullptr);
  auto* empty = new Zn_Choice(20, 180, 280, 30);
  (void)empty;
  show();
  text->take_focus();
  pump();
  expect_snapshot("choice_items");
  pic->take_focus();
  pump();
  expect_snapshot("choice_image_focused");
}

}  // namespace
