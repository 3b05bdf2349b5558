// The call manager with the applications' double on its pipes, as the
// request and message tests drive it: registered in a protocol family, a
// request in and every datagram it sent to the PBX out.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/app_double.h"
#include "support/cm_world.h"

class RequestWorld : public CmWorld {
 public:
  using Bytes = std::vector<uint8_t>;

  void SetUp() override {
    CmWorld::SetUp();
    app = std::make_unique<AppDouble>();
    ASSERT_TRUE(app->ok());
  }
  void TearDown() override {
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CmWorld::TearDown();
  }
  // Registered and idle in `family`, with nothing waiting at the PBX, on
  // the console or for the applications.
  void registered(int family) {
    set_protocol_type(family);
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
    cm->v_port = 0x0101;
    cm->cm_ip = 0;
    pbx_->drain();
    console();
    app->indications();
  }
  // The request, then every datagram that reached the PBX: the settle
  // waits until the CM task has taken the request from its pipe and done
  // with it, and a datagram it sent on loopback is in the socket by then.
  std::vector<Bytes> ask(uint32_t id, const Bytes& payload) {
    app->request(id, payload);
    return settled();
  }
  // The same for a request record made by its encoder.
  std::vector<Bytes> ask(const Bytes& record) {
    app->send(record);
    return settled();
  }
  std::vector<Bytes> settled() {
    settle();
    std::vector<Bytes> out;
    for (auto& g : pbx_->drain()) out.push_back(g.bytes);
    return out;
  }
  // A message of the PBX's class 0x11, then the indications it gave.
  std::vector<Bytes> from(uint8_t sid, const Bytes& data) {
    from_pbx(iap_datagram(_header, 0x11, sid, data));
    return app->indications();
  }
  std::unique_ptr<AppDouble> app;
};
