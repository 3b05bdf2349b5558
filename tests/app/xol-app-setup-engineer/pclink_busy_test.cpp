// The PC-link busy screen on the whole telephone: the call manager's
// indications open it over the idle screen, it takes every key, and the
// idle screen comes back when the link ends; the project's PC-link client
// logged in and sending a picture brings it up and takes it down again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-setup-engineer.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"
#include "support/peer_program.h"

namespace {

// Brings the busy window up by two roads. One test writes the call manager's open and close
// indications into the APP task's pipe itself; the other starts a separate client process and lets
// its login and picture transfer cause them. Both first wait for the idle window and then clear
// the console, because the busy screen is recognised by a line searched for in the console text.
// The window manager's current window then tells whether the idle screen is covered or back.
constexpr uint32_t kMenu = 24, kEscape = 26, kCallEnd = 27;

class PcLinkBusy : public PhoneWorld {
 protected:
  // The simulated PBX, the telephone's settings and the client's "login:4021:pw4021" argument must
  // carry the same id and password; change all three together.
  std::string pbx_extra() const override { return "--id 4021 --pass pw4021"; }
  void provision_more() override { provision({{"PHONE_ID", "4021"}, {"PHONE_PASS", "pw4021"}}); }
  _QApp* app() { return q_app_get_handle(); }
  void indicate(uint32_t id) {
    uint8_t m[Q_CM_IF_MSG_MAX];
    size_t n = q_cm_encode_ind_bare(id, m, sizeof m);
    ASSERT_EQ(q_vxworks_pipe_send(app()->ind_fd, m, (int)n), (int)n);
    run_ms(500);
  }
  // The console line stays after the window has closed, so it only proves that the window was
  // opened. The comparison with the idle window shows that it is still in front.
  bool busy_in_front() const { return console_has_busy() && wm_get_current_window() != app_idle(); }
  bool console_has_busy() const { return console().find("app_pclink_window: the PC link is busy") != std::string::npos; }
  Fl_Window* app_idle() const { return q_app_get_handle()->default_idle_win; }
};

TEST_F(PcLinkBusy, TheScreenTakesEveryKeyUntilTheLinkEnds) {
  ASSERT_TRUE(start());
  run_ms(3000);
  ASSERT_EQ(wm_get_current_window(), app_idle());
  clear_console();
  indicate(Q_KV_CM_IND_MIREL_OPEN);
  Fl_Window* busy = wm_get_current_window();
  ASSERT_TRUE(busy_in_front()) << console();
  expect_lcd_snapshot("pclink_busy");
  for (uint32_t key : {1u, 2u, 9u, kMenu, kEscape, kCallEnd}) {
    press(key);
    run_ms(300);
    EXPECT_EQ(wm_get_current_window(), busy) << "key " << key;
    EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 0) << "key " << key;
  }
  EXPECT_NE((int)q_app_current_state(), Q_APP_STATE_ENBLOC) << "no digit started a call";
  indicate(Q_KV_CM_IND_MIREL_CLOSE);
  EXPECT_EQ(wm_get_current_window(), app_idle()) << "the idle screen comes back without a key";
}

TEST_F(PcLinkBusy, TheCompanionSendingAPictureBringsItUpAndTakesItDown) {
  ASSERT_TRUE(start());
  run_ms(3000);
  ASSERT_EQ(wm_get_current_window(), app_idle());
  std::string work = dir_ + "/pc";
  ::mkdir(work.c_str(), 0755);
  std::vector<uint8_t> picture(40000);
  // A pattern that repeats every 256 bytes: byte 20 is 261 cut to 5.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = (uint8_t)(i * 13 + 1);
  picture[0] = 0xFF, picture[1] = 0xD8, picture[2] = 0xFF, picture[3] = 0xE1;
  {
    // The inner block closes the stream, so the whole picture is on disk before the client is
    // started.
    std::ofstream o(work + "/img0", std::ios::binary);
    o.write(reinterpret_cast<const char*>(picture.data()), (std::streamsize)picture.size());
  }
  clear_console();
  std::string exe = std::string(PHONE_BINARY_DIR) + "/peers/peer_pclink_client";
  std::string file = work + "/transcript";
  std::vector<std::string> args = {exe, "127.0.0.5", own_ip_, file, "login:4021:pw4021", "image:" + work + "/img0:0"};
  pid_t pid = start_peer_program(args);
  ASSERT_GT(pid, 0);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct stat st;
  std::string done = file + ".done";
  while (::stat(done.c_str(), &st) != 0 && std::chrono::steady_clock::now() < end) run_ms(10);
  // Without its ".done" file after 60 s the client is killed, so the waitpid below cannot hang on
  // it. The result then reads as empty and the assertion fails with the transcript.
  if (::stat(done.c_str(), &st) != 0) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::ifstream d(done);
  std::string result((std::istreambuf_iterator<char>(d)), {});
  std::ifstream t(file);
  std::string transcript((std::istreambuf_iterator<char>(t)), {});
  ASSERT_EQ(result, "ok") << transcript;
  run_ms(500);
  EXPECT_TRUE(console_has_busy()) << "the busy screen was up while the picture came";
  EXPECT_EQ(wm_get_current_window(), app_idle()) << "and gone when it was stored";
}

}  // namespace
