// Control messages between the host and the voice DSP: the frame both
// directions share, the sender every host-to-DSP command goes through, the
// splitting of what the DSP sends into messages, the DSPR task that polls
// the DSP every 10 ms, and the gate every DSP operation passes.
//
// The gate stands in for suspending tasks during a DSP restart (host threads
// cannot be suspended): the restart closes it, and every task that then
// wants to talk to the DSP waits at it until the restart opens it again; the
// restart itself, and the tasks it admits, pass. The DSPR task also has a
// stop flag, which the restart raises while the DSP is down.
//
// Not here: the message ids and payloads (dsp_m2d.h, dsp_d2m.h).
#pragma once
#include <cstdint>

#include "vxworks.h"

constexpr int DSP_MSG_BUFFER = 1024;                        // one frame
constexpr int DSP_MSG_PAYLOAD_MAX = DSP_MSG_BUFFER - 8;     // 1,016 bytes
constexpr int DSP_MSG_WRITE_ATTEMPTS = 102;
constexpr int DSP_TCID_ALL = 255;

// ---- traces ----
extern int spy_dspapi_key;   // "DSPAPI", -1 until registered
extern int spy_dspld_key;    // "DSPLD", -1 until registered
// Traces one line (a line feed is added) on the DSPAPI key, or on the SM key.
void dsp_trace(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void dsp_sm_trace(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void dsp_ld_trace(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Registers a trace key of the voice side (level 3 until changed).
int dsp_register_spy(const char* name);

// ---- the gate ----
void dsp_gate_pass();
// Closes the gate for everyone but the calling task and waits until no task
// is inside a FIFO operation.
void dsp_gate_close();
// While closed, lets one more task through (the DSPR task once the DSP is back).
void dsp_gate_admit(TASK_ID tid);
void dsp_gate_open();
bool dsp_gate_is_closed();
extern volatile uint32_t dspr_stop;

// ---- sending ----
// Frames the payload (its words in host order, `length` bytes) and writes it
// into the host-to-DSP normal FIFO, retrying a busy FIFO; after 102 attempts
// the DSP error action restarts the DSP. A payload over 1,016 bytes is
// refused with a console line.
void dsp_send_msg(int length, int tcid, int id, const uint16_t* payload, const char* name, int cls);

// ---- receiving ----
// Splits a block read from the DSP-to-host normal FIFO into messages and
// hands each to proc_recv_msg (dsp_d2m.h).
void dsp_recv_msg(const uint8_t* block, int length);
void dsp_ctrlmsg_read_task(intptr_t);
// Registers "DSPAPI" and creates the task DSPR (once); 1 when it runs.
int dspMessageTaskCreate();
// Test aid: the 100-byte dsp_error block into the host-to-DSP normal (0) or
// voice (1) FIFO; the write's result (1 for other values).
extern uint8_t dsp_error[100];
int make_dsp_error(int which);
