// The hub mailbox "conference": the call manager's conference reports, as
// the indication reader forwards them. A start or status report becomes a
// group (four members' numbers and states) handed to the conference call
// window, which registers its two functions when it is built; the PBX's
// group list is kept in a table of five groups of its own (never written to
// the store of the telephone's own groups); 'init', 'end\0' and 'tran' change
// nothing here.
#pragma once
#include <cstdint>

#include "app_lib/xol-app-conference/q_app_confer_doc.h"

constexpr int Q_CONF_REPORT_SIZE = 104;       // start and status reports
constexpr int Q_CONF_GROUP_LIST_SIZE = 552;   // the PBX's group list

// Registers the mailbox once; 0, or -1 when the hub refused it.
int q_app_confer_ind_init();
int32_t _q_app_conf_simple_cb(intptr_t source, intptr_t data, uint32_t command, void* payload, int32_t length);

// What the conference call window does with a report (flag: byte 4 of the
// report; for a status report 0 when this telephone controls the conference).
struct QAppConfWindow {
  void (*call_start)(int flag, _QConfGroup* group);
  void (*change_status)(int flag, _QConfGroup* group);
};
// Takes the non-null entries; null forgets both.
void q_app_confer_set_window(const QAppConfWindow* window);

// The PBX's groups of the last group list (names and numbers, states 0).
const _QConfGroup* q_app_confer_pbx_groups();
// The group of a report's 104 bytes.
_QConfGroup q_app_confer_report_group(const uint8_t* report, int* flag);
void q_app_confer_ind_power_on_reset();
