// The call-state animations at the left of the call window's soft-key panel
// (dialling, ringing, connected, on hold, transfer, hung up, rejected,
// error): ten animations built once from a table of 28 frame pictures,
// each frame in a picture of either colour scheme. Which one is shown is the
// shell's q_app_change_animation.
#pragma once

// Indexes of the animations (the handle's animation slots).
enum {
  Q_APP_ANI_CONNECT = 0, Q_APP_ANI_DIAL = 1, Q_APP_ANI_ERROR = 2, Q_APP_ANI_HOLD = 3, Q_APP_ANI_HUNGUP = 4,
  Q_APP_ANI_SHORT_DIAL = 5, Q_APP_ANI_REJECT = 6, Q_APP_ANI_RING = 7, Q_APP_ANI_RINGING = 8,
  Q_APP_ANI_TRANSFER = 9, Q_APP_ANI_COUNT = 10,
};

// Builds the frames and the ten animations (children of the group being
// built, hidden) into slots 0..9.
void create_call_animation(void** slots);
// The frame pictures of an animation row, in display order, as indexes into
// the 28 frames (connect 1..5 are 0..4, dial 1..6 5..10, error 11..12, hold
// 13..15, hungup 16, reject 17, ring 18..20, ringing 21..24, transfer
// 25..27); the count, 0 for a row outside 0..9.
int call_animation_row(int row, const int** frames);
// The scheme-0 or scheme-1 path of frame f (0..27), or null.
const char* call_animation_frame_path(int f, int scheme);
