// The send side of IAP: every message to the PBX goes through
// IAP_netpacket_send, which traces it field by field, refuses it while the
// LAN link is down, swallows it during an address conflict and routes the
// link tests alternately over the signalling socket and the voice port's
// socket. Also the shell tools that play a PBX manager towards a telephone.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

constexpr uint16_t IAP_SIGNAL_PORT = 6000;
constexpr uint16_t IAP_MEDIA_PORT = 9000;

// The send result (bytes sent, or -1), or 1 when the message was discarded
// during an address conflict.
int IAP_netpacket_send(int fd, const uint8_t* packet, int length, uint32_t ip, uint16_t port);
void iapPrint_sendfunction(const char* name);

// The voice-port socket that carries every other link test: the RTP task's
// socket while RTP runs, else one bound to port 9000 until it is released
// (1; 0 when only the RTP socket was in use, which stays open).
int kp_get_media_fd();
int kp_close_media_fd();
int init_socket_for_rtp();
// The link-test toggles (0 before the first link test of the run).
uint32_t q_cm_linktest_toggle_iap();
uint32_t q_cm_linktest_toggle_kp();
void q_cm_linktest_toggles_reset();

// Shell tools towards the telephone at `ip`, port 6000.
int send_restart_packet(const char* ip);
int send_qos_value(const char* ip, int value);
int send_srtp_onoff(const char* ip, int value);
int iap_send_widemsg_to_system(QCm* cm, const uint8_t* packet, int length);
void q_cm_send_shell_register();
