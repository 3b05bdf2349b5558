// IAP, the signalling protocol to the PBX: one UDP datagram per message,
// between the telephone's port 6000 and the PBX's port 6000. Every datagram
// starts with a ten-byte header (multi-byte fields high byte first):
//
//   0 magic 0x7E | 1 system_flag 0x80 | 2-3 port | 4-5 length of the whole
//   datagram | 6 dtask | 7 stask | 8 main_id | 9 sub_id
//
// and a body whose byte 0 is the message class (mid) and byte 1 the sub-id
// (sid). This header names the classes, the header templates of the two
// protocol families, the one encoder and decoder of the header, and the
// name tables of the traces.
#pragma once
#include <cstdint>

constexpr int IAP_HEADER_SIZE = 10;
constexpr int IAP_MAX_DATAGRAM = 4096;
constexpr uint8_t IAP_MAGIC = 0x7E;
constexpr uint8_t IAP_SYSTEM_FLAG = 0x80;
constexpr uint8_t IAP_MAIN_ID_CALL = 0x10;
constexpr uint8_t IAP_SUB_ID_CALL = 0x11;
constexpr uint8_t IAP_MAIN_ID_MANAGER = 0x0B;
constexpr uint16_t IAP_PORT_UNASSIGNED = 0xFFFF;
constexpr uint8_t IAP_DTASK_REGIST = 7;   // PHONE_START, INITIAL_REQ, DATA_REQ, LINK_TEST, add-on module
constexpr uint8_t IAP_DTASK_CALL = 2;     // PROGRAM_BUSY, INITIAL_END and most WIDE messages

// message classes (body byte 0)
constexpr uint8_t IAP_MID_NORMAL = 0x10;
constexpr uint8_t IAP_MID_LARGE = 0x11;
constexpr uint8_t IAP_MID_WIDE_27 = 0x27;
constexpr uint8_t IAP_MID_WIDE_29 = 0x29;

// sub-ids the transport itself knows
constexpr uint8_t IAP_SID_NORMAL_DGP_DATE = 0x0F;
constexpr uint8_t IAP_SID_LARGE_VERS_CHECK = 0x01;
constexpr uint8_t IAP_SID_LINK_TEST = 0x36;
constexpr uint8_t IAP_SID_WIDE_PHONE_START = 0x01;

// PBX-manager messages (header main_id 0x0B), by sub_id
constexpr uint8_t IAP_MGR_RESTART = 0xA0;
constexpr uint8_t IAP_MGR_DOWNLOAD = 0xA3;
constexpr uint8_t IAP_MGR_QOS = 0xE0;
constexpr uint8_t IAP_MGR_SRTP = 0xA8;    // main_id of the SRTP switch test message
constexpr int IAP_DOWNLOAD_ADDR_AT = 12;  // the TFTP server's address text, 16 bytes
constexpr int IAP_DOWNLOAD_ADDR_LEN = 16;

// The NORMAL handler table covers sids 0x0F-0x47, the LARGE one sids below 174.
constexpr int IAP_NORMAL_FIRST_SID = 0x0F;
constexpr int IAP_NORMAL_HANDLERS = 57;
constexpr int IAP_LARGE_HANDLERS = 176;
constexpr int IAP_LARGE_DISPATCHED = 174;
constexpr int IAP_NORMAL_NAMES = 72;
constexpr int IAP_LARGE_NAMES = 176;
constexpr int IAP_WIDE_NAMES = 102;

struct IapHeader {
  uint8_t magic;
  uint8_t system_flag;
  uint16_t port;
  uint16_t length;
  uint8_t dtask;
  uint8_t stask;
  uint8_t main_id;
  uint8_t sub_id;
};

// The templates every sender copies before it sets length, port and dtask:
// _header (7E 80 FF FF 00 00 02 8B 10 11) for every message but the KP
// family's PHONE_START, which uses _header_kp (7E 80 FF FF 00 00 06 10 10 11).
extern const uint8_t _header[IAP_HEADER_SIZE];
extern const uint8_t _header_kp[IAP_HEADER_SIZE];

IapHeader iap_header_decode(const uint8_t* packet);
void iap_header_encode(uint8_t* packet, const IapHeader& h);
// Starts a datagram of `length` bytes from a template, with port and dtask.
void iap_header_from_template(uint8_t* packet, const uint8_t* tmpl, uint16_t length, uint16_t port,
                              uint8_t dtask);
// Traces a datagram's header fields and its body's mid and sid on the IAP
// channel at `level`, under "--- IAP Packet <way> ---"; the datagram holds a
// whole header.
void iap_trace_header(const char* way, const uint8_t* packet, int length, int level);

// Trace names; null (or empty) where a sid has no name.
extern const char* const NORMAL_EVENT_str[IAP_NORMAL_NAMES];
extern const char* const LARGE_EVENT_str[IAP_LARGE_NAMES];
extern const char* const WIDE_EVENT_str[IAP_WIDE_NAMES];
// The name of a body's class and sid, or null.
const char* iap_message_name(uint8_t mid, uint8_t sid);
