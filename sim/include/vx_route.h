// The IP stack's route table of the simulated target: routes the firmware
// adds and deletes are recorded (tests read them through sim/route.h) and
// never applied to the host.
#pragma once

namespace vx {
// Adds a route to `destination` ("0.0.0.0" the default route) through
// `gateway`; 0, or -1 for a text that is not a dotted address.
int routeAdd(const char* destination, const char* gateway);
// Deletes that route; 0, or -1 when there is none.
int routeDelete(const char* destination, const char* gateway);
}  // namespace vx
