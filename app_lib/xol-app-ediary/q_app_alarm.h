// The e-diary's alarm engine: one store of 133 fixed slots (two alarms, ten
// D-days, 120 schedules and the morning call, each kind in its own block)
// kept in "/configs/kv-alarm.dat", and one select-loop timer armed for the
// nearest pending slot, whose expiry calls the callback registered for the
// slot's class. What a slot means on the screen belongs to its owner's
// windows; the engine only keeps, finds and rings the records.
#pragma once
#include <cstdint>

#include "common/common-qlib/datatypes/q_list.h"

struct tagQTimer;

// When a slot rings (five signed 32-bit fields, 20 bytes in the file).
struct tagALARMTIME {
  int32_t year;    // full year
  int32_t month;   // 1..12
  int32_t day;     // 1..31
  int32_t hour;    // 0..23
  int32_t minute;  // 0..59
};

// One slot record, 60 bytes in the file (big-endian, fields back to back).
struct tagALARMINFO {
  uint32_t index;      // the slot the record belongs to
  char label[24];      // NUL-terminated; empty marks a free slot
  tagALARMTIME time;
  int32_t date_mode;   // 0 every day, -1 switched off, else on the stored date only
  int32_t ring;        // the owner's ring choice, opaque here
  int32_t repeat;      // the owner's repeat or lead-time choice, opaque here
};

constexpr int ZN_APP_ALARM_OFFSET = 0;
constexpr int ZN_ALARM_MAX_NUM = 133;
constexpr int ZN_ALARM_RECORD_SIZE = 60;
constexpr int ZN_ALARM_LABEL_SIZE = 24;
constexpr int ZN_ALARM_CLASSES = 5;  // class 4 can be registered, no slot has it

// Classes and their blocks of slots.
enum ZnAlarmClass : int {
  ZN_ALARM_CLASS_ALARM = 0,     // slots 0-1
  ZN_ALARM_CLASS_DDAY = 1,      // slots 2-11
  ZN_ALARM_CLASS_SCHEDULE = 2,  // slots 12-131
  ZN_ALARM_CLASS_MORNING = 3,   // slot 132
};
constexpr int ZN_ALARM_DDAY_FIRST = 2;
constexpr int ZN_ALARM_SCHEDULE_FIRST = 12;
constexpr int ZN_ALARM_MORNING_SLOT = 132;

// The store's file and the size of its body (133 records).
constexpr const char* ZN_ALARM_FILE = "/configs/kv-alarm.dat";
constexpr const char* ZN_ALARM_MAGIC = "EAv";
constexpr int ZN_ALARM_BODY_SIZE = ZN_ALARM_MAX_NUM * ZN_ALARM_RECORD_SIZE;

// The one encoder and decoder of a slot record (60 bytes, big-endian).
void znAlarmEncode(const tagALARMINFO& record, uint8_t* out);
tagALARMINFO znAlarmDecode(const uint8_t* in);

typedef void (*ZnAlarmCallback)(tagALARMINFO*);

// ---- start-up and arming ----
// Once per run: loads the store, or creates and saves the default one of
// free slots. 0.
int q_app_alarm_fs_open();
// The start of the e-diary engines when the GUI is built: the alarm store,
// the alarm timer and the start functions of the other engines.
int q_app_lib_init();
// The world-time engine's start function: nothing to do.
int q_app_lib_wtime_init();
// Clears the fired table and re-arms; also called at every change of date
// or of the wall clock.
int q_app_alarm_init();
// Arms the one timer for the nearest pending slot, or for the next
// midnight, waiting a minute at the most (then it looks again, so that a
// wall clock set meanwhile is seen); the timer, or null when it could not
// be set.
tagQTimer* znAlarmRefresh();
// Registers the callback of a class (record size 60), once per run: 1, or
// -1 (reported) for a class of 5 or more, a null callback or a second time.
int znAlarmResCB(int alarm_class, ZnAlarmCallback callback, int record_size);
// The timer's expiry (the select loop's callback).
int znAlarmEventCB(void* argument, tagQTimer* timer);
// The nearest pending slot (candidates are marked pending) and, through
// minutes, how many minutes away it is; -1 and -1 when none.
int znAlarmGetNear(int* minutes);

// ---- slot queries ----
int znAlarmIsValidIdx(int slot);     // the class of the slot
int znAlarmIsEmptyIndex(int slot);   // 1 free, 0 used or out of range
int znAlarmGetEmptyIndex(int alarm_class);  // lowest free slot of the class, or -1
int znAlarmGetHowMany(int first, int count);  // used slots in [first, first + count)
// Copies the record of a used slot of that class into out: 0, or -1.
int znAlarmGet_Entry(int slot, int alarm_class, tagALARMINFO* out);
int znAlarmGetEnt_conf(int slot, tagALARMINFO* out);

// ---- slot changes (each saves the store before it returns) ----
// Puts the record into the free slot it names: 1, or -1 (reported).
int znAlarmRegister(tagALARMINFO* record);
// Frees one slot of that class: 1, or -1 for a slot of another class.
int znAlarm_Delete(int slot, int alarm_class);
// Frees the slots [first, end) of that class with one save: 1, or -1 when
// one of them belongs to another class (nothing changed).
int znAlarm_Block_Delete(int first, int end, int alarm_class);

// ---- for the tests and the status screens ----
// The armed slot (-1 for the midnight timer or none) and the delay in ms
// the timer was last set with.
int znAlarmArmedSlot();
int32_t znAlarmArmedDelayMs();
// The fired flag of a slot for the current day: 0, 1 pending, -1 fired.
int znAlarmFiredFlag(int slot);
// Saves of the store file made so far in this run.
int znAlarmSaveCount();
// Forgets the whole engine (store, callbacks, timer) as a power-off does.
void znAlarmReset();

// The slot list (133 nodes in slot order, each its own record).
extern tagQDlist* gList_ediary_alarm;
