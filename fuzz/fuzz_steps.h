// The fuzz entries' input read as steps: each a byte of flags, a 16-bit
// length (big-endian) and that many bytes, fewer when the input ends first.
// At most a given number of steps is read; a last step without its three
// head bytes is left unread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzz_entry {

class StepReader {
 public:
  StepReader(const uint8_t* data, size_t size, size_t at, int most) : data_(data), size_(size), at_(at), left_(most) {}

  // The next step's flags and bytes; false when none is left.
  bool next(uint8_t* flags, const uint8_t** bytes, size_t* len) {
    if (at_ + 3 > size_ || left_ <= 0) return false;
    --left_;
    *flags = data_[at_];
    size_t n = (size_t)data_[at_ + 1] << 8 | data_[at_ + 2];
    at_ += 3;
    if (n > size_ - at_) n = size_ - at_;
    *bytes = data_ + at_;
    *len = n;
    at_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_;
  int left_;
};

}  // namespace fuzz_entry
