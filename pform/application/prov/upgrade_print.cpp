// Console and trace output of the upgrade modules (see upgrade_print.h).
#include "pform/application/prov/upgrade_print.h"

#include <cstdarg>
#include <cstdio>

#include "mxp.h"

// Both functions format into a 512-byte stack buffer, so text beyond 511 characters is cut.
// upg_trace looks its key up on every call; its console fallback adds the newline itself.
void upg_print(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  XdbgPutS(buf);
}

void upg_trace(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  int key = XspyFind("UPGR");
  if (key >= 0) {
    Xspy_p(key, XSPY_MAJOR, buf);
  } else {
    XdbgPutS(buf);
    XdbgPutS("\n");
  }
}
