// The voice stream of a call: rtp_start_action_api and rtp_stop_action_api,
// which the call manager's RTP requests run in its own task. A start compares
// the new destination and keys with the session in progress and restarts only
// on a change, rebuilds the DSP voice channels, creates the sending and the
// receiving SRTP session (libsrtp2) when SRTP is on, sets the audio path and
// hands the addresses to the voice subsystem's RTP manager. Also the
// deciphering of the PBX's SRTP key blocks (RC4 under a key shared with the
// PBX, a setting of the telephone) and the sessions' use by the RTP tasks.
#pragma once
#include <cstddef>
#include <cstdint>

#include <nettle/arcfour.h>
#include <srtp2/srtp.h>

#include "vxworks.h"

// SRTP protection of the session (g_sec_servs).
constexpr uint32_t SRTP_SEC_NONE = 0;
constexpr uint32_t SRTP_SEC_HMAC_SHA1_80 = 3;
constexpr uint32_t SRTP_SEC_HMAC_SHA1_32 = 4;
// An SRTP key block: the 16-byte master key, then the 14-byte master salt.
constexpr size_t SRTP_KEY_BLOCK = 30;
constexpr uint32_t RTP_NO_DESTINATION = 0xFFFFFFFFu;

// ---- state of the session in progress ----
extern uint8_t current_remote[16];     // the remote socket-address block
extern uint8_t current_srtp_algo;
extern uint8_t current_srtp_local_key[SRTP_KEY_BLOCK];
extern uint8_t current_srtp_remote_key[SRTP_KEY_BLOCK];
extern volatile uint32_t g_tx_coding_type;
extern volatile uint32_t g_ptime;
extern volatile uint32_t g_headset_mode;
extern volatile uint32_t g_sec_servs;
extern volatile uint32_t g_srtp_start;   // 1 while the SRTP sessions exist
extern srtp_policy_t g_policy;
extern srtp_t g_tx_session;
extern srtp_t g_rx_session;
// Given when a session has been created, taken when the sessions are closed.
extern SEM_ID g_semMutex_tx;
extern SEM_ID g_semMutex_rx;

// Start or restart the voice stream; the blocks are socket addresses
// (length, family, port, address, 8 zero bytes) handed as four 32-bit words
// each. A remote address word (r1) of all ones means "no destination".
int rtp_start_action_api(uint32_t codec, uint32_t packet_time, uint32_t l0, uint32_t l1, uint32_t l2,
                         uint32_t l3, uint32_t r0, uint32_t r1, uint32_t r2, uint32_t r3);
int rtp_stop_action_api();
// Makes the SRTP sessions of the running stream again from its keys (after
// a DSP restart, whose stream starts afresh); 1 renewed, 0 none ran.
int srtp_sessions_renew();
// Releases the sessions that exist.
void srtp_close(srtp_t send_session, srtp_t receive_session);

// Deciphers the PBX's two 30-byte key blocks in place and stores the first
// as srtp_remote_key, the second as srtp_local_key of main_mcb.
void set_kp_srtp_key(uint8_t* first, uint8_t* second);
// The RC4 key shared with the PBX (a setting; "TRKq7" unless provisioned).
// Never printed. 0 set, -1 for an empty or too long key.
int set_srtp_pbx_cipher_key(const char* key);

// RC4 over data in place (its own inverse), on nettle's ARCFOUR.
struct rc4_key {
  arcfour_ctx ctx;
};
void prepare_key(const uint8_t* key, int key_length, rc4_key* state);
void rc4(uint8_t* data, int length, rc4_key* state);
void swap_byte(uint8_t* a, uint8_t* b);
void mRC4_Decrypt(const uint8_t* key, int key_length, uint8_t* data, int length);
void mRC4_Encrypt(const uint8_t* key, int key_length, uint8_t* data, int length);

// The RTP tasks' use of the sessions: each call holds the session's
// semaphore around the one packet. 0 done; -1 when no session exists or the
// sessions are being closed; else libsrtp2's status.
int srtp_protect_tx(uint8_t* packet, int* length);
int srtp_unprotect_rx(uint8_t* packet, int* length);

// ---- shell aids ----
// Prints 128 master keys and 128 salts drawn from the random source.
void gen_master_key();
void rtp_set_media_signal(uint32_t v);
uint32_t rtp_get_media_signal();
