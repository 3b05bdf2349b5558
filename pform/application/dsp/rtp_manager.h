// The voice of a call between the DSP and the network: the table of RTP
// sessions (three entries), their RTP and RTCP sockets, the sending task
// that takes the DSP's packets out of its voice FIFO and sends them (SRTP-
// protected when the session is, a telephone event in place of a voice
// packet while a digit is signalled), and one receiving task per session
// that unprotects what the far end sends and writes it into the DSP's
// host-to-DSP voice FIFO. The DSP builds the packets; the host never looks
// into the payload.
//
// Not here: the SRTP sessions themselves (the platform's RTP actions), the
// RTCP reports (rtcp_report.h) and the telephone events (dsp_dtmf.h).
#pragma once
#include <cstdint>

#include "vxworks.h"

constexpr int RTP_SESSIONS = 3;
constexpr int RTP_CTRL_RING = 10;
constexpr uint16_t RTP_CMD_START = 32;
constexpr uint16_t RTP_CMD_STOP = 33;
constexpr uint16_t RTP_CMD_CHANGE = 34;
constexpr uint32_t RTP_DIR_SEND = 0x10;
constexpr uint32_t RTP_DIR_RECV = 0x01;
constexpr int RTP_FIFO_BUFFER = 2048;
constexpr int RTP_RX_MAX = 512;
constexpr int RTP_PROTECT_BUFFER = 1036;
constexpr int RTP_FIFO_WRITE_ATTEMPTS = 102;

// A socket address as the session commands carry it: u8 length, u8 family,
// u16 port and u32 address (both in network order), 8 zero bytes.
struct rtp_sockaddr {
  uint8_t b[16];
};
// The IPv4 address (network order) and the port (host order) of a block.
uint32_t rtp_addr_ip(const rtp_sockaddr& a);
uint16_t rtp_addr_port(const rtp_sockaddr& a);
rtp_sockaddr rtp_addr_make(uint32_t ip_network_order, uint16_t port);

// The 84-byte control record of a session command.
struct rtp_ctrl_msg {
  uint32_t command;
  uint32_t tcid;
  rtp_sockaddr local_rtp, remote_rtp, local_rtcp, remote_rtcp;
  uint32_t ptime;
  uint32_t direction;
  uint32_t mode;
};

struct rtp_session_entry {
  rtp_ctrl_msg ctrl;
  int rtp_socket;
  uint32_t logical_channel;
  int rx_task;
  volatile uint32_t in_use;
  int rtcp_socket;
  int rtcp_task;
  // The SRTP protection the session was started with (SRTP_SEC_*, 0 plain
  // RTP). Every packet of a protected session is protected, or not sent.
  uint32_t srtp;
};

extern rtp_session_entry manager_info[RTP_SESSIONS];
extern int g_RTP_index;
extern int g_RTCP_index;

// Once at start-up: the session table, the SRTP library, the sending task
// and the RTCP packets.
void initRTPTask();
// The session command: the block holds the local and the remote RTP
// socket address (rtp_sockaddr each), then u32 packet time, direction and
// mode. 1 done or nothing to do, 0 a start refused.
int rtp_manager_control(uint16_t command, uint8_t tcid, const uint8_t* block);
// The same with the parts given one by one (the platform's door).
int rtp_manager_command(int command, int tcid, const uint32_t* local_block, const uint32_t* remote_block,
                        int packet_time, int direction, int mode);
int make_socket_for_rtp(const rtp_sockaddr& local, const rtp_sockaddr& remote, int index);
int make_socket_for_rtcp(const rtp_sockaddr& local, const rtp_sockaddr& remote, int index);
void rtp_open(int index);
void rtp_close(int index);
void rtp_tx_task(intptr_t);
void rtp_rx_task(intptr_t index);
void rtp_manager_tx_polling();
void rtp_manager_rx_polling(int index);

// The DSP's voice FIFOs: everything the DSP-to-host one holds (buffer of
// RTP_FIFO_BUFFER bytes; the byte count, 0 when empty); one record into the
// host-to-DSP one (1 written, 0 busy).
int dsp_read_rtp_from_fifo(uint8_t* buffer);
int dsp_write_rtp_to_fifo(const uint8_t* record, int length);

void set_rtp_status(uint32_t flag);
uint32_t get_rtp_status();
int get_rtp_fd();
void rtpc();
void show_current_info(const rtp_ctrl_msg& m, int command);
void sysSemBGet_70W();
void sysSemBRelease_70W();

// Sends a datagram through a socket to a socket address, repeating a short
// send with a one-tick pause; false when a send fails.
bool rtp_send_all(int socket, const uint8_t* data, int length, const rtp_sockaddr& to);

// Counters for the tests and the shell.
struct rtp_counters {
  uint32_t sent, send_errors, received, dropped_source, dropped_auth, protect_errors, unprotect_errors, fifo_full,
      events_sent;
};
rtp_counters rtp_get_counters();
void rtp_reset_counters();
