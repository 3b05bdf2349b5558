// The APP task over the real call manager: started by q_app_init, it opens
// the display, hooks the indication and key pipes into its loop and asks
// for registration (REGIST, 4 bytes, through "APPCM"); key records still
// queued when an indication arrives are dropped; a record of another id on
// the key pipe does nothing; the call manager's activity reaches the
// backlight through the task's own loop; and after the supervisor restarts
// the task it asks for registration again and keeps its windows.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_cm_ind.h"
#include "app/xol-app-main/xol_app_main.h"
#include "bringup/supervision.h"
#include "bsp/lcd/dispdrv.h"
#include "bsp/lcd/khd270pa.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "common/common-qlib/core/q_sel.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sim/lcd.h"
#include "support/cm_request_recorder.h"
#include "support/cm_world.h"
#include "vx_net.h"

namespace {

const std::vector<uint8_t> kRegist = {0x00, 0x00, 0x00, 0x1D};

class AppTask : public CmWorld {
 protected:
  void SetUp() override {
    CmWorld::SetUp();
    // the LCD as the start-up leaves it: panel on, both frame buffers, its task
    sim::lcd_model_reset();
    SPI_INIT();
    std::atomic<bool> done{false};
    spawn_fn("tDispInit", [&] {
      dispdrv_init(nullptr);
      done = true;
    });
    for (int t = 0; t < 1000 && !done; t += 2) advance_ms(2);
    ASSERT_TRUE(done.load());
    lcd_task_init();
    settle();
    q_cm_set_app_restart_force(0);
    cm_request_recorder::install();
    app = q_app_get_handle();
    std::memset(app, 0, sizeof *app);
    q_app_init();
    for (int i = 0; i < 200 && regists() == 0; ++i) advance_ms(10);
    ASSERT_EQ(regists(), 1) << console();
    console();
  }
  void TearDown() override {
    // the task goes first; then its windows and display, from this task
    sim::kernel_reset();
    cm_request_recorder::remove();
    q_cm_set_app_restart_force(0);
    Fl_Group::current(nullptr);
    while (Fl_Window* w = Fl::first_window()) w->hide();
    while (GsConnectionCount() > 0) GrClose();
    dispdrv_set_flush_request(nullptr);
    sim::lcd_model_reset();
    CmWorld::TearDown();
  }
  static int regists() { return cm_request_recorder::count(kRegist); }
  static QTaskId app_task() { return (QTaskId)taskNameToId(const_cast<char*>("APP")); }
  void key_record(uint32_t id, uint32_t state, uint32_t code) {
    uint8_t m[12] = {(uint8_t)(id >> 24), (uint8_t)(id >> 16), (uint8_t)(id >> 8), (uint8_t)id,
                     (uint8_t)(state >> 24), (uint8_t)(state >> 16), (uint8_t)(state >> 8), (uint8_t)state,
                     (uint8_t)(code >> 24), (uint8_t)(code >> 16), (uint8_t)(code >> 8), (uint8_t)code};
    ASSERT_EQ(q_vxworks_pipe_send(app->kbd_fd, m, sizeof m), 12);
  }
  bool key_pipe_empty() {
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(app->kbd_fd, &rd);
    struct timeval zero = {0, 0};
    return vx::select(app->kbd_fd + 1, &rd, nullptr, nullptr, &zero) == 0;
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  _QApp* app = nullptr;
};

TEST_F(AppTask, ItsLoopServesBothPipesAndItAskedForRegistration) {
  EXPECT_NE(app_task(), 0);
  EXPECT_EQ(cm_fd, app->ind_fd);
  EXPECT_EQ(key_fd, app->kbd_fd);
  EXPECT_GT(app->req_fd, 0);
  EXPECT_EQ(booting_finish_flag, 1);
  EXPECT_NE(Zn_Wmanager::root(), nullptr) << "the window manager is built";
  EXPECT_NE(wm_get_current_window(), nullptr) << "the registering window is in front";
  // two key records reach the task and are traced without being dropped
  key_record(48, 0, '5');
  key_record(48, 3, 0xF807);
  settle();
  std::string out = console();
  EXPECT_EQ(count(out, "[APP] process_key_fd()"), 2) << out;
  EXPECT_NE(out.find("KEYSTATE = 3, KEYCODE = f807"), std::string::npos) << out;
  EXPECT_TRUE(key_pipe_empty());
}

TEST_F(AppTask, KeysStillQueuedWhenAnIndicationArrivesAreDropped) {
  QTaskId tid = app_task();
  ASSERT_NE(tid, 0);
  uint32_t read_before = q_app_cm_ind_count();
  // both keys and then the indication wait while the task is held
  ASSERT_EQ(q_vxworks_task_suspend(tid), 0);
  // a record of another id wakes it from its wait, where it is parked: the
  // one descriptor it was woken for is this record's, which it reads after
  // the resume and leaves; then the pipes are looked at anew
  key_record(47, 0, '0');
  settle();
  key_record(48, 0, '1');
  key_record(48, 0, '2');
  uint8_t ind[4] = {0, 0, 0, 46};   // CHANGE_DATE: the id alone
  ASSERT_EQ(q_vxworks_pipe_send(app->ind_fd, ind, sizeof ind), 4);
  ASSERT_EQ(q_vxworks_task_resume(tid), 0);
  settle();
  EXPECT_EQ(q_app_cm_ind_count(), read_before + 1) << "the indication is handled";
  std::string out = console();
  EXPECT_EQ(count(out, "[APP] process_key_fd()"), 0) << "both keys are dropped\n" << out;
  EXPECT_TRUE(key_pipe_empty());
  EXPECT_EQ(clear_keyevent_flag, 0);
  // the next key after it is delivered again
  key_record(48, 0, '3');
  settle();
  EXPECT_EQ(count(console(), "[APP] process_key_fd()"), 1);
}

TEST_F(AppTask, ARecordOfAnotherIdOnTheKeyPipeDoesNothing) {
  key_record(47, 0, '9');
  settle();
  EXPECT_EQ(count(console(), "[APP] process_key_fd()"), 0);
  EXPECT_TRUE(key_pipe_empty()) << "read and left";
}

TEST_F(AppTask, TheCallManagersActivityLightsTheBacklightInTheAppTask) {
  // dark after its time-out, on the task's own minute rule
  app->backlight_mode = 3;
  app->backlight_timeout = 60;
  QTimespec night{};
  night.tv_sec = 1767225600u + 22 * 3600;
  q_os_clock_set_time(&night);
  for (int i = 0; i < 180 && q_app_backlight_state().on; ++i) advance_ms(1000);
  ASSERT_EQ(q_app_backlight_state().on, 0);
  EXPECT_EQ((int)(sim::lcd_dac_value(0) & 0x3F), pm_brightness_dac_value(20));
  // the call manager's task asks; the APP task does it
  std::atomic<bool> asked{false};
  spawn_fn("tCmLike", [&] {
    q_app_reset_backlight_state_async();
    asked = true;
  });
  settle();
  ASSERT_TRUE(asked.load());
  EXPECT_EQ(q_app_backlight_state().on, 1);
  EXPECT_NE((int)(sim::lcd_dac_value(0) & 0x3F), pm_brightness_dac_value(20));
}

TEST_F(AppTask, AfterTheSupervisorRestartsItItRegistersAgainAndKeepsItsWindows) {
  Zn_Wmanager* root = Zn_Wmanager::root();
  ASSERT_NE(root, nullptr);
  int apps = root->app_count();
  QTaskId tid = app_task();
  uint32_t read_before = q_app_cm_ind_count();
  spawn_fn("tTaskErr", [] { process_exception_error("APP"); });
  // the call manager reads it once it is through the first registration's
  // random wait (at most 10 s)
  for (int i = 0; i < 2000 && regists() < 2; ++i) advance_ms(10);
  EXPECT_EQ(regists(), 2) << "REGIST once more\n" << console();
  EXPECT_EQ(q_cm_app_restart_force(), 1);
  EXPECT_EQ(app_task(), tid) << "the same task, restarted";
  EXPECT_EQ(Zn_Wmanager::root(), root) << "no second window manager";
  // the windows of the first run are kept: the registration's answer may
  // replace the registering window (it goes when left) by its own screen
  EXPECT_GE(root->app_count(), apps);
  // the call manager answers a restarted task with the registration it keeps
  for (int i = 0; i < 100 && q_app_cm_ind_count() == read_before; ++i) advance_ms(10);
  EXPECT_GT(q_app_cm_ind_count(), read_before);
  // and the loop serves the pipes as before
  key_record(48, 0, '4');
  settle();
  EXPECT_EQ(count(console(), "[APP] process_key_fd()"), 1);
}

}  // namespace
