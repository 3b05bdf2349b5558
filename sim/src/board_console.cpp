// The board's console commands, for a person at the simulated telephone:
// press keys of the matrix, lift and replace the handset, turn the wheel,
// look at the board and reset it; and, for a script that drives the whole
// telephone from outside, the clock and the window's link.
#include <cstdlib>
#include <cstring>

#include "board_impl.h"
#include "sim/boot.h"
#include "sim/leds.h"
#include "sim/shell.h"
#include "sim/sim.h"
#include "sim/window_link.h"
#include "vx_io.h"

namespace sim {
namespace {

// Base 0 lets a person type decimal, 0x hex or leading-zero octal, so 0x10 is 16 and 010 is 8.
// Trailing characters and values outside lo to hi fail, and then out is left untouched, which lets
// callers preset a default.
bool read_int(const char* text, long lo, long hi, long* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  long v = std::strtol(text, &end, 0);
  if (*end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// As in the other commands here, argv[0] is the command word, and the result is 0 when done or -1
// after a usage or error message.
int cmd_key(int argc, char** argv) {
  long row, col;
  if (argc < 3 || !read_int(argv[1], 0, KEY_ROWS - 1, &row) || !read_int(argv[2], 0, KEY_COLUMNS - 1, &col)) {
    vx::printf("usage: key <row 0-7> <column 0-7> [down|up|<hold ms>]\n");
    return -1;
  }
  // Without a third argument the key is held for 100 ms.
  const char* how = argc > 3 ? argv[3] : "100";
  if (!std::strcmp(how, "down")) {
    key_press((int)row, (int)col);
  } else if (!std::strcmp(how, "up")) {
    key_release((int)row, (int)col);
  } else {
    long ms;
    if (!read_int(how, 1, 60000, &ms)) {
      vx::printf("key: hold time must be 1 to 60000 ms, or down or up\n");
      return -1;
    }
    key_press((int)row, (int)col);
    int r = (int)row, c = (int)col;
    // The release comes from a one-shot timer, so the command returns while the key is still down.
    // With a manual clock the key stays down until the clock is advanced past the hold time. The
    // lambda copies row and column because the locals are gone by then.
    timer_start((ns_t)ms * kMs, 0, [r, c] { key_release(r, c); });
  }
  return 0;
}

int cmd_hook(int argc, char** argv) {
  if (argc < 2) {
    vx::printf("hook: %s\n", hook_is_off() ? "off (handset lifted)" : "on (handset on the hook)");
    return 0;
  }
  if (!std::strcmp(argv[1], "off")) hook_off();
  else if (!std::strcmp(argv[1], "on")) hook_on();
  else { vx::printf("usage: hook [off|on]\n"); return -1; }
  return 0;
}

int cmd_wheel(int argc, char** argv) {
  long n = 1;
  // strcmp gives 0 on a match, so this condition holds when the word is neither up nor down.
  // Without a count, n keeps its preset of 1.
  if (argc < 2 || (std::strcmp(argv[1], "up") && std::strcmp(argv[1], "down")) ||
      (argc > 2 && !read_int(argv[2], 1, 100, &n))) {
    vx::printf("usage: wheel up|down [detents 1-100]\n");
    return -1;
  }
  // The sign carries the direction: "wheel down 3" becomes wheel_turn(-3). The turn plays out on
  // timers after the command has returned.
  wheel_turn(!std::strcmp(argv[1], "up") ? (int)n : -(int)n);
  return 0;
}

void print_status() {
  vx::printf("board: %d reset(s)", board_reset_count());
  // The last reset record is asked for only when at least one reset has been counted.
  if (board_reset_count()) vx::printf(", last: %s", board_last_reset().reason.c_str());
  vx::printf("\n");
  vx::printf("  watchdog: %s, bound %u ms, %llu toggles\n", watchdog_armed() ? "armed" : "not armed",
             watchdog_bound_ms(), (unsigned long long)watchdog_toggles());
  for (int t = 0; t < 2; ++t)
    vx::printf("  timer %d: %s, %u us\n", t, timer_is_running(t) ? "running" : "stopped", timer_period_us(t));
  vx::printf("  hook %s, wheel phase %d, Ethernet status 0x%04x\n", hook_is_off() ? "off" : "on", wheel_phase(),
             board_eth_port_status());
}

int cmd_board(int argc, char** argv) {
  if (argc < 2) { print_status(); return 0; }
  if (!std::strcmp(argv[1], "reset")) {
    board_reset(kResetConsole, "reset from the console");
    return 0;
  }
  // With "watchdog" alone, argc is 2, so this test fails before argv[2] is touched and the command
  // ends at the usage text.
  if (!std::strcmp(argv[1], "watchdog") && argc > 2) {
    long ms;
    // The words are tried before the number. A number from 1 to 3600000, one hour in ms, sets only
    // the bound and does not switch the watchdog on or off.
    if (!std::strcmp(argv[2], "on")) watchdog_set_enabled(true);
    else if (!std::strcmp(argv[2], "off")) watchdog_set_enabled(false);
    else if (read_int(argv[2], 1, 3600000, &ms)) watchdog_set_bound_ms((uint32_t)ms);
    else { vx::printf("usage: board watchdog on|off|<bound ms>\n"); return -1; }
    return 0;
  }
  // "board link up|down": the LAN port
  if (!std::strcmp(argv[1], "link") && argc == 3 && (!std::strcmp(argv[2], "up") || !std::strcmp(argv[2], "down"))) {
    // The short form names no port and means port 0, the same one that "link lan" selects below.
    eth_set_link(0, !std::strcmp(argv[2], "up"));
    return 0;
  }
  if (!std::strcmp(argv[1], "link") && argc > 3 && (!std::strcmp(argv[2], "lan") || !std::strcmp(argv[2], "pc")) &&
      (!std::strcmp(argv[3], "up") || !std::strcmp(argv[3], "down"))) {
    eth_set_link(!std::strcmp(argv[2], "lan") ? 0 : 1, !std::strcmp(argv[3], "up"));
    return 0;
  }
  vx::printf("usage: board [reset | watchdog on|off|<bound ms> | link [lan|pc] up|down]\n");
  return -1;
}

void print_clock() {
  vx::printf("clock: at %llu ms (%s)\n", (unsigned long long)now_ms(), clock_is_manual() ? "manual" : "real");
}

// "clock advance MS" returns once the tasks have settled and a connected
// window shows the LCD's last frame, so that what a script reads next (the
// console, the window's picture, a peer's log) is what that moment shows.
int cmd_clock(int argc, char** argv) {
  if (argc < 2) {
    print_clock();
    return 0;
  }
  if (!std::strcmp(argv[1], "manual") || !std::strcmp(argv[1], "real")) {
    clock_set_manual(!std::strcmp(argv[1], "manual"));
    print_clock();
    return 0;
  }
  long ms;
  // Zero is accepted: it moves no time but still goes through the steps below, including the wait
  // for the window. The upper limit is 31 days in ms.
  if (!std::strcmp(argv[1], "advance") && argc == 3 && read_int(argv[2], 0, 31L * 24 * 3600 * 1000, &ms)) {
    // Only a manual clock can be advanced; the command refuses here instead of switching the mode
    // by itself.
    if (!clock_is_manual()) {
      vx::printf("clock: the clock is real; \"clock manual\" first\n");
      return -1;
    }
    // The order matters: a power-on still pending happens before time moves, so the firmware lives
    // through the advanced span, and the window is flushed after it, so the frame it shows belongs
    // to the new time.
    power_on_if_deferred();
    advance_ms((uint64_t)ms);
    // A window that lags for 10 s only prints a note; the clock has moved by then, so the command
    // still returns 0.
    if (!window_link_flush(10000)) vx::printf("clock: the window did not show the last frame within 10 s\n");
    print_clock();
    return 0;
  }
  vx::printf("usage: clock [manual | real | advance <ms>]\n");
  return -1;
}

// Takes no arguments and changes nothing. A shown number behind the sent one means the window has
// not yet caught up.
int cmd_window(int, char**) {
  vx::printf("window: %d connected, %llu presses, frame %u sent, %u shown\n", window_link_clients(),
             (unsigned long long)window_link_presses(), (unsigned)window_link_sent(),
             (unsigned)window_link_shown());
  return 0;
}

}  // namespace

// Called once, from inside the first call of S() in board.cpp, so neither this function nor
// anything it calls may use S(). The command functions may, since they run later.
void board_console_init() {
  shell_add_command("key", cmd_key, "press a key of the matrix: key <row> <column> [down|up|<hold ms>]");
  shell_add_command("hook", cmd_hook, "the hook switch: hook [off|on]");
  shell_add_command("wheel", cmd_wheel, "turn the wheel: wheel up|down [detents]");
  board_leds_console_init();
  task_console_init();
  shell_add_command("board", cmd_board, "the board: board [reset | watchdog ... | link ...]");
  shell_add_command("clock", cmd_clock, "the simulated clock: clock [manual | real | advance <ms>]");
  shell_add_command("window", cmd_window, "the telephone's window: what it has sent and shown");
}

}  // namespace sim
