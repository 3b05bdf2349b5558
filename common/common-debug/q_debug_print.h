// The debug-print switches: 30 on/off words with labels, set from the target
// shell or by the graphical side's start-up to select which parts of the call
// manager, the applications and the platform print their debug lines, and the
// switchable print function mPrintf (which prints nothing in this build).
#pragma once
#include <cstdint>

constexpr int Q_DEBUG_PRINT_TBL_SIZE = 30;

extern uint32_t g_debug_printf_tbl[Q_DEBUG_PRINT_TBL_SIZE];
extern const char* const g_debug_print_labels[Q_DEBUG_PRINT_TBL_SIZE];

int mGetDebugPrintTblSize();                       // 30
void mSetDebugPrintTbl(int index, uint32_t value); // ignored outside 0..29
uint32_t mGetDebugPrintTbl(int index);             // 0 outside 0..29
const char* mGetDebugPrintTblDesc(int index);      // null outside 0..29
void mSetDebugPrint();                             // all switches 1
void mClearDebugPrint();                           // all switches 0
void mPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
