// The per-sender hold-back after failed logins (see q_login_hold.h).
#include "common/common-qlib/core/q_login_hold.h"

#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

// Keeps failure counts in a fixed table where a count of 0 marks a free record; failed() fills the
// records through this lookup, and held() compares them with the millisecond tick.
const QLoginHold::Record* QLoginHold::find(uint32_t ip) const {
  for (const Record& r : records_)
    if (r.failures && r.ip == ip) return &r;
  return nullptr;
}

bool QLoginHold::held(uint32_t ip) const {
  const Record* r = find(ip);
  // The signed difference keeps the test right when the tick count wraps.
  return r && r->failures > kFreeFailures && (int32_t)(r->hold_until_ms - q_vxworks_tick_get_ms()) > 0;
}

void QLoginHold::failed(uint32_t ip) {
  const uint32_t now = q_vxworks_tick_get_ms();
  Record* r = const_cast<Record*>(find(ip));
  if (!r) {
    // a free record, else the one whose last failure is the oldest
    r = &records_[0];
    for (Record& c : records_) {
      if (!c.failures) {
        r = &c;
        break;
      }
      if ((uint32_t)(now - c.last_ms) > (uint32_t)(now - r->last_ms)) r = &c;
    }
    *r = Record{ip, 0, 0, now};
  }
  r->last_ms = now;
  // Stops at the maximum, since wrapping to 0 would free the record.
  if (r->failures < UINT32_MAX) ++r->failures;
  if (r->failures <= kFreeFailures) return;
  const uint32_t shift = r->failures - kFreeFailures - 1;
  // The 4th failure has shift 0 and holds for 2 seconds, the 5th for 4, the 9th for 64; later ones
  // stay there.
  const uint32_t seconds = shift >= 6 ? kHoldMaxSeconds : (1u << (shift + 1));
  r->hold_until_ms = now + seconds * 1000u;
}

void QLoginHold::succeeded(uint32_t ip) {
  if (Record* r = const_cast<Record*>(find(ip))) *r = Record{};
}

uint32_t QLoginHold::failures(uint32_t ip) const {
  const Record* r = find(ip);
  return r ? r->failures : 0;
}

void QLoginHold::reset() {
  for (Record& r : records_) r = Record{};
}
