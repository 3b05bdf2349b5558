// The alarm engine: the 133 slots in memory and in their store file, the
// search for the nearest pending slot, and the one select-loop timer that
// rings it through its class's callback.
//
// The fired table belongs to one day: whichever timer or re-arming first
// sees a new date clears it, so a ring whose timer lands after midnight, or
// a re-arming in the first second of a day, cannot carry yesterday's marks
// into today. Slots due in the same minute ring 7 s apart; a slot still
// pending from a minute that has passed while the ones before it rang
// keeps its turn rather than being lost for the day. A timer that expires
// after the wall clock was set re-arms for the new clock instead of marking
// its slot fired.
#include "app_lib/xol-app-ediary/q_app_alarm.h"

#include <cstdlib>
#include <cstring>

#include "app_lib/xol-app-ediary/q_app_lib_calc.h"
#include "app_lib/xol-app-ediary/q_app_lib_dday.h"
#include "app_lib/xol-app-ediary/q_app_lib_unit.h"
#include "app_lib/xol-app-pbook/q_app_store.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "common/common-qlib/core/q_sel.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "vx_io.h"
#include "target/boot.h"

tagQDlist* gList_ediary_alarm = nullptr;

namespace {

struct CbEntry {
  ZnAlarmCallback callback;
  int size;
};

struct ArmState {
  tagQTimer* timer = nullptr;
  int slot = -1;
  int alarm_class = -1;
  tagALARMINFO copy{};
  int32_t delay_ms = 0;
  int64_t offset = 0;  // wall clock minus time stamp when armed, seconds
  bool look_again = false;  // armed short of its slot, to see a change of the wall clock
};

bool g_open = false;
uint8_t* m_alarmMemoryPool = nullptr;
tagALARMINFO* g_slot[ZN_ALARM_MAX_NUM] = {};
CbEntry gsAlarmEventCbFns[ZN_ALARM_CLASSES] = {};
ArmState gAlarmCbFnMgr;
int32_t gAlEventTable[ZN_ALARM_MAX_NUM] = {};
int64_t g_table_day = INT64_MIN;  // the day the fired table belongs to
int g_chain_t = -1;               // minute of the day of the last ring today, -1 none
int g_saves = 0;

constexpr int kSameMinuteDelayMs = 7000;
// The longest the timer waits: a wall clock set without the date change
// reported is seen within this time, not only when the slot's timer expires.
constexpr int32_t kLookAgainMs = 60000;
constexpr int kRingTolerance = 2;  // minutes

// Days from 1 January 1970 of a local broken-down date.
int64_t day_number(const QTm& t) {
  int64_t y = t.tm_year + 1900;
  int m = t.tm_mon + 1;
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t.tm_mday - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

QTm local_now(uint32_t* wall = nullptr) {
  uint32_t now = q_os_time();
  if (wall) *wall = now;
  QTm t{};
  q_os_localtime(&now, &t);
  return t;
}

int64_t wall_offset() {
  QTimespec stamp{};
  q_os_timestamp_get(&stamp);
  return int64_t(q_os_time()) - int64_t(stamp.tv_sec);
}

void clear_fired() {
  std::memset(gAlEventTable, 0, sizeof gAlEventTable);
  g_chain_t = -1;
}

// A new date clears the fired table of the day before.
void follow_date(const QTm& now) {
  int64_t day = day_number(now);
  if (day != g_table_day) {
    clear_fired();
    g_table_day = day;
  }
}

bool in_range(int slot) { return slot >= ZN_APP_ALARM_OFFSET && slot < ZN_ALARM_MAX_NUM; }

bool slot_free(int slot) { return g_slot[slot] && g_slot[slot]->label[0] == 0; }

int save() {
  uint8_t* body = m_alarmMemoryPool;
  for (int i = 0; i < ZN_ALARM_MAX_NUM; ++i) znAlarmEncode(*g_slot[i], body + i * ZN_ALARM_RECORD_SIZE);
  ++g_saves;
  return q_app_store_save(ZN_ALARM_FILE, ZN_ALARM_MAGIC, body, ZN_ALARM_BODY_SIZE);
}

void build_list() {
  for (int i = 0; i < ZN_ALARM_MAX_NUM; ++i) {
    g_slot[i] = static_cast<tagALARMINFO*>(std::calloc(1, sizeof(tagALARMINFO)));
    gList_ediary_alarm = q_dlist_append(gList_ediary_alarm, g_slot[i]);
  }
}

void createDefaultAlarmList() {
  for (int i = 0; i < ZN_ALARM_MAX_NUM; ++i) {
    *g_slot[i] = tagALARMINFO{};
    g_slot[i]->index = uint32_t(i);
  }
  clear_fired();
  if (save() != 0) vx::printf("[Ediary] init save ediary-alram.dat \n");
}

int znAlarmDaycmp(const tagALARMTIME& a, const QTm& today) {
  int ty = today.tm_year + 1900, tm = today.tm_mon + 1, td = today.tm_mday;
  if (a.year != ty) return a.year < ty ? -1 : 1;
  if (a.month != tm) return a.month < tm ? -1 : 1;
  if (a.day != td) return a.day < td ? -1 : 1;
  return 0;
}

}  // namespace

void znAlarmEncode(const tagALARMINFO& r, uint8_t* out) {
  q_put_be32(out + 0, r.index);
  std::memcpy(out + 4, r.label, ZN_ALARM_LABEL_SIZE);
  q_put_be32(out + 28, uint32_t(r.time.year));
  q_put_be32(out + 32, uint32_t(r.time.month));
  q_put_be32(out + 36, uint32_t(r.time.day));
  q_put_be32(out + 40, uint32_t(r.time.hour));
  q_put_be32(out + 44, uint32_t(r.time.minute));
  q_put_be32(out + 48, uint32_t(r.date_mode));
  q_put_be32(out + 52, uint32_t(r.ring));
  q_put_be32(out + 56, uint32_t(r.repeat));
}

tagALARMINFO znAlarmDecode(const uint8_t* in) {
  tagALARMINFO r{};
  r.index = q_be32(in + 0);
  std::memcpy(r.label, in + 4, ZN_ALARM_LABEL_SIZE);
  r.label[ZN_ALARM_LABEL_SIZE - 1] = 0;  // a label from the file always ends
  r.time.year = int32_t(q_be32(in + 28));
  r.time.month = int32_t(q_be32(in + 32));
  r.time.day = int32_t(q_be32(in + 36));
  r.time.hour = int32_t(q_be32(in + 40));
  r.time.minute = int32_t(q_be32(in + 44));
  r.date_mode = int32_t(q_be32(in + 48));
  r.ring = int32_t(q_be32(in + 52));
  r.repeat = int32_t(q_be32(in + 56));
  return r;
}

int q_app_alarm_fs_open() {
  if (g_open) return 0;
  g_open = true;
  m_alarmMemoryPool = static_cast<uint8_t*>(std::calloc(1, ZN_ALARM_BODY_SIZE));
  build_list();
  gAlarmCbFnMgr = ArmState{};
  int got = 0;
  // no file yet (the first start): the default list, without a failed check;
  // a wrong header is set aside without a console line
  int r = -1;
  if (q_app_store_recover(ZN_ALARM_FILE, ZN_ALARM_MAGIC, ZN_ALARM_BODY_SIZE))
    r = q_app_store_load(ZN_ALARM_FILE, ZN_ALARM_MAGIC, m_alarmMemoryPool, ZN_ALARM_BODY_SIZE, nullptr, &got);
  if (r != 0) {
    createDefaultAlarmList();
    return 0;
  }
  // every record is taken as it stands; a short file leaves the rest free
  for (int i = 0; i < ZN_ALARM_MAX_NUM; ++i)
    *g_slot[i] = znAlarmDecode(m_alarmMemoryPool + i * ZN_ALARM_RECORD_SIZE);
  return 0;
}

int q_app_lib_init() {
  q_app_alarm_fs_open();
  q_app_alarm_init();
  q_app_lib_Cal_init();
  q_app_lib_dday_init();
  q_app_lib_unit_init();
  q_app_lib_wtime_init();
  return 0;
}

int q_app_lib_wtime_init() { return 0; }

int q_app_alarm_init() {
  clear_fired();
  g_table_day = day_number(local_now());
  znAlarmRefresh();
  return 0;
}

int znAlarmGetNear(int* minutes) {
  QTm now_tm = local_now();
  follow_date(now_tm);
  const int now = now_tm.tm_hour * 60 + now_tm.tm_min;
  int best = -1, best_t = 0;
  for (int i = 0; i < ZN_ALARM_MAX_NUM; ++i) {
    const tagALARMINFO* r = g_slot[i];
    if (!r || r->label[0] == 0) continue;
    if (r->date_mode == -1 || gAlEventTable[i] == -1) continue;
    if (r->date_mode != 0 && znAlarmDaycmp(r->time, now_tm) != 0) continue;
    const int t = r->time.hour * 60 + r->time.minute;
    // a slot passed while the ones before it rang keeps its turn
    bool waiting = gAlEventTable[i] == 1 && g_chain_t >= 0 && t >= g_chain_t;
    if (t < now && !waiting) continue;
    gAlEventTable[i] = 1;
    if (best < 0 || t <= best_t) {
      best = i;
      best_t = t;
    }
  }
  if (minutes) *minutes = best < 0 ? -1 : (best_t > now ? best_t - now : 0);
  return best;
}

tagQTimer* znAlarmRefresh() {
  if (!g_open) return nullptr;
  QTm now = local_now();
  int minutes = -1;
  int slot = znAlarmGetNear(&minutes);
  gAlarmCbFnMgr.slot = slot;
  int32_t delay;
  if (slot >= 0) {
    delay = minutes == 0 ? kSameMinuteDelayMs : (minutes * 60 - now.tm_sec) * 1000;
    gAlarmCbFnMgr.copy = *g_slot[slot];
    gAlarmCbFnMgr.alarm_class = znAlarmIsValidIdx(slot);
  } else {
    int m = 1440 - (now.tm_hour * 60 + now.tm_min);
    delay = (m * 60 - now.tm_sec) * 1000;
    gAlarmCbFnMgr.alarm_class = -1;
  }
  gAlarmCbFnMgr.look_again = delay > kLookAgainMs;
  if (gAlarmCbFnMgr.look_again) delay = kLookAgainMs;
  if (gAlarmCbFnMgr.timer) q_sel_timer_clear(gAlarmCbFnMgr.timer);
  gAlarmCbFnMgr.delay_ms = delay;
  gAlarmCbFnMgr.offset = wall_offset();
  gAlarmCbFnMgr.timer = q_sel_timer_set(znAlarmEventCB, nullptr, delay);
  return gAlarmCbFnMgr.timer;
}

int znAlarmEventCB(void*, tagQTimer*) {
  if (!gAlarmCbFnMgr.timer) {
    q_assert_text("gAlarmCbFnMgr.timer");
    return 0;
  }
  q_sel_timer_clear(gAlarmCbFnMgr.timer);
  gAlarmCbFnMgr.timer = nullptr;
  const int slot = gAlarmCbFnMgr.slot;
  gAlarmCbFnMgr.slot = -1;
  // the wall clock was set while the timer ran: arm for the new clock
  if (std::llabs(wall_offset() - gAlarmCbFnMgr.offset) > 1) {
    g_chain_t = -1;  // what the new clock passed over is not rung late
    znAlarmRefresh();
    return 0;
  }
  if (gAlarmCbFnMgr.look_again) {
    znAlarmRefresh();
    return 0;
  }
  if (slot < 0) {
    clear_fired();  // midnight: a new day begins
    znAlarmRefresh();
    return 0;
  }
  gAlEventTable[slot] = -1;  // fired for the day it was armed on
  QTm now = local_now();
  const tagALARMINFO& c = gAlarmCbFnMgr.copy;
  vx::printf("cur : %d %d %d %d %d\n", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
             now.tm_min);
  vx::printf("at  : %d %d %d %d %d\n", c.time.year, c.time.month, c.time.day, c.time.hour,
             c.time.minute);
  // how late the ring is, in minutes, across midnight as well
  int late = (now.tm_hour * 60 + now.tm_min) - (c.time.hour * 60 + c.time.minute);
  if (late < -720) late += 1440;
  const int cls = gAlarmCbFnMgr.alarm_class;
  bool on_time = late >= -kRingTolerance && late <= kRingTolerance;
  if (on_time) g_chain_t = c.time.hour * 60 + c.time.minute;
  follow_date(now);
  if (on_time && cls >= 0 && gsAlarmEventCbFns[cls].callback) {
    vx::printf("____ Start alarmEventCB()\n");
    gsAlarmEventCbFns[cls].callback(&gAlarmCbFnMgr.copy);
  }
  znAlarmRefresh();
  return 0;
}

int znAlarmResCB(int alarm_class, ZnAlarmCallback callback, int record_size) {
  if (alarm_class < 0 || alarm_class >= ZN_ALARM_CLASSES || !callback ||
      gsAlarmEventCbFns[alarm_class].callback) {
    q_assert_text("nClass < ZN_ALARM_CLASSES && callback && not registered");
    return -1;
  }
  gsAlarmEventCbFns[alarm_class] = CbEntry{callback, record_size};
  return 1;
}

int znAlarmIsValidIdx(int slot) {
  if (!in_range(slot)) q_assert_text("(nIndex >= ZN_APP_ALARM_OFFSET) && (nIndex < ZN_ALARM_MAX_NUM)");
  if (slot < ZN_ALARM_DDAY_FIRST) return ZN_ALARM_CLASS_ALARM;
  if (slot < ZN_ALARM_SCHEDULE_FIRST) return ZN_ALARM_CLASS_DDAY;
  if (slot < ZN_ALARM_MORNING_SLOT) return ZN_ALARM_CLASS_SCHEDULE;
  return ZN_ALARM_CLASS_MORNING;
}

int znAlarmIsEmptyIndex(int slot) {
  if (!in_range(slot)) return 0;
  if (!gList_ediary_alarm) {
    vx::printf("gList_ediary_alarm NULL\n\n");
    return 0;
  }
  if (!g_slot[slot]) {
    vx::printf("alarmRecord NULL\n\n");
    return 0;
  }
  return slot_free(slot) ? 1 : 0;
}

int znAlarmGetEmptyIndex(int alarm_class) {
  int first = 0, end = ZN_ALARM_DDAY_FIRST;
  if (alarm_class == ZN_ALARM_CLASS_DDAY) first = ZN_ALARM_DDAY_FIRST, end = ZN_ALARM_SCHEDULE_FIRST;
  if (alarm_class == ZN_ALARM_CLASS_SCHEDULE) first = ZN_ALARM_SCHEDULE_FIRST, end = ZN_ALARM_MORNING_SLOT;
  if (alarm_class == ZN_ALARM_CLASS_MORNING) first = ZN_ALARM_MORNING_SLOT, end = ZN_ALARM_MAX_NUM;
  for (int i = first; i < end; ++i)
    if (znAlarmIsEmptyIndex(i) == 1) return i;
  return -1;
}

int znAlarmGetHowMany(int first, int count) {
  if (!in_range(first)) q_assert_text("(st >= ZN_APP_ALARM_OFFSET) && (st < ZN_ALARM_MAX_NUM)");
  int used = 0;
  for (int i = first; i < first + count; ++i)
    if (!in_range(i) || znAlarmIsEmptyIndex(i) != 1) ++used;
  return used;
}

int znAlarmGetEnt_conf(int slot, tagALARMINFO* out) {
  if (!out || !in_range(slot) || !g_slot[slot] || slot_free(slot)) return -1;
  *out = *g_slot[slot];
  return 0;
}

int znAlarmGet_Entry(int slot, int alarm_class, tagALARMINFO* out) {
  if (!in_range(slot) || znAlarmIsValidIdx(slot) != alarm_class) return -1;
  return znAlarmGetEnt_conf(slot, out);
}

int znAlarmRegister(tagALARMINFO* record) {
  if (!record || !g_open) {
    q_assert_text("pAlarmInfo");
    return -1;
  }
  const int slot = int(record->index);
  if (!in_range(slot) || !slot_free(slot)) {
    q_assert_text("znAlarmIsEmptyIndex(pAlarmInfo->index) == 1");
    return -1;
  }
  *g_slot[slot] = *record;
  g_slot[slot]->label[ZN_ALARM_LABEL_SIZE - 1] = 0;
  if (save() != 0) vx::printf("[Ediary] save ediary-alarm.dat \n");
  znAlarmRefresh();
  return 1;
}

int znAlarm_Delete(int slot, int alarm_class) {
  if (!g_open || !in_range(slot) || znAlarmIsValidIdx(slot) != alarm_class) {
    q_assert_text("znAlarmIsValidIdx(nIndex) == nClass");
    return -1;
  }
  *g_slot[slot] = tagALARMINFO{};
  if (save() != 0) vx::printf("[Ediary] save ediary-alarm.dat \n");
  gAlEventTable[slot] = 0;
  if (gAlarmCbFnMgr.slot == slot) znAlarmRefresh();
  return 1;
}

int znAlarm_Block_Delete(int first, int end, int alarm_class) {
  if (!g_open || !in_range(first) || end > ZN_ALARM_MAX_NUM || end < first) {
    q_assert_text("block inside the store");
    return -1;
  }
  for (int i = first; i < end; ++i) {
    if (znAlarmIsValidIdx(i) != alarm_class) {
      q_assert_text("znAlarmIsValidIdx(i) == nClass");
      return -1;
    }
  }
  for (int i = first; i < end; ++i) *g_slot[i] = tagALARMINFO{};
  if (save() != 0) vx::printf("[Ediary] save ediary-alarm.dat \n");
  bool rearm = false;
  for (int i = first; i < end; ++i) {
    gAlEventTable[i] = 0;
    if (gAlarmCbFnMgr.slot == i) rearm = true;
  }
  if (rearm) znAlarmRefresh();
  return 1;
}

int znAlarmArmedSlot() { return gAlarmCbFnMgr.slot; }
int32_t znAlarmArmedDelayMs() { return gAlarmCbFnMgr.delay_ms; }
int znAlarmFiredFlag(int slot) { return in_range(slot) ? gAlEventTable[slot] : 0; }
int znAlarmSaveCount() { return g_saves; }

void znAlarmReset() {
  if (gAlarmCbFnMgr.timer) q_sel_timer_clear(gAlarmCbFnMgr.timer);
  gAlarmCbFnMgr = ArmState{};
  for (int i = 0; i < ZN_ALARM_MAX_NUM; ++i) {
    std::free(g_slot[i]);
    g_slot[i] = nullptr;
  }
  q_dlist_free_all(gList_ediary_alarm);
  gList_ediary_alarm = nullptr;
  std::free(m_alarmMemoryPool);
  m_alarmMemoryPool = nullptr;
  std::memset(gsAlarmEventCbFns, 0, sizeof gsAlarmEventCbFns);
  clear_fired();
  g_table_day = INT64_MIN;
  g_open = false;
  g_saves = 0;
}

namespace {
// a power cut forgets the slots and the timer (its select loop went with
// the task): the next start loads the store and arms afresh
const bool g_reset_hook = (sim::add_reset_hook([] {
                             gAlarmCbFnMgr.timer = nullptr;
                             znAlarmReset();
                           }),
                           true);
}  // namespace
