// The door through which the GUI toolkit hands the platform its LCD flush.
#include "pform/application/main/gui_services.h"

#include "pform/application/main/service_door.h"

namespace {
int d_flush() {
  platform_service_dropped("gui", "flush_lcd");
  return 0;
}
const platform_gui_services kNotStarted = {d_flush};
platform_service_table<platform_gui_services> g_table(&kNotStarted);
}  // namespace

void platform_register_gui(const platform_gui_services* s) {
  platform_gui_services t = kNotStarted;
  if (s && s->flush_lcd) t.flush_lcd = s->flush_lcd;
  g_table.install(t);
}

const platform_gui_services& platform_gui() { return g_table.get(); }
