// The PC-link session with the companion application, which speaks over the
// signalling socket in frames marked "PZ" in their third and fourth bytes.
// The session record is kept by the CM task; the tick's watchdog reads it.
#pragma once
#include <cstdint>

#include "cm/xol-cm-task/xol_cm.h"

struct QCmMirelSession {
  uint32_t running;       // a transfer runs: keys are dropped
  uint32_t alive_count;   // keep-alives received
  uint32_t peer_ip;       // the companion's address and port
  uint16_t peer_port;
  uint32_t frames;        // frames received
  // The last successful login: none before the first (login_ok 0), else the
  // four session bytes it issued and the companion's address.
  uint32_t login_ok;
  uint8_t session[4];
  uint32_t login_ip;
};
QCmMirelSession& q_cm_mirel_session();

// A PC-link frame as read from the socket (the whole datagram).
int q_cm_mirel_msg_cb(QCm* cm, const uint8_t* frame, int length, uint32_t ip, uint16_t port);
// Closes the file the session is writing, if any.
void q_cm_mirel_close_file();
// Sends the PC-link indication of that id to the applications.
int mirel_msg_send_to_ui(QCm* cm, uint32_t id);
