// The door through which the network set-up hands the platform its services.
#include "pform/application/main/net_services.h"

#include "bsp/keypad/kpad_drv.h"
#include "pform/application/main/service_door.h"
#include "target/boot.h"

std::atomic<uint32_t> pppoe_auth_fail{0};

namespace {

// The flag is RAM: a restart clears it, so that a refused password of the
// last start does not end the next start's wait at once.
const bool g_reset_hooked = (sim::add_reset_hook([] { pppoe_auth_fail = 0; }), true);

int d_ip(uint32_t*) {
  platform_service_dropped("network", "hwu_get_ip_address");
  return -1;
}
int d_mac(uint8_t*) {
  platform_service_dropped("network", "hwu_get_mac_address");
  return -1;
}
int d_send(const uint8_t*, int) {
  platform_service_dropped("network", "send_data");
  return -1;
}
uint32_t d_link(int) {
  platform_service_dropped("network", "eimLinkConfigShow");
  return 0;
}
void d_clean() { platform_service_dropped("network", "clean_conflict_flag"); }

const platform_net_services kNotStarted = {d_ip, d_mac, d_send, d_link, d_clean};
platform_service_table<platform_net_services> g_table(&kNotStarted);

}  // namespace

void platform_register_net(const platform_net_services* s) {
  using E = platform_net_services;
  g_table.register_entries(s,
    &E::hwu_get_ip_address, &E::hwu_get_mac_address, &E::send_data, &E::eimLinkConfigShow,
    &E::clean_conflict_flag);
  // the keypad driver's link watch reads the same word
  kpad_reports r{};
  r.link_status = s ? s->eimLinkConfigShow : nullptr;
  kpad_register_reports(&r);
}

const platform_net_services& platform_net() { return g_table.get(); }
