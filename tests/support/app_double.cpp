/*
 * Takes the applications' place on the call manager's interface: requests leave as records on one
 * pipe, and indications come back on another without blocking. The descriptors are looked up once,
 * at construction, so the interfaces must be registered before an AppDouble is built. A name not
 * found leaves its descriptors at -1, which ok() reports.
 */
#include "support/app_double.h"

#include <gtest/gtest.h>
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

void AppDouble::request(uint32_t id, const Bytes& payload) {
  Bytes m = {(uint8_t)(id >> 24), (uint8_t)(id >> 16), (uint8_t)(id >> 8), (uint8_t)id};
  m.insert(m.end(), payload.begin(), payload.end());
  q_vxworks_pipe_send(req_fd_, m.data(), (int)m.size());
}

void AppDouble::send(const Bytes& record) {
  EXPECT_FALSE(record.empty()) << "the encoder refused the request";
  if (!record.empty()) q_vxworks_pipe_send(req_fd_, record.data(), (int)record.size());
}

std::vector<AppDouble::Bytes> AppDouble::indications() {
  std::vector<Bytes> out;
  for (;;) {
    uint8_t buf[Q_CM_IF_MSG_MAX];
    ssize_t n = ::recv(ind_fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    // Keys are emptied only once an indication has arrived; with none waiting they stay in their
    // pipe, so a test that wants them reads them first.
    uint8_t key[Q_CM_IF_KEY_EVENT_SIZE];
    while (::recv(key_fd_, key, sizeof key, MSG_DONTWAIT) > 0) ++dropped_keys_;
    out.emplace_back(buf, buf + n);
  }
  return out;
}

uint32_t AppDouble::value(const Bytes& in) {
  uint32_t id = id_of(in);
  if (q_cm_ind_kind(id) == QCmIfKind::byte) return ind(in, q_cm_decode_ind_byte).value;
  return ind(in, q_cm_decode_ind_word).value;
}

void AppDouble::refused(const Bytes& in) {
  ADD_FAILURE() << "indication " << id_of(in) << " (" << in.size() << " bytes) refused by its decoder";
}
