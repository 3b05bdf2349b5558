// The idle window on the toolkit without the call manager: the display
// open in the test's own task, the window manager built as the APP task
// builds it, the seed's pictures and texts, the target's wall clock at
// Thursday 5 March 2009, 09:41:00, the call manager's 12/24-hour word a
// word of the test, and the default idle window in the handle's idle slot
// and in front.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "support/gui_world.h"

class App_Cal_Window;

class IdleWorld : public GuiToolkitTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // 2009-03-05 09:41:00 on the target's clock (a Thursday).
  static constexpr uint32_t kThursday0941 = 1236246060;
  // Sets the target's wall clock.
  static void set_wall(uint32_t seconds, long nsec = 0);
  // Builds the default idle window with the BackGround value and brings it in front.
  App_Cal_Window* open_idle(int background);
  // The language of the screens and of the string database.
  static void language(int id);
  // Messages posted to a mailbox since the test registered it.
  struct Posted {
    std::string mailbox;
    uint32_t code;
  };
  void watch(const char* mailbox);
  std::vector<Posted> posted;

 public:
  void posted_to(const char* mailbox, uint32_t code);

 protected:
  // The console's lines since the test began.
  std::string console() const;

  _QApp* app = nullptr;
  uint32_t clock_word = 8;
  int req_fd = -1;
  sim::ConsoleCapture* cap_ = nullptr;
};
