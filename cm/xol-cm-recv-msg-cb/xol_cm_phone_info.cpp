// The refresh of the PHONE_START body from the telephone's own address, the
// current server, its MAC address and the running firmware's version. The
// fields of the registration itself (version bytes, user id and password of
// the server in use) are written by the PHONE_START sender.
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_info.h"

#include <cstdio>
#include <cstring>

#include "cm/xol-cm-base/xol_cm_conv.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/net/netutl.h"
#include "vx_net.h"

namespace {
constexpr uint16_t kServerPort = 6000;
constexpr uint16_t kRtpPort = 9000;
constexpr uint8_t kFamilyByteIap = 0x40;
constexpr uint8_t kFamilyByteKp = 0x4F;

uint8_t* body(QCm* cm, int body_byte) { return cm->phone_start + q_cm_phone_start_at(body_byte); }
}  // namespace

void q_cm_get_phone_info(QCm* cm) {
  uint32_t ip_network = 0;
  if (hwu_get_ip_address(&ip_network) == 0) cm->phone_ip = ntohl(ip_network);
  const char* server = app_get_system_ip();
  cm->server_ip = server && *server ? ntohl(vx::inet_addr(server)) : 0;
  cm->server_port = kServerPort;
  cm->rtp_port = kRtpPort;
  cm->phone_ver = app_get_phone_ver();

  q_cm_ip_to_array(body(cm, 4), cm->server_ip);
  q_cm_ip_to_array(body(cm, 8), cm->phone_ip);
  std::memcpy(body(cm, 12), cm->mac, 6);
  std::memset(body(cm, 20), 0, 24);  // bytes 20-43
  bool iap = get_protocol_type() == Q_CM_PROTOCOL_IAP;
  *body(cm, 44) = iap ? kFamilyByteIap : kFamilyByteKp;
  *body(cm, 45) = 2;
  cm->phone_dsp = 2;
  std::memset(body(cm, 46), 0, 4);  // bytes 46-49
  *body(cm, 62) = 0x70;
  *body(cm, 63) = 0x17;
  char id[17] = {0};
  if (iap && app_get_pnp_enable()) {
    for (int i = 0; i < 6; ++i) std::snprintf(id + 2 * i, 3, "%02X", cm->mac[i]);
  } else {
    const char* pid = app_get_phone_id();
    std::strncpy(id, pid ? pid : "", 16);
  }
  std::memcpy(body(cm, 66), id, 16);  // bytes 66-81
}
