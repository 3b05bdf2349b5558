// Dialled-number splitting by the out-code.
#include "app_lib/xol-app-pbook/q_app_dialnum.h"

#include <cstdio>
#include <cstring>

#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"

// Formats a dialled number for display by looking for the out-code at its start. divide_dialnum
// asks divide_dialnum_outcode for the matched length, then either copies the number unchanged or
// joins the two parts with a hyphen.
const char* const Q_OUTCODE_FILE = "/configs/kv-outcode.dat";

namespace {
constexpr int kOutcodeRead = 6;   // the reader looks at no more than this
}  // namespace

int divide_dialnum_outcode(const char* number, char* prefix) {
  if (!number) return 0;
  int fd = q_io_fs_open(Q_OUTCODE_FILE, Q_IO_O_RDONLY, 0);
  if (fd < 0) return 0;
  char buf[kOutcodeRead + 1] = {};
  int n = q_io_fs_read_up_to(fd, buf, kOutcodeRead);
  q_io_fs_close(fd);
  if (n <= 0) return 0;
  size_t len = strnlen(buf, (size_t)n);
  if (len == 0) return 0;
  if (std::strncmp(number, buf, len) != 0) return 0;
  if (prefix) {
    std::memcpy(prefix, buf, len);
    prefix[len] = 0;
  }
  return (int)len;
}

int divide_dialnum(char* out, const char* number) {
  if (!out) return 1;
  // Emptied first, so a null number or one over 33 characters leaves an empty string.
  out[0] = 0;
  if (!number) return 1;
  size_t n = strnlen(number, Q_DIALNUM_MAX + 1);
  if (n > (size_t)Q_DIALNUM_MAX) return 1;
  char prefix[Q_OUTCODE_PREFIX_SIZE] = {};
  int k = divide_dialnum_outcode(number, prefix);
  // With out-code 9, "95551234" becomes "9-5551234", while "9555" is under five characters and
  // stays whole.
  if (k == 0 || n < 5) {
    std::memcpy(out, number, n + 1);
    return 1;
  }
  std::snprintf(out, Q_DIALNUM_OUT_SIZE, "%s-%s", prefix, number + k);
  return 1;
}

void q_app_cm_divide_dialnum(char* out, const char* digits) { divide_dialnum(out, digits); }
