// The WIDE messages that the applications' requests and the PBX's message
// features send: one header rule (the template, the assigned port, the
// length, the call task) and one addressing rule (the call-server node in
// the IAP family when the version check named one, else the system address,
// at the signalling port).
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

// The class of the messages that differ by family: 0x27 IAP, 0x29 KP.
uint8_t q_cm_wide_family_class();
// Clears `length` bytes of p and writes the header (port v_port, dtask 2),
// the class and the sub-id.
void q_cm_wide_begin(QCm* cm, uint8_t* p, int length, uint8_t mid, uint8_t sid);
// Where these messages go: cm_ip in the IAP family when it is neither 0 nor
// 0xFFFFFFFF, else server_ip.
uint32_t q_cm_call_server(const QCm* cm);
// Sends through IAP_netpacket_send to the call server's signalling port:
// 1 sent, else `fail` after a report.
int q_cm_wide_send(QCm* cm, const uint8_t* p, int length, int fail);
// Numbers packed two digits a byte into `bytes` bytes pre-filled with 0xFF
// (at most 2 * bytes digits of the text are taken).
void q_cm_pack_number(uint8_t* out, int bytes, const char* text);
// A text copied up to its NUL (at most `size` bytes) and padded with blanks.
void q_cm_pad_text(uint8_t* out, int size, const char* text, int text_room);
