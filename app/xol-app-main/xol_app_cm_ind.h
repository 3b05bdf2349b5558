// The reader of the call manager's indications: one indication record per
// datagram of the indication pipe, handed by its id to the handler that the
// screen owning it registered. An id without a handler is only traced.
#pragma once
#include <cstdint>

struct _QApp;

typedef void (*QAppIndHandler)(_QApp* app, const uint8_t* msg, int length);
// Sets the handler of an indication id (0..62); null removes it.
void q_app_cm_ind_set_handler(uint32_t id, QAppIndHandler handler);
// Dispatches one indication by its id; 1 handled, 0 only traced.
int q_app_cm_ind_command(_QApp* app, const uint8_t* msg, int length);
// Indications read so far (for the tests and the shell).
uint32_t q_app_cm_ind_count();
// Reads one record of the key pipe: 1 with the key state and code of a key
// record (id 48), 0 for a record of another id, -1 when nothing was read.
int q_app_cm_read_key(int fd, uint32_t* state, uint32_t* code);
