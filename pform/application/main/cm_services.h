// What the platform takes from the call manager, which sits above it: the
// post to its internal queue (keys, hook changes, ticks, network status),
// its local-time text and the synthesizer's stop. The call manager fills
// this table when it starts (its protocol type goes through
// platform_register_protocol_type); until then a post is refused (-1), the
// time text reads "000000-000000" and the stop does nothing, each dropped
// and counted.
#pragma once
#include <cstdint>

struct platform_cm_services {
  // send_msg_to_cm_drn4870W: the bytes of one internal message; 0 posted, -1 not.
  int (*send_msg_to_cm)(const uint8_t* msg, int length);
  // phone_get_time: the local time as "%02d%02d%02d-%02d%02d%02d" in a static text.
  char* (*phone_get_time)();
  // maStop: stops any playback on the synthesizer; 0.
  int (*ma_stop)();
};

// Copies the table (null entries stay "not started"); null unregisters all.
void platform_register_cm(const platform_cm_services* services);
// The table in use: never null, every entry callable.
const platform_cm_services& platform_cm();
