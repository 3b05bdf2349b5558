// A stand-in for the graphical applications on the call manager's
// application interface: it finds "APPCM" and "KBDCM" as the applications
// do, writes requests on the request pipe and reads the indications, first
// dropping the key events still waiting (as the applications' reader does).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

class AppDouble {
 public:
  AppDouble();
  bool ok() const { return req_fd_ > 0 && ind_fd_ > 0 && key_fd_ > 0; }
  // Writes the request id with its payload (records in the processor's order).
  void request(uint32_t id, const std::vector<uint8_t>& payload = {});
  // The indications waiting, oldest first (without waiting for more).
  std::vector<std::vector<uint8_t>> indications();
  // Key events dropped so far because an indication came after them.
  int dropped_keys() const { return dropped_keys_; }

  static uint32_t id_of(const std::vector<uint8_t>& ind) { return u32(ind, 0); }
  static uint32_t u32(const std::vector<uint8_t>& ind, size_t at) {
    uint32_t v = 0;
    if (ind.size() >= at + 4) std::memcpy(&v, ind.data() + at, 4);
    return v;
  }
  static const void* ptr(const std::vector<uint8_t>& ind, size_t at) {
    uintptr_t v = 0;
    if (ind.size() >= at + sizeof v) std::memcpy(&v, ind.data() + at, sizeof v);
    return reinterpret_cast<const void*>(v);
  }

 private:
  int req_fd_ = -1, ind_fd_ = -1, key_fd_ = -1;
  int dropped_keys_ = 0;
};
