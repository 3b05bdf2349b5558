// The D-day engine's records in the alarm store: adding, changing and
// deleting D-days (class 1, slots 2 to 11) and their count against now.
#include <cstring>

#include "app_lib/xol-app-ediary/q_app_lib_dday.h"
#include "common/common-debug/q_assert.h"

namespace {

bool dday_slot(int slot) { return slot >= ZN_ALARM_DDAY_FIRST && slot < ZN_ALARM_SCHEDULE_FIRST; }

// -1 empty name, -4 a name over 16 bytes, -2 a bad date, else 0.
int check(const tagALARMINFO& r) {
  // An empty label marks a free slot in the store, so a nameless record would be lost there.
  if (r.label[0] == 0) return -1;
  // The bounded length copes with a label that has no NUL in its 24 bytes.
  if (strnlen(r.label, sizeof r.label) > size_t(Q_DDAY_LABEL_MAX)) return -4;
  if (q_app_lib_dday_valid(r.time) != 0) return -2;
  return 0;
}

}  // namespace

int q_app_lib_dday_add(tagALARMINFO record) {
  int slot = znAlarmGetEmptyIndex(ZN_ALARM_CLASS_DDAY);
  // A full block is reported first, even when the record is bad too.
  if (slot < 0) return -3;
  int r = check(record);
  if (r != 0) return r;
  // znAlarmRegister writes to the slot named in the record, so the caller's index is replaced.
  record.index = uint32_t(slot);
  if (znAlarmRegister(&record) != 1) {
    q_assert_text("nResult != Q_ERROR");
    return -4;
  }
  return slot;
}

int q_app_lib_dday_retouch(tagALARMINFO record) {
  if (!dday_slot(int(record.index))) return -4;
  int r = check(record);
  if (r != 0) return r;
  // Registering needs a free slot, hence the delete first; the check above has already passed, so
  // a bad record leaves the old one in place.
  if (znAlarm_Delete(int(record.index), ZN_ALARM_CLASS_DDAY) != 1 || znAlarmRegister(&record) != 1) {
    q_assert_text("nResult != Q_ERROR");
    return -4;
  }
  return 0;
}

int q_app_lib_dday_one_del(int slot) {
  if (!dday_slot(slot) || znAlarm_Delete(slot, ZN_ALARM_CLASS_DDAY) != 1) {
    q_assert_text("nResult != Q_ERROR");
    return -4;
  }
  return 0;
}

int q_app_lib_dday_all_del() {
  // Deleting a free slot also returns 1, so gaps don't stop the loop; each pass saves the store.
  for (int slot = ZN_ALARM_DDAY_FIRST; slot < ZN_ALARM_SCHEDULE_FIRST; ++slot) {
    if (znAlarm_Delete(slot, ZN_ALARM_CLASS_DDAY) != 1) {
      q_assert_text("nResult != Q_ERROR");
      return -4;
    }
  }
  return 0;
}

int q_app_lib_dday_confirm(int slot, tagALARMINFO* out, tagDDAYRESULT* result) {
  if (!dday_slot(slot) || !out || !result) return -4;
  // A free slot ends here with -4, both outputs untouched.
  if (znAlarmGet_Entry(slot, ZN_ALARM_CLASS_DDAY, out) != 0) return -4;
  uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  q_app_lib_dday_count(t, out->time, result);
  return 0;
}
