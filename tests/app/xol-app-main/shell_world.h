// The application shell on the toolkit without the call manager: the
// display open in the test's own task (its select loop is the shell's), the
// window manager built as the APP task builds it, plain windows in the
// handle's call, pre-dial, main-menu and idle slots, and the request pipe a
// pipe of the test, read back through the call manager's decoders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "support/gui_world.h"

class Fl_Window;

class ShellWorld : public GuiToolkitTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A request as read from the pipe: its id and, for PROG_BUSY, its two words.
  struct Req {
    uint32_t id;
    uint32_t busy, state;
    std::vector<uint8_t> bytes;
  };
  // The requests written since the last call.
  std::vector<Req> requests();
  // The windows of the slots, made by factories registered with the manager.
  Fl_Window* window_of(const std::string& slot);
  _QApp* app = nullptr;
  int req_fd = -1;

 public:
  // Conference-group windows the switch built (a factory of the test).
  static int conference_built;
};
