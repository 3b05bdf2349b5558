// The request records as the call manager's reader hands them to its
// handlers: a recorder put in front of every entry of the handler table,
// which keeps each record's bytes and then calls the handler it replaced.
#pragma once
#include <cstdint>
#include <vector>

namespace cm_request_recorder {
// Puts the recorder in front of every handler (and forgets what it kept).
void install();
// Puts the handlers back.
void remove();
// The records received since install(), oldest first.
std::vector<std::vector<uint8_t>> records();
void clear();
// Records equal to `bytes` received so far.
int count(const std::vector<uint8_t>& bytes);
}  // namespace cm_request_recorder
