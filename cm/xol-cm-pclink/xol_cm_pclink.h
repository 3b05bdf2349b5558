// The PC-link session with the companion application, which speaks over the
// signalling socket in frames marked "PZ" in their third and fourth bytes:
// the frame, the login and keep-alive, the reply and error machinery, the
// indications to the applications with the busy state they drive, and the
// dispatch of the file, dialling, message and settings frames.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"

// ---- the frame: 7E 80 "PZ" | length(2) | session(4) | main | sub | data ----
constexpr int MIREL_HEADER_SIZE = 12;
constexpr int MIREL_FRAME_MAX = 4096;
constexpr int MIREL_OFF_LENGTH = 4;
constexpr int MIREL_OFF_SESSION = 6;
constexpr int MIREL_OFF_MAIN = 10;
constexpr int MIREL_OFF_SUB = 11;

// the error reply's codes (its d[0])
enum : uint8_t {
  ERROR_PBOOK_NO_DATA = 0,
  ERROR_PBOOK_GROUP = 1,
  ERROR_IMAGE_1 = 2,
  ERROR_IMAGE_2 = 3,
  ERROR_IMAGE_3 = 4,
};

struct QCmMirelSession {
  uint32_t running;       // the busy flag: a PC-link operation holds the telephone, keys are dropped
  uint32_t alive_count;   // mirel_link_alive_count: keep-alives of the logged-in companion
  uint32_t peer_ip;       // the last sender of a frame, its address and port
  uint16_t peer_port;
  uint32_t frames;        // frames received
  // The last successful login: none before the first (login_ok 0), else the
  // four session bytes it issued and the companion's address.
  uint32_t login_ok;
  uint8_t session[4];
  uint32_t login_ip;
  // 1 from a short message sent for the companion until the PBX answers it
  uint32_t pc_msg;
};
QCmMirelSession& q_cm_mirel_session();

// Handles one frame (the whole datagram) from ip:port. 1 when handled
// (unknown ids included); 511 when the handle or frame is missing or the
// length is below 1.
int q_cm_mirel_msg_cb(QCm* cm, const uint8_t* frame, int length, uint32_t ip, uint16_t port);

// The one send buffer of every reply: the 12-byte template copied in, with
// the frame's length, main and sub ids written. Returns the buffer.
uint8_t* mirel_reply_start(int length, uint8_t main_id, uint8_t sub_id);
// Sends the bytes that frame bytes 4-5 count to address at the signalling
// port; traces the frame and returns 1 whatever the send gives.
int mirel_msg_send(uint32_t address, const uint8_t* frame);
// The error reply (main 0x0E, sub 0x0E, length 16, d[0] = code).
int mirel_error_msg_send(uint32_t address, uint8_t code);
// Writes the indication id into the indication pipe; OPEN sets the busy flag
// and tells the PBX the telephone is busy, CLOSE and BG_UPDATE clear both.
int mirel_msg_send_to_ui(QCm* cm, uint32_t id);
// The exclusive-or of the first size bytes; -1 when size exceeds 1024.
int calc_blk_chkSum(const uint8_t* buffer, int size);
void mirel_msg_send_print(const uint8_t* frame);
void mirel_msg_recv_print(const uint8_t* frame);

// A frame the telephone sends on its own (caller number, short messages) to
// the logged-in companion, with the session bytes in bytes 6-9; nothing
// before the first successful login. `frame` holds length bytes, bytes 0-9
// are filled here.
int mirel_notify_send(QCm* cm, uint8_t* frame, int length);

// ---- the watchdog of a busy session ----
// The period step of the CM_DRN4870W task counts the periods without a
// keep-alive and, at the fourth, asks the CM task to end the session: it
// posts to the CM task and touches neither the upload file nor the flag.
// 1 posted, 0 not.
int q_cm_mirel_watchdog_post(QCm* cm);
// The CM task's side: the select-loop reader of the watchdog's pipe, which
// closes the upload file, clears the busy flag and tells the applications.
int q_cm_mirel_watchdog_recv(int fd, int, int, void* cm);
// Closes the phonebook import file being written, if any.
void q_cm_mirel_close_file();

// The failed logins counted for a sender address since its last good login
// (its hold-back grows with them); for the shell and tests.
uint32_t q_cm_mirel_login_failures(uint32_t ip);
void q_cm_mirel_reset();

// Registers what the receive path and the requests tell the PC link
// (QCmPcLinkDoor of cm/xol-cm-recv-msg-cb/xol_cm_recv.h); the call manager's
// start calls it.
void q_cm_pclink_install();
