// The hold-back of a login service after failed logins, kept per sender
// address: a sender's first three failures are answered at once; after them
// each failure holds that sender's further logins back for a time that
// doubles from 2 seconds up to 64. A good login forgets the sender. Other
// senders are never held back by someone else's guesses. The last 16
// senders that failed are remembered (the stalest makes room).
// One service's record is used from one task only.
#pragma once
#include <cstdint>

class QLoginHold {
 public:
  static constexpr uint32_t kFreeFailures = 3;
  static constexpr uint32_t kHoldMaxSeconds = 64;
  static constexpr int kSenders = 16;

  // Whether logins from the address are refused now.
  bool held(uint32_t ip) const;
  // Counts a failure of the address and starts its hold when due.
  void failed(uint32_t ip);
  // A good login: the address starts afresh.
  void succeeded(uint32_t ip);
  // The failures counted for the address since its last good login.
  uint32_t failures(uint32_t ip) const;
  void reset();

 private:
  struct Record {
    uint32_t ip;
    uint32_t failures;
    uint32_t hold_until_ms;  // the millisecond count before which logins are refused
    uint32_t last_ms;        // of the last failure
  };
  const Record* find(uint32_t ip) const;
  Record records_[kSenders] = {};
};
