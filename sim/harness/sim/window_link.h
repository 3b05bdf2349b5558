// The board's side of the telephone's window: a local socket in the state
// folder over which a window program is sent what the LCD shows, the LEDs
// and the hook, and sends back the presses of its keys, hook and wheel,
// which go through the keypad matrix like a finger on the glass. The format
// is sim/window_proto.h.
#pragma once
#include <cstdint>
#include <string>

namespace sim {

// Serves windows on <dir>/window.sock (mode 0600, a stale socket replaced).
// False, with a console line, when the socket cannot be made.
bool window_link_start(const std::string& dir);
// Closes the socket and every window's connection.
void window_link_stop();
std::string window_link_path();
int window_link_clients();
// Waits (real time) until `n` windows are connected; false after max_ms.
bool window_link_wait_clients(int n, int max_ms);
// The sequence of the last frame sent, and of the last a window reported
// on its glass (0 before the first).
uint32_t window_link_sent();
uint32_t window_link_shown();
// Request lines taken from windows since the start (refused ones too).
uint64_t window_link_requests();
// Of them, the presses: the lines of keys, the hook and the wheel (not the
// window's reports of the frames it shows).
uint64_t window_link_presses();
// Pictures of the LCD the link has taken since the start: one for a new
// window and one per new frame of the firmware, none while nothing moves.
uint64_t window_link_snapshots();
// Waits (real time) until a window reported frame `seq` or a later one shown.
bool window_link_wait_shown(uint32_t seq, int max_ms);
// Waits (real time) until every connected window shows what the LCD, the
// LEDs and the hook showed at the call; true at once without a window.
bool window_link_flush(int max_ms);
// How long a click holds a key at least (simulated ms): a press and a
// release in one click give what the console's "key ROW COL" gives.
constexpr int kWindowTapMs = 100;

}  // namespace sim
