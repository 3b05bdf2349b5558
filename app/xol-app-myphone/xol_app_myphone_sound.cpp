// The ring type and the key-tone set (see xol_app_myphone_sound.h).
#include "app/xol-app-myphone/xol_app_myphone_sound.h"

#include <cstdio>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "bsp/flash/sys_env.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

void bell_type(int type) {
  _QApp* app = q_app_get_handle();
  if (app->phone_setup) {
    if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
    app->phone_setup->ring_color = (uint32_t)type;
    if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  }
  char text[8];
  std::snprintf(text, sizeof text, "%d", type & 0xFF);
  sys_setenv("BELL_INDEX", text);
  q_app_cm_req_phone_setup(app);
}
