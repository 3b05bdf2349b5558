// IEEE 802.1X port authentication of the LAN port with EAP-MD5: the EAPOL
// layer bound beside IP on the WAN driver, the supplicant PAE state machine
// with its one-second timers run by the task "tDot1xSupp", the EAP-MD5
// method, the EAPOL-Key check, and the start-up and shell entries. The
// password is kept only in the supplicant's record: never printed or shown.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vxworks.h"

constexpr uint16_t EAPOL_ETHERTYPE = 0x888E;
constexpr int EAPOL_VERSION = 1;
// EAPOL packet types
constexpr int EAPOL_EAP_PACKET = 0;
constexpr int EAPOL_START = 1;
constexpr int EAPOL_LOGOFF = 2;
constexpr int EAPOL_KEY = 3;
constexpr int EAPOL_ALERT = 4;
// EAP codes and the types this supplicant speaks
constexpr int EAP_REQUEST = 1;
constexpr int EAP_RESPONSE = 2;
constexpr int EAP_SUCCESS = 3;
constexpr int EAP_FAILURE = 4;
constexpr int EAP_TYPE_IDENTITY = 1;
constexpr int EAP_TYPE_NAK = 3;
constexpr int EAP_TYPE_MD5 = 4;

constexpr size_t DOT1X_LOGON_MAX = 255;  // identity and password, each

// ---------------------------------------------------------------- EAPOL layer
typedef void (*EapolRcvRtn_app)(void* cookie, const uint8_t* frame, size_t length);
typedef void (*EapolErrRtn_app)(void* cookie, int error);

// One attachment of the EAPOL layer to a driver.
struct EAPOL_SLOT_app {
  void* mux_cookie;      // the driver multiplexer's binding
  int npt;               // 0: the board's drivers are all END drivers
  char device[16];
  int unit;
  int if_index;
  int if_type;
  int addr_length;       // 6
  uint8_t source[6];     // own MAC, or the PAE group address
  EapolRcvRtn_app receive;
  EapolErrRtn_app error;
  void* cookie;
  int active;
  uint64_t frames_in, frames_out, octets_in, octets_out, errors_in;
};

// Error codes handed to a bound error routine.
constexpr int EAPOL_ERR_TYPE = 1;     // packet type 5 or more
constexpr int EAPOL_ERR_LENGTH = 2;   // body length disagrees with the frame

extern const uint8_t dot1x_pae_group[6];

// 0; -1 on a second call (printed) or without memory.
int dot1xEapolInit_app(int slots);
// Attaches to the driver; 0 (also when attached already), or -1.
int dot1xEapolAttach_app(int unit, const char* device, int use_own_address);
EAPOL_SLOT_app* dot1xEapolFindByDevice_app(int unit, const char* device);
int dot1xEapolBind_app(EAPOL_SLOT_app* slot, EapolRcvRtn_app receive, EapolErrRtn_app error, void* cookie);
int dot1xEapolUnbind_app(EAPOL_SLOT_app* slot);
// Sends one EAPOL frame; the results of the send table (0 sent).
int dot1xEapolSend_app(EAPOL_SLOT_app* slot, const uint8_t* destination, int packet_type, int body_length,
                       const uint8_t* body);
// The interface's requests: the WEP key requests are refused by an Ethernet driver.
constexpr int EAPOL_IOCTL_WEP_KEY_SET = 1;
constexpr int EAPOL_IOCTL_WEP_DEFAULT_SET = 2;
int dot1xEapolIoctl_app(EAPOL_SLOT_app* slot, int request, const void* arg);
void dot1xEapolM2IfCtrUpdate_app(EAPOL_SLOT_app* slot, bool out, size_t octets, bool error);
void dot1xEapolPacketPrint_app(const uint8_t* frame, size_t length);
// Detaches every slot and forgets the layer (tests and a restart of start-up).
void dot1xEapolShutdown_app();

// ----------------------------------------------------------------- supplicant
enum Dot1xPaeState {
  DOT1X_LOGOFF = 0,
  DOT1X_DISCONNECTED = 1,
  DOT1X_CONNECTING = 2,
  DOT1X_ACQUIRED = 3,
  DOT1X_AUTHENTICATING = 4,
  DOT1X_HELD = 5,
  DOT1X_AUTHENTICATED = 6,
  DOT1X_AUTHENTICATED_IDLE = 7,  // authenticated, no method response pending
};

struct DOT1X_SUPP_app;

// What a method handler is told.
enum Dot1xMethodEvent { DOT1X_METHOD_PACKET = 0, DOT1X_METHOD_IDENTITY_AGAIN = 1, DOT1X_METHOD_STOP = 2 };
// A method's handler: for a packet, may set *response to a new[]-allocated
// EAP packet (its length in its bytes 2-3). 0, or -1.
typedef int (*Dot1xMethodHandler)(DOT1X_SUPP_app* supp, int event, const uint8_t* eap, size_t length,
                                  uint8_t** response);
struct Dot1xMethod {
  Dot1xMethodHandler handler;
  int type;
};

struct DOT1X_SUPP_app {
  std::atomic<int> state{DOT1X_DISCONNECTED};
  int userLogoff = 0, logoffSent = 0, reqId = 0, reqAuth = 0, eapSuccess = 0, eapFail = 0;
  int startCount = 0;
  int previousId = 256;
  std::atomic<int> authWhile{-1}, heldWhile{-1}, startWhen{-1};  // seconds, -1 idle
  int initialize = 0, portEnabled = 0;
  int receivedId = 0;
  std::atomic<int> suppStatus{0};  // 1 authorized
  int authPeriod = 30, heldPeriod = 60, startPeriod = 30, maxStart = 3;
  uint8_t authenticator[6];
  char identity[256];
  char password[256];
  uint8_t sessionKey[256];
  size_t sessionKeyLength = 0;
  const Dot1xMethod* method = nullptr;
  uint8_t* pending = nullptr;  // the method's response, new[]
  WDOG_ID watchdog = nullptr;
  TASK_ID task = 0;
  MSG_Q_ID queue = nullptr;
  EAPOL_SLOT_app* slot = nullptr;
  char device[16];
  int unit = 0;
  std::atomic<uint32_t> startsSent{0};
};

// The logon; 0, or -1 for a missing text or one longer than 255 characters.
int usrDot1xSuppLogonSet(const char* identity, const char* password);
// Registers the method table; 0, or -1.
int dot1xSuppLibInit(int count, const Dot1xMethod* methods);
int usrDot1xSuppLibInit();
int dot1xSuppMD5Handler(DOT1X_SUPP_app* supp, int event, const uint8_t* eap, size_t length, uint8_t** response);

DOT1X_SUPP_app* dot1xSuppInit_app(int unit, const char* device);
void dot1xSuppStop_app(DOT1X_SUPP_app* supp);
void dot1xSuppShow(const DOT1X_SUPP_app* supp);
int dot1xSuppTxStart_app(DOT1X_SUPP_app* supp);
// One evaluation of the PAE state machine.
void dot1xSuppStateUpdate_app(DOT1X_SUPP_app* supp);
// EAP and EAPOL-Key processing of one received copy; 0 when the state
// machine is to be evaluated, -1 otherwise.
int dot1xSuppEapProcess_app(DOT1X_SUPP_app* supp, const uint8_t* eap, size_t length);
int dot1xSuppKeyProcess_app(DOT1X_SUPP_app* supp, const uint8_t* frame, size_t length);
// The key an EAPOL-Key body (from the descriptor type on) carries after its
// 44 fixed bytes, deciphered in place in `key` (key_length bytes, at most
// 13) with RC4 keyed by the body's 16-byte key IV followed by the session
// key. 0, or -1 when the cipher cannot be keyed.
int dot1xSuppKeyDecipher_app(const DOT1X_SUPP_app* supp, const uint8_t* body, size_t key_length, uint8_t* key);

// Start-up: the logon, the methods, the EAPOL layer on the WAN driver and the
// supplicant. 0, or -1 after a failure (printed).
int usrDot1xSuppInit(const char* identity, const char* password);
void usrDot1xSuppStop();
void usrDot1xSuppShow();
void usrDot1xSuppStart();
// The supplicant started by usrDot1xSuppInit, or null.
DOT1X_SUPP_app* usrDot1xSuppGet();
