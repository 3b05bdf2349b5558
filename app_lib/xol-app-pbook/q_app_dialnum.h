// The display form of a dialled number: the out-code (the digits dialled
// first for an outside line, a Setup menu setting kept in
// "/configs/kv-outcode.dat") set apart by a hyphen. The call manager calls
// it for its dial display, in its own task, through its table of the
// applications' services; the call-log windows call it for their lists.
// Keeps no state; the file is read at every call.
#pragma once

extern const char* const Q_OUTCODE_FILE;   // "/configs/kv-outcode.dat"
constexpr int Q_DIALNUM_MAX = 33;          // the longest number that is shown
constexpr int Q_DIALNUM_OUT_SIZE = 35;     // 33 characters, the hyphen and the NUL

// Writes the display form of number into out (at least 35 bytes); 1.
int divide_dialnum(char* out, const char* number);
constexpr int Q_OUTCODE_PREFIX_SIZE = 7;   // the 6 bytes read and a NUL
// The out-code's length when number begins with it (copied into prefix of
// Q_OUTCODE_PREFIX_SIZE bytes), else 0.
int divide_dialnum_outcode(const char* number, char* prefix);

// divide_dialnum in the form of the call manager's table of the
// applications' services (QCmAppServices::divide_dialnum): the start-up
// registers it there; out holds Q_CM_DIAL_DISPLAY_SIZE bytes.
void q_app_cm_divide_dialnum(char* out, const char* digits);
