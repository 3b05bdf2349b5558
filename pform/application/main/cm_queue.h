// The call manager's internal queue as the platform reaches it. The call
// manager sits above the platform, so it registers its posting function when
// it starts; until then every post is dropped and counted. The key, hook and
// tick reports and MAIN's network-status messages go this way.
#pragma once
#include <cstdint>

// Posts the bytes of one internal call-manager message without waiting:
// 0 posted, -1 not.
typedef int (*cm_queue_post_fn)(const uint8_t* msg, int length);

// Registers the call manager's posting function (null unregisters it).
void platform_register_cm_queue(cm_queue_post_fn post);
// Posts through it: its result, or -1 while nothing is registered.
int platform_post_to_cm(const uint8_t* msg, int length);
// Posts dropped because no queue was registered.
uint32_t platform_cm_queue_dropped();
