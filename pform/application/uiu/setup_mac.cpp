// The MAC-address text of the System Information pages, from the network
// set-up's address (kept apart: only the pages that show it need the network).
#include <cstdio>

#include "pform/application/main/platform_services.h"
#include "pform/application/uiu/setup_edit.h"

const char* get_macaddrinfo() {
  static char text[160];
  uint8_t m[6] = {0, 0, 0, 0, 0, 0};
  hwu_get_mac_address(m);
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return text;
}
