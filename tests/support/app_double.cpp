#include "support/app_double.h"

#include <sys/socket.h>

#include "common/common-if/q_if.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

AppDouble::AppDouble() {
  if (tagQIf* app = q_if_find("APPCM")) {
    req_fd_ = (int)app->h2l_target;
    ind_fd_ = (int)app->l2h_target;
  }
  if (tagQIf* kbd = q_if_find("KBDCM")) key_fd_ = (int)kbd->h2l_target;
}

void AppDouble::request(uint32_t id, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> m(4 + payload.size());
  std::memcpy(m.data(), &id, 4);
  if (!payload.empty()) std::memcpy(m.data() + 4, payload.data(), payload.size());
  q_vxworks_pipe_send(req_fd_, m.data(), (int)m.size());
}

std::vector<std::vector<uint8_t>> AppDouble::indications() {
  std::vector<std::vector<uint8_t>> out;
  for (;;) {
    uint8_t buf[552];
    ssize_t n = ::recv(ind_fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    uint8_t key[12];
    while (::recv(key_fd_, key, sizeof key, MSG_DONTWAIT) > 0) ++dropped_keys_;
    out.emplace_back(buf, buf + n);
  }
  return out;
}
