// The call manager's three trace channels: CM (tasks and state machine), IAP
// (every PBX message sent or received) and Mirel (the PC-link protocol). A
// line is formatted by the call manager's own small formatter into a buffer
// of the call and handed to the task environment's trace facility under the
// channel's key; the level set for the key decides whether it is shown. The
// core library's assertions print through dbg_cmPrint at level 6.
#pragma once
#include <cstdarg>

// Characters dbg_vsprintf writes at most (a terminator follows them).
constexpr int DBG_CM_TEXT_MAX = 162;

// Writes at most 162 characters and a terminator into out (which holds at
// least 163 bytes); the number of characters, or -1 when the call is refused.
int dbg_vsprintf(char* out, const char* format, va_list ap);

void dbg_cmPrint(const char* file, int line, int level, const char* format, ...);
void dbg_iapPrint(const char* file, int line, int level, const char* format, ...);
void dbg_mirelPrint(const char* file, int line, int level, const char* format, ...);

void set_cm_spykey(int key);
void set_iap_spykey(int key);
void set_mirel_spykey(int key);
int get_cm_spykey();
int get_iap_spykey();
int get_mirel_spykey();

// Joins the call manager's trace channels to the layers below it: the core
// library's assertions print through dbg_cmPrint, the trace keys the platform
// registers for "CM", "IAP" and "Mirel" reach set_*_spykey, and the target
// shell knows get_*_spykey by name. Called once by the start-up.
void xol_cm_debug_init();
