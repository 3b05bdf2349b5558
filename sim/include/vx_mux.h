// The network driver multiplexer as a protocol beside IP binds to it: a
// receive routine for one EtherType on a named driver ("cpmac" units 0 and 1,
// the switch "esw" unit 3), the driver's interface data, and unbinding.
// Frames of a bound type are handed to the protocol instead of the stack.
#pragma once
#include <cstddef>
#include <cstdint>

#include "vxworks.h"

// Called in the driver's receive context with the whole frame (link header
// included) and the driver's receive information (the switch's receive-port
// bits of target/eth.h). Must not block.
typedef void (*MuxRcvRtn)(void* callback_id, long type, const uint8_t* frame, size_t length, uint32_t rx_info);
// Called when the driver stops, with the callback id.
typedef void (*MuxShutdownRtn)(void* callback_id);
// Called when the driver reports an error (its code).
typedef void (*MuxErrorRtn)(void* callback_id, int error);

// Whether the driver of that name and unit is loaded.
BOOL muxDevExists(const char* device, int unit);
// Binds the routines for one EtherType; the binding's cookie, or null for an
// unknown driver, a type already bound on it, or no receive routine.
void* muxBind(const char* device, int unit, MuxRcvRtn receive, MuxShutdownRtn shutdown, MuxErrorRtn error, long type,
              void* callback_id);
// OK, or ERROR for a cookie that is not bound.
STATUS muxUnbind(void* cookie);

// The interface data of a driver (MIB-II): index, type (6 Ethernet), the
// hardware address's length and whether the interface is up and running.
struct MuxIfData {
  int if_index;
  int if_type;
  int addr_length;
  int up_running;
};
STATUS muxIfData(void* cookie, MuxIfData* out);
