// The "conference" mailbox (see q_app_confer_ind.h).
#include "app_lib/xol-app-conference/q_app_confer_ind.h"

#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"

namespace {
// Receives the call manager's conference messages: a start or status report is unpacked into a
// group and passed to the matching window callback, while a group list replaces the PBX groups
// held here for the windows to read. Registration comes first, and a report that arrives while its
// callback is unset is dropped.
constexpr uint32_t kStrt = Q_SIMPLEMSG_CMD('s', 't', 'r', 't'), kStat = Q_SIMPLEMSG_CMD('s', 't', 'a', 't'),
                   kGrp = Q_SIMPLEMSG_CMD('g', 'r', 'p', 0);
QSimpleMsgId g_id = Q_SIMPLEMSG_NO_ID;
QAppConfWindow g_window{};
_QConfGroup g_pbx[Q_CONF_GROUP_MAX];

// A text of a field of `size` bytes, ended within it.
void field(char* to, const uint8_t* from, size_t size) {
  // At most size - 1 bytes are taken, which leaves room for the NUL even when the sender filled
  // the field.
  size_t n = strnlen(reinterpret_cast<const char*>(from), size - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}
}  // namespace

_QConfGroup q_app_confer_report_group(const uint8_t* r, int* flag) {
  _QConfGroup g;
  std::memset(&g, 0, sizeof g);
  if (flag) *flag = r[4];
  for (int i = 0; i < Q_CONF_MEMBER_MAX; ++i) {
    field(g.member[i].number, r + 5 + Q_CONF_NUMBER_SIZE * i, Q_CONF_NUMBER_SIZE);
    // The states follow the four numbers: 5 + 4 * 23 = 97.
    g.member[i].status = r[97 + i];
  }
  return g;
}

int32_t _q_app_conf_simple_cb(intptr_t, intptr_t, uint32_t command, void* payload, int32_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  if (command == kStrt || command == kStat) {
    if (!p || length < Q_CONF_REPORT_SIZE) {
      q_assert_text("payload");
      return -1;
    }
    int flag = 0;
    _QConfGroup g = q_app_confer_report_group(p, &flag);
    auto fn = command == kStrt ? g_window.call_start : g_window.change_status;
    // The group is a local, so the callback must copy what it wants to keep.
    if (fn) fn(flag, &g);
    return 0;
  }
  if (command == kGrp) {
    if (!p || length < Q_CONF_GROUP_LIST_SIZE) {
      q_assert_text("payload");
      return -1;
    }
    for (int k = 0; k < Q_CONF_GROUP_MAX; ++k) {
      // Slot 1 starts at 4 + 109 = 113. Here the numbers come first and the name follows at 113 +
      // 92 = 205, unlike the stored form, which begins with the name.
      const uint8_t* at = p + 4 + Q_CONF_PACKED_SIZE * k;
      _QConfGroup& g = g_pbx[k];
      std::memset(&g, 0, sizeof g);
      for (int i = 0; i < Q_CONF_MEMBER_MAX; ++i)
        field(g.member[i].number, at + Q_CONF_NUMBER_SIZE * i, Q_CONF_NUMBER_SIZE);
      field(g.name, at + Q_CONF_NUMBER_SIZE * Q_CONF_MEMBER_MAX, Q_CONF_NAME_SIZE);
    }
    return 0;
  }
  return 0;   // 'init', 'end\0', 'tran' and others: nothing
}

int q_app_confer_ind_init() {
  if (g_id != Q_SIMPLEMSG_NO_ID) return 0;
  g_id = q_simplemsg_register("conference", _q_app_conf_simple_cb, 0);
  if (g_id == Q_SIMPLEMSG_NO_ID) {
    q_assert_text("id != Q_ERROR");
    return -1;
  }
  return 0;
}

// Null clears both callbacks; otherwise a null member leaves the current one in place, so the two
// can be set by separate calls.
void q_app_confer_set_window(const QAppConfWindow* w) {
  if (!w) {
    g_window = QAppConfWindow{};
    return;
  }
  if (w->call_start) g_window.call_start = w->call_start;
  if (w->change_status) g_window.change_status = w->change_status;
}

// Points at the live array of five, which the next group list overwrites.
const _QConfGroup* q_app_confer_pbx_groups() { return g_pbx; }

void q_app_confer_ind_power_on_reset() {
  if (g_id != Q_SIMPLEMSG_NO_ID) q_simplemsg_unreigster(g_id, _q_app_conf_simple_cb, 0);
  g_id = Q_SIMPLEMSG_NO_ID;
  g_window = QAppConfWindow{};
  std::memset(g_pbx, 0, sizeof g_pbx);
}
