// A telephone whose call manager runs (CmWorld), registered as extension
// 4021 with the registration password "pw4021", the applications' double,
// and a companion's socket on 127.0.0.3:6000 that builds and sends PC-link
// frames and reads the telephone's replies.
#pragma once
#include <cstring>
#include <memory>
#include <vector>

#include "cm/xol-cm-pclink/xol_cm_pclink.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/app_double.h"
#include "support/cm_world.h"

constexpr uint32_t kPcIp = 0x7F000003;     // 127.0.0.3
constexpr uint32_t kOtherPc = 0x7F000004;  // 127.0.0.4

class PcLinkWorld : public CmWorld {
 protected:
  void SetUp() override {
    CmWorld::SetUp();
    q_cm_mirel_reset();
    app = std::make_unique<AppDouble>();
    ASSERT_TRUE(app->ok());
    pc = std::make_unique<TestUdp>(kPcIp, 6000);
    ASSERT_TRUE(pc->ok());
    phone_start_first_send = 1;
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
    cm->is_req_data_end = 1;
    std::strcpy(cm->alias, "4021");
    std::memset(cm->phone_start + 34, 0, 8);
    std::memcpy(cm->phone_start + 34, "pw4021", 6);
  }
  void TearDown() override {
    q_cm_mirel_reset();
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CmWorld::TearDown();
  }
  // A frame: header with these session bytes, the ids, the data.
  static std::vector<uint8_t> frame(uint8_t main_id, uint8_t sub_id, std::vector<uint8_t> data = {},
                                    const uint8_t* session = nullptr) {
    std::vector<uint8_t> f = {0x7E, 0x80, 'P', 'Z', 0, 0, 0, 0, 0, 0, main_id, sub_id};
    if (session) std::memcpy(f.data() + 6, session, 4);
    f.insert(f.end(), data.begin(), data.end());
    f[4] = (uint8_t)(f.size() >> 8);
    f[5] = (uint8_t)f.size();
    return f;
  }
  // A frame of the current session.
  std::vector<uint8_t> sframe(uint8_t main_id, uint8_t sub_id, std::vector<uint8_t> data = {}) {
    return frame(main_id, sub_id, std::move(data), q_cm_mirel_session().session);
  }
  static std::vector<uint8_t> login_data(const char* number, const char* pass) {
    std::vector<uint8_t> d(24, 0);
    std::memcpy(d.data(), number, std::min<size_t>(8, std::strlen(number)));
    std::memcpy(d.data() + 16, pass, std::min<size_t>(8, std::strlen(pass)));
    return d;
  }
  // The frame from the companion's socket (or another address's), read by the CM task.
  void send(const std::vector<uint8_t>& f, uint32_t from = kPcIp) {
    uint32_t before = q_cm_recv_stats().datagrams;
    if (from == kPcIp) {
      pc->send_to(kPhoneIp, 6000, f);
    } else {
      TestUdp other(from, 6001);
      ASSERT_TRUE(other.ok());
      other.send_to(kPhoneIp, 6000, f);
    }
    wait_read(before);
    settle();
  }
  // The telephone's frames to the companion since the last call.
  std::vector<std::vector<uint8_t>> replies() {
    std::vector<std::vector<uint8_t>> v;
    for (auto& g : pc->drain()) v.push_back(g.bytes);
    return v;
  }
  // Logs the companion in; the reply.
  std::vector<uint8_t> login(const char* number = "4021", const char* pass = "pw4021") {
    send(frame(0, 0, login_data(number, pass)));
    auto r = replies();
    return r.size() == 1 ? r[0] : std::vector<uint8_t>{};
  }
  // The PC-link indications the applications received since the last call.
  std::vector<uint32_t> ui() {
    std::vector<uint32_t> v;
    for (auto& i : app->indications()) {
      uint32_t id = AppDouble::id_of(i);
      if (id >= Q_KV_CM_IND_MIREL_OPEN && id <= Q_KV_CM_IND_MIREL_BG_UPDATE) v.push_back(id);
    }
    return v;
  }
  // The PROGRAM_BUSY values the PBX received since the last call.
  std::vector<int> busy_sent() {
    std::vector<int> v;
    for (auto& g : pbx_->drain())
      if (g.bytes.size() == 14 && g.bytes[11] == 0x04) v.push_back(g.bytes[12]);
    return v;
  }
  static uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
  }
  std::unique_ptr<AppDouble> app;
  std::unique_ptr<TestUdp> pc;
};
