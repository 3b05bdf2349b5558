// What the tests of the application windows and dialogs share: the window
// manager with one application window in front, keys injected through the
// graphics server, the manual clock, failed assertions counted, and doubles
// of the hooks the toolkit calls out through (the display's wake-up, the
// call manager's dialog protection, the melody player and its volume).
#pragma once
#include "support/gui_world.h"

#include <memory>
#include <string>
#include <vector>

#include "gui/gui-widget/varesco/src/zn_wmanager.h"

class Zn_App_Window;

struct PlayedMelody {
  std::string path;
  int volume, mode;
};

class DialogWorld : public GuiToolkitTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void key(int code, int state = 0);
  // Rounds of the graphical task's loop, then 10 ms more: the LCD task that
  // found the frame buffer locked by the next window's drawing waits 10 ms
  // before it copies (a wait that only a moving clock ends).
  static void pump(int rounds = 3);
  // Moves the clock to a moment in milliseconds since power-on.
  static void advance_to_ms(uint64_t at);
  static int asserts();
  // The application window in front (a titled window with a list of rows).
  Zn_App_Window* app() { return app_; }
  std::unique_ptr<Zn_Wmanager> wm_;
  Zn_App_Window* app_ = nullptr;
  static std::vector<int> protect_calls;
  static std::vector<PlayedMelody> melodies;
  static int wakes;
};
