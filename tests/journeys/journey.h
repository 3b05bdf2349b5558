// A journey: the whole telephone as its user meets it. The telephone program
// runs on the manual clock with its window (phone_window) on an X server of
// the journey's own, against the PBX simulator; the journey clicks the
// window's keys and types on its keyboard (xdotool), moves the clock where
// the user waits, and checks what the window shows (pictures at twice the
// LCD's size, against tests/data/journeys/) and what the PBX received.
//
// Every check names the step being lived, in one line, with what was seen
// instead; a picture that differs is kept in <build>/journeys-actual/.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/phone_run.h"
#include "support/pbx_peer.h"
#include "support/temp_dir.h"
#include "support/xwd_picture.h"

struct JourneyOptions {
  // A flash provisioned for the journey's loopback addresses (static
  // address, the PBX at .1); false: an erased flash with only the DSP's
  // program, as a telephone leaves the factory.
  bool provisioned = true;
  // More arguments of the PBX simulator (e.g. "--lang 1").
  std::string pbx_extra;
  // A second PBX at .3 of the journey's network: the telephone's backup
  // server (written as IPA_SVR2 of the boot environment).
  bool backup_pbx = false;
  // More boot-environment keys ("KEY=VALUE") of a provisioned flash.
  std::vector<std::string> provision;
  // Run the clock until the telephone has registered with the PBX.
  bool register_first = true;
  // The journey's own limit in real seconds: a step after it fails.
  int limit_s = 240;
};

class Journey : public ::testing::Test {
 protected:
  void TearDown() override;

  // Starts the X server, the PBX simulator, the telephone and its window;
  // false (with a failure naming what did not start) when one did not.
  bool begin(const JourneyOptions& options = {});

  // The step being lived now, named in every failure that follows.
  void step(const std::string& name);
  // A check of the step: when `ok` is false, one failure line naming the
  // step and what was seen instead. Returns `ok`.
  bool check(bool ok, const std::string& seen_instead);

  // ---- the clock ----
  // Moves the telephone's clock by `ms` and returns once its tasks have
  // settled and the window shows the LCD of that moment. False when the
  // telephone restarted on the way (restarted() then tells; the new start
  // stands at its power-on) or did not answer.
  bool advance(uint64_t ms);
  // Moves the clock in steps of `step_ms` until `cond` holds or `within_ms`
  // have passed; whether it holds.
  bool advance_until(const std::function<bool()>& cond, uint64_t within_ms, uint64_t step_ms = 100);
  // The telephone's clock (ms since its last power-on), as the console says.
  uint64_t clock_ms();
  // Whether the telephone program started afresh (a board reset) since the
  // journey began or since the last call of this.
  bool restarted();
  // Runs the clock until the telephone program starts afresh (a board
  // reset: a restart the user asked for, an upgrade); the PBX logs are
  // cleared then, so that until_registered() waits for the new start's.
  bool until_restart(uint64_t within_ms = 60000);
  // Runs the clock until the PBX has had the telephone's registration
  // (since the last clear of the PBX's log); whether it came.
  bool until_registered(uint64_t within_ms = 60000);

  // ---- the window ----
  // A click on the window's key with that label (sim/window/window_layout.h:
  // "Menu", "OK", "Up", "5", "Hook", "L1" ...), waiting until the telephone
  // has the press and the release, then `then_ms` of the clock.
  void click(const std::string& label, uint64_t then_ms = 300);
  // The pointer goes down on the window's key and stays (the key is held
  // until let_go): a key held a long time, or through a power-on for the
  // boot-key menus. Both wait until the telephone has the change.
  void hold(const std::string& label);
  void let_go(const std::string& label);
  // Holds the window's key with that label down for `hold_ms` of the clock
  // (a long press), releases it, then `then_ms` of the clock.
  void long_press(const std::string& label, uint64_t hold_ms, uint64_t then_ms = 300);
  // Clicks one key after another: each character is a key of the keypad
  // ("0".."9", "*", "#").
  void dial(const std::string& digits, uint64_t then_ms = 300);
  // A key of the host's keyboard on the window (an xdotool key name:
  // "Return", "Up", "3", "space"), then `then_ms` of the clock.
  void keyboard(const std::string& xdotool_key, uint64_t then_ms = 300);
  // The window's picture now (the whole window: lamps, LCD and keys).
  Picture window_picture();
  // The window's picture against tests/data/journeys/<name>.png; with
  // PHONE_UPDATE_IMAGES=1 it becomes the expected picture.
  void expect_window(const std::string& name);
  // The same for a screen whose clock blinks its colon with the face's own
  // tick (the idle clock): the picture of this tick or of one of the next
  // two, so that the tick's phase at that moment does not matter.
  void expect_window_blinking(const std::string& name);

  // ---- the console and the PBX ----
  // Types a console line and returns what the console printed until the
  // line's answer ends (the next prompt).
  std::string console(const std::string& line);
  // Everything the telephone printed since the journey began.
  const std::string& console_text() const { return phone_->out(); }
  // Its last `n` bytes, for a failure line.
  std::string console_tail(size_t n = 400) const {
    const std::string& out = phone_->out();
    return out.substr(out.size() > n ? out.size() - n : 0);
  }
  // Runs the clock until the console printed `text` after the first `from`
  // bytes of its output; whether it did.
  bool until_console(const std::string& text, uint64_t within_ms, size_t from = 0, uint64_t step_ms = 100);
  PbxPeer& pbx() { return *pbx_; }
  PbxPeer& backup_pbx() { return *backup_; }
  // Runs the clock until the PBX received a datagram that meets `pred`
  // (since its last clear); the datagram in *out.
  bool until_pbx(const std::function<bool(const PbxPeer::Got&)>& pred, uint64_t within_ms,
                 PbxPeer::Got* out = nullptr, uint64_t step_ms = 100, PbxPeer* which = nullptr);
  // Whether the PBX received a datagram named `name` (its log's name).
  static std::function<bool(const PbxPeer::Got&)> named(const std::string& name);

  // The journey's state folder (the telephone's flash.bin, window.sock).
  std::string state_dir() const { return dir_.path(); }
  std::string phone_ip_, pbx_ip_, backup_ip_;
  std::string display_;  // the journey's X server (":N")

 private:
  bool start_x();
  bool start_window();
  bool wait_console(const std::string& text, size_t from, int real_ms);
  // Whether the program started afresh after the first `from` bytes of its
  // output; then waits for the new start's console and window.
  bool came_back_after_reset(size_t from);
  bool over_limit();
  struct WindowLink { int clients = 0; uint64_t presses = 0; uint32_t sent = 0, shown = 0; };
  WindowLink window_link();
  void wait_requests(uint64_t n);
  // Moves the pointer onto the key and does `action` there (xdotool's
  // "click 1", "mousedown 1", "mouseup 1"); false (with a failure) when it
  // could not.
  bool pointer(const std::string& label, const std::string& action, int requests);
  std::string x_env() const { return "DISPLAY=" + display_ + " "; }

  TempDir dir_{"journey"};
  JourneyOptions opt_;
  std::string step_ = "start";
  std::unique_ptr<PbxPeer> pbx_, backup_;
  std::unique_ptr<Phone> phone_;
  pid_t x_pid_ = -1, window_pid_ = -1;
  unsigned long window_id_ = 0;
  size_t resets_seen_ = 0;
  bool restarted_ = false;
  std::chrono::steady_clock::time_point started_;
};
