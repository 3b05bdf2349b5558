// libFuzzer target: arbitrary bytes as one datagram on the call manager's
// signalling socket (byte 0 picks family, sender and call state).
#include <cstdlib>

#include "fuzz/fuzz_cm_recv.h"
#include "fuzz/fuzz_receive_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_entry::fuzz_process_start("cmrecv");
  fuzz_entry::cm_world_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::cm_recv_one(data, size) != 0) std::abort();
  return 0;
}
