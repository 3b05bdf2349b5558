// A stand-in for the graphical applications on the call manager's
// application interface: it finds "APPCM" and "KBDCM" as the applications
// do, writes requests on the request pipe and reads the indications, first
// dropping the key events still waiting (as the applications' reader does).
// Records are written and read only through the interface's codecs
// (cm/xol-cm-base/xol_cm_if_msg.h).
#pragma once
#include <cstdint>
#include <vector>

#include "cm/xol-cm-base/xol_cm_if_msg.h"

class AppDouble {
 public:
  using Bytes = std::vector<uint8_t>;
  AppDouble();
  bool ok() const { return req_fd_ > 0 && ind_fd_ > 0 && key_fd_ > 0; }
  // A request written byte by byte: the id (big-endian, as every field of
  // the interface), then the payload as it stands; for requests without
  // payload and for malformed ones.
  void request(uint32_t id, const Bytes& payload = {});
  // A whole request record, as an encoder wrote it (see req()).
  void send(const Bytes& record);
  // The indications waiting, oldest first (without waiting for more).
  std::vector<Bytes> indications();
  // Key events dropped so far because an indication came after them.
  int dropped_keys() const { return dropped_keys_; }

  // One record through its encoder: AppDouble::req(QCmReqVolSet{1, 5, 0}, q_cm_encode_req_vol_set).
  template <class R>
  static Bytes req(const R& r, size_t (*encode)(const R&, uint8_t*, size_t)) {
    Bytes b(Q_CM_IF_MSG_MAX);
    b.resize(encode(r, b.data(), b.size()));
    return b;
  }
  static uint32_t id_of(const Bytes& ind) {
    uint32_t id = 0xFFFFFFFFu;
    q_cm_decode_id(ind.data(), ind.size(), &id);
    return id;
  }
  // The record through its decoder; a record its decoder refuses fails the
  // test and gives a default record.
  template <class R>
  static R ind(const Bytes& in, bool (*decode)(const uint8_t*, size_t, R*)) {
    R r{};
    if (!decode(in.data(), in.size(), &r)) refused(in);
    return r;
  }
  // The value of a one-word or one-byte indication.
  static uint32_t value(const Bytes& in);

 private:
  static void refused(const Bytes& in);
  int req_fd_ = -1, ind_fd_ = -1, key_fd_ = -1;
  int dropped_keys_ = 0;
};
