// The request recorder (see cm_request_recorder.h).
#include "support/cm_request_recorder.h"

#include <mutex>

#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"

namespace {
std::mutex g_mx;
std::vector<std::vector<uint8_t>> g_records;
// The replaced handlers, at the same index as in _cm_req_func, which is the request id.
QCmReqHandler g_handlers[Q_KV_CM_REQ_COUNT];
bool g_installed = false;

int record(QCm* cm, const uint8_t* msg, int length) {
  {
    // The lock covers only the copy. It is free again before the handler runs, so the handler may
    // take long or lead to another record.
    std::lock_guard<std::mutex> lk(g_mx);
    g_records.emplace_back(msg, msg + length);
  }
  uint32_t id = 0;
  q_cm_decode_id(msg, (size_t)length, &id);
  // An id beyond the table, or an entry that was null before install(), has no handler to call;
  // the record is still kept and the result is 1.
  QCmReqHandler h = id < (uint32_t)Q_KV_CM_REQ_COUNT ? g_handlers[id] : nullptr;
  return h ? h(cm, msg, length) : 1;
}
}  // namespace

namespace cm_request_recorder {
void install() {
  clear();
  // A second pass would save record itself as the handler, and record would then call itself
  // without end.
  if (g_installed) return;
  for (int i = 0; i < Q_KV_CM_REQ_COUNT; ++i) {
    g_handlers[i] = _cm_req_func[i];
    _cm_req_func[i] = record;
  }
  g_installed = true;
}

void remove() {
  if (!g_installed) return;
  for (int i = 0; i < Q_KV_CM_REQ_COUNT; ++i) _cm_req_func[i] = g_handlers[i];
  // The records stay readable after this; the next install() or clear() drops them.
  g_installed = false;
}

std::vector<std::vector<uint8_t>> records() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_records;
}

void clear() {
  std::lock_guard<std::mutex> lk(g_mx);
  g_records.clear();
}

int count(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lk(g_mx);
  int n = 0;
  for (auto& r : g_records) n += r == bytes;
  return n;
}
}  // namespace cm_request_recorder
