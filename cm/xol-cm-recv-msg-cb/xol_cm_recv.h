// The receive path of the signalling socket: header check, sender check,
// PC-link frames, PBX-manager messages, and the dispatch of NORMAL and LARGE
// bodies to their handlers by sid.
#pragma once
#include <cstdint>

#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-base/xol_cm.h"

// Results of the handlers: Q_CM_OK and Q_CM_ERR_* (xol_cm.h).

// A PBX message handler: the handle, the body (byte 0 the class, byte 1 the
// sid) and its length; 1 when handled, else an error code of 10 or more.
typedef int (*QCmMsgHandler)(QCm* cm, const uint8_t* body, int length);
// The handlers of NORMAL sids 0x0F-0x47 (index sid - 0x0F) and LARGE sids
// 0-175; an empty entry has no effect.
extern QCmMsgHandler _cm_recv_normal_func[IAP_NORMAL_HANDLERS];
extern QCmMsgHandler _cm_recv_large_func[IAP_LARGE_HANDLERS];

// The sender of the last datagram read from the signalling socket.
extern uint32_t current_rx_ip;

// Why the last datagram was not dispatched (for the traces and the tests).
enum QCmRecvVerdict {
  Q_CM_RECV_DISPATCHED = 0,
  Q_CM_RECV_BAD_HEADER,
  Q_CM_RECV_RESETTING,
  Q_CM_RECV_IP_CONFLICT,
  Q_CM_RECV_PCLINK,
  Q_CM_RECV_UNNAMED,
  Q_CM_RECV_FOREIGN,
  Q_CM_RECV_MANAGER_REFUSED,
  Q_CM_RECV_BEFORE_START,
  Q_CM_RECV_VERDICTS,
};
struct QCmRecvStats {
  uint32_t datagrams;
  uint32_t dispatched;
  uint32_t refused[Q_CM_RECV_VERDICTS];          // by QCmRecvVerdict
  int last_header_result;       // of _q_cm_check_msg_header
  int last_handler_result;      // of the handler called, 0 when none
  QCmRecvVerdict last_verdict;
};
QCmRecvStats q_cm_recv_stats();
void q_cm_recv_stats_reset();

int _q_cm_msg_recv_command(int fd, int event, int flag, QCm* cm);
// Handles one datagram as read from the socket (steps after the read).
void q_cm_recv_datagram(QCm* cm, const uint8_t* packet, int length, uint32_t ip, uint16_t port);
int _q_cm_check_msg_header(const uint8_t* packet, int length);
int q_cm_recv_msg_cb(QCm* cm, const uint8_t* body, int length);
int q_cm_iap_recv_abnormal_msg_cb(QCm* cm, const uint8_t* packet, int length);
int q_cm_msg_ipphone_restart(QCm* cm);
int q_cm_msg_download_req(QCm* cm, const uint8_t* data, int length);

// 1 when the address is one of the configured servers (SYSTEM_IP to
// SYSTEM_IP_4, "0.0.0.0" being none).
int q_cm_is_configured_server(uint32_t ip);

void iapPrint_recvfunction(const char* name);

// What the receive path and the PBX's messages tell the PC link, which sits
// above them: the PC link registers these when the call manager starts (a
// null table or entry leaves that part unregistered). Until then a PC-link
// frame is dropped and nothing is told.
struct QCmPcLinkDoor {
  // A frame from the companion on the PC, from this sender.
  int (*frame)(QCm* cm, const uint8_t* frame, int length, uint32_t ip, uint16_t port);
  // A received call's number (8 packed bytes), for a logged-in companion.
  void (*caller)(QCm* cm, const uint8_t* number8);
  // A short message received (4 packed bytes of number, 80 text bytes), and
  // the PBX's answer to one the telephone sent.
  void (*sms_received)(QCm* cm, const uint8_t* number4, const uint8_t* text80);
  void (*sms_answered)(QCm* cm);
  // 1 while the short message the PBX answers came from the companion.
  int (*sms_from_pc)();
  // An indication of the PC link to the applications (MIREL_OPEN ... ).
  int (*to_applications)(QCm* cm, uint32_t id);
};
void q_cm_pclink_door_register(const QCmPcLinkDoor* door);
// The table in use: every entry callable (the unregistered ones do nothing
// and answer 0).
QCmPcLinkDoor q_cm_pclink_door();
