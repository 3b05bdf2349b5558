// The call manager's time stamp of log lines: the current local time as
// "%02d%02d%02d-%02d%02d%02d" (year modulo 100, month, day, hour, minute,
// second), in one static text that every call rewrites.
#include <cstdio>

#include "cm/xol-cm-base/xol_cm.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

char* phone_get_time() {
  static char text[128];
  uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  std::snprintf(text, sizeof text, "%02d%02d%02d-%02d%02d%02d", (t.tm_year + 1900) % 100, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}
