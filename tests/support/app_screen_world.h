// A screen of the applications without the call manager: the toolkit's
// world with the seed's display texts (English), the hub, the application
// handle emptied with a settings record of the test's own, and the window
// manager built and shown as the APP task builds it.
#pragma once
#include "app/xol-app-main/xol_app.h"
#include "support/gui_world.h"

class AppScreenTest : public GuiToolkitTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A key press through the graphics server, then two rounds of the loop.
  void key(int code);
  _QApp* app = nullptr;
  QCmPhoneSetup setup_{};
};
