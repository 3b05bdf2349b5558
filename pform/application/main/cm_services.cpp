// The door through which the call manager hands the platform its services.
#include "pform/application/main/cm_services.h"

#include "pform/application/main/service_door.h"

namespace {

int d_send(const uint8_t*, int) {
  platform_service_dropped("cm", "send_msg_to_cm_drn4870W");
  return -1;
}
char* d_time() {
  // The buffer is static because the caller gets a pointer to it, which must stay valid after the
  // return.
  static char text[] = "000000-000000";
  platform_service_dropped("cm", "phone_get_time");
  return text;
}
int d_stop() {
  platform_service_dropped("cm", "maStop");
  return 0;
}

// The initialiser is positional, so the entries must stand in the order in which
// platform_cm_services declares its fields.
const platform_cm_services kNotStarted = {d_send, d_time, d_stop};
platform_service_table<platform_cm_services> g_table(&kNotStarted);

}  // namespace

void platform_register_cm(const platform_cm_services* s) {
  using E = platform_cm_services;
  g_table.register_entries(s, &E::send_msg_to_cm, &E::phone_get_time, &E::ma_stop);
}

const platform_cm_services& platform_cm() { return g_table.get(); }
