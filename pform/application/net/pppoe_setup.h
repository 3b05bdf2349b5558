// PPP over Ethernet on the WAN port (network modes PPPD and PPPS): the PPP
// framework, the link profile and the PPPoE stack built with the telephone's
// parameters, the reactions to the framework's callbacks (default route,
// completion of the network configuration, reconnection), the IPCP hooks
// that record the negotiated addresses and DNS servers, and the closing of a
// session left over from before a restart. Not the PPP engine: that is the
// operating system's framework (vx_ppp.h).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vx_ppp.h"

// Polled by the network configuration of the bring-up: 1 once the default
// route through the peer is in place.
extern std::atomic<uint32_t> pppoe_success;   // the bring-up waits on it in another task

// The framework's creation parameters.
struct PPP_FRAMEWORK_PARAMS_app {
  char name[32];
  unsigned control_tasks;  // 1
  unsigned data_tasks;     // 1
  unsigned control_queue;  // 2,048
  unsigned data_queue;     // 2,048
  PART_ID memory;
  int net_stack;
  int sio_channels;  // 1, for the serial adapter
};
// Clears and fills the record; 0, or -1 for a null record.
int pppFrameworkParametersValidate(PPP_FRAMEWORK_PARAMS_app* params);
// Copies at most 31 characters; prints "pppStringParameterCopy: NULL field\n"
// and returns -1 for a missing target or source.
int pppStringParameterCopy(char* target, const char* source);

// The framework, its components and the set-up steps.
PFW_OBJ_ID pppBasicFrameworkCreate(PPP_FRAMEWORK_PARAMS_app* params);
int usrBasicPPPFrameworkInit();
int usrBasicPPPProfileInit();
int usrBasicPPPClientConfig();
int usrBasicPPPoE1Init();
int pppOe1ClientConfig(PFW_PROFILE_ID profile);
// pfwInit and the four steps, each announced by its name; registers the
// IPCP hooks, the session report and the shell operations.
int windnetPPPDemoStartup();

// Sets an address parameter for both sides, local first: "Local:%sNot
// Negotiable:%s" with an address, "Local:%sNegotiable:" without, and the
// same for "Remote:"; the negotiation word is "Negotiation Required," for 1,
// else "Negotiation Not Required,". 0, or -1 when a value is refused.
int pppAddressSet(PFW_PROFILE_ID profile, const char* parameter, const char* local, const char* remote,
                  int negotiation_required);

// The objects of the set-up, for the shell and the tests.
PFW_OBJ_ID pppoe_framework();
PFW_PROFILE_ID pppoe_base_profile();
PFW_PROFILE_ID pppoe_profile();
PFW_STACK_ID pppoe_stack();

// The IPCP hooks: the options IPCP accepted for the telephone and of the peer.
void build_ip_ppp_accepted_parameters(const uint8_t* local_options, size_t local_length,
                                      const uint8_t* remote_options, size_t remote_length);
void build_dns_addr_accepted_parameters(const uint8_t* local_options, size_t local_length,
                                        const uint8_t* remote_options, size_t remote_length);

// The fast-reconnection pair: a session id and the concentrator's MAC.
struct pppoe_session_pair {
  uint16_t session_id;
  uint8_t mac[6];
};
// The current session's (recorded when a session is established) and the
// previous session's (loaded from the boot environment at start).
extern pppoe_session_pair pppoe_current_session;
extern pppoe_session_pair pppoe_previous_session;
// Writes the current pair to PPPOE_SESSION ("%x") and PPPOE_DESTMAC.
void set_pppoe_info_for_fast_connection();
// Reads the two keys into the previous pair; a missing or unreadable key
// leaves the session id 0 or the MAC address as it was.
void get_pppoe_info_for_fast_connection();
// The PPPoE layer's report of a new session: recorded and saved.
void pppoe_session_established(uint16_t session_id, const uint8_t* concentrator_mac);

// The raw frames of the previous session, 26 and 20 bytes.
constexpr size_t LCPT_DATA_LENGTH = 26;
constexpr size_t PADT_DATA_LENGTH = 20;
void build_lcpt_data(uint8_t* frame, const pppoe_session_pair& pair, const uint8_t* own_mac);
void build_padt_data(uint8_t* frame, const pppoe_session_pair& pair, const uint8_t* own_mac);
int send_lcpt();
int send_padt();
// Ends a session left over from before a restart: an LCP Terminate-Request
// and a PADT to the previous pair. Without a saved pair nothing is sent.
int close_old_pppoe_connection();

// The shell's operations.
int pppOe1Connect();
int pppOe1StackDelete();
int CleanOldNetwork();
int pppAddComponent(const char* name);
int pppSysProfileCreate();
int pppOeSysProfileCreate();

// The route task's entry (task "AddRoute").
void AddRoute_App(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                  intptr_t);
