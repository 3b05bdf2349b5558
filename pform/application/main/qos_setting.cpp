// The PBX manager's QoS setting of the voice stream.
#include "pform/application/main/qos_setting.h"

#include <cstdio>

#include "bsp/flash/sys_env.h"
#include "pform/application/main/main_mcb.h"
#include "vx_io.h"

void q_cm_msg_qos_set(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  sys_setenv("TOS_VALUE", text);
  main_mcb.network.tos_value = (uint8_t)value;
  vx::printf("q_cm_msg_qos_set: TOS_VALUE = %s, tos = %d\n", text, (int)main_mcb.network.tos_value);
}
