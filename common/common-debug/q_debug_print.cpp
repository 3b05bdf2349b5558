// The debug-print switches and their labels.
#include "common/common-debug/q_debug_print.h"

// Static storage starts each switch at 0; the accessors below check the index, but code using this
// extern array directly gets no such check.
uint32_t g_debug_printf_tbl[Q_DEBUG_PRINT_TBL_SIZE];

// Position pairs a label with its switch; the number inside the text is typed by hand, so moving
// an entry means renumbering it.
const char* const g_debug_print_labels[Q_DEBUG_PRINT_TBL_SIZE] = {
    "0.cm <->sp message",
    "1.cm : xol-cm-task",
    "2.cm : xol-cm-recv-mg-cb",
    "3.cm : xol-cm-key-event-cb",
    "4.cm : xol-cm-send-wide-msg",
    "5.cm : xol-cm-ind-ca",
    "6.cm : ",
    "7.cm : ",
    "8.cm : ",
    "9.cm : ",
    "10.app : xol-app-cm-ind-cb",
    "11.app : xol-app-call",
    "12.app : xol-app-aom/soft",
    "13.app : xol-app-cm-ind-cx - (LCD)",
    "14.app : ",
    "15.app : ",
    "16.app : ",
    "17.app : ",
    "18.app : ",
    "19.app : ",
    "20.SP  : TNETV1050",
    "21.SP  : DASL",
    "22.SP  : KEY",
    "23.SP  : LED",
    "24.SP  : SP<->PM",
    "25.SP  : SP<->System",
    "26.SP  : ",
    "27.SP  : ",
    "28.SP  : ",
    "29.SP  : ",
};

namespace {
// The index is signed, so both ends are tested: -1 and 30 fail, 29 passes.
bool in_table(int index) { return index >= 0 && index < Q_DEBUG_PRINT_TBL_SIZE; }
}  // namespace

int mGetDebugPrintTblSize() { return Q_DEBUG_PRINT_TBL_SIZE; }

void mSetDebugPrintTbl(int index, uint32_t value) {
  if (in_table(index)) g_debug_printf_tbl[index] = value;
}

// A result of 0 means either switched off or out of range.
uint32_t mGetDebugPrintTbl(int index) { return in_table(index) ? g_debug_printf_tbl[index] : 0; }

const char* mGetDebugPrintTblDesc(int index) {
  return in_table(index) ? g_debug_print_labels[index] : nullptr;
}

void mSetDebugPrint() {
  for (auto& v : g_debug_printf_tbl) v = 1;
}

void mClearDebugPrint() {
  for (auto& v : g_debug_printf_tbl) v = 0;
}

// Consults no switch, yet callers' arguments are still evaluated.
void mPrintf(const char*, ...) {}
