// The call screens on the toolkit without the call manager: the window
// manager built as the APP task builds it, an idle window of the test, the
// call and pre-dial windows built by their start-up call, the call
// manager's shared records (soft menu, program keys, phone set-up) as the
// test fills them, the request pipe read back through the call manager's
// decoders, and hub mailboxes of the test that record what reaches them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "support/gui_world.h"

class CallScreenWorld : public GuiToolkitTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The protocol family the windows are built for (0 IAP, 1 KP).
  virtual int family() const { return 0; }

  struct Req {
    uint32_t id;
    std::vector<uint8_t> bytes;
  };
  // The requests written since the last call.
  std::vector<Req> requests();
  // Registers a recording mailbox under a name.
  void listen(const char* box);

 public:
  // A hub message as a test mailbox received it.
  struct Got {
    std::string box;
    uint32_t code;
    std::vector<uint8_t> payload;
  };
  static std::vector<Got> got;

 protected:
  // Sends to a mailbox; the handler's result.
  static int send(const char* box, const char (&code)[5], const void* payload = nullptr, int length = 0);
  // Fills the soft menu: entries {id, code, label} and the call keys' ids.
  void soft_menu(const std::vector<QCmMenuEntry>& entries, const std::vector<uint8_t>& list);
  static std::vector<uint8_t> duration(int32_t mode, uint32_t minutes, uint32_t seconds);
  // Failed assertions since the test began.
  static int asserts_failed();

  _QApp* app = nullptr;
  int req_fd = -1;
  Fl_Window* idle = nullptr;
  QCmSoftMenu menu_{};
  QCmProgramKey keys_{};
  QCmPhoneSetup setup_{};
};
