// The operating system's PPP framework as the network set-up calls it: one
// framework of components, link profiles of named parameters (values are
// texts such as "Local:Negotiation Not Required,Negotiable:1492"), stacks
// built from a profile, and connections over them with their upcalls. The
// PPP-over-Ethernet component runs discovery and the session on a driver of
// the multiplexer; once IPCP is open the link is the interface "ppp0" of the
// telephone's stack. Callbacks and upcalls run in the framework's task.
#pragma once
#include <cstddef>
#include <cstdint>

#include "vxworks.h"

typedef struct sim_pfw* PFW_OBJ_ID;
typedef struct sim_pfw_profile* PFW_PROFILE_ID;
typedef struct sim_pfw_stack* PFW_STACK_ID;
typedef struct sim_mem_part* PART_ID;

// The system memory partition and the network stack instance of the calling
// task's virtual stack, as the framework's creation takes them.
PART_ID pfwSystemPartition();
int pfwCurrentVirtualStack();

// The framework library; OK.
STATUS pfwInit();
// Creates the framework; null when one of that name exists or a size is 0.
// The queue sizes and task counts are recorded; one task ("tPfwJob") runs
// the framework's work.
PFW_OBJ_ID pfwCreate(const char* name, unsigned control_queue_size, unsigned data_queue_size,
                     unsigned control_tasks, unsigned data_tasks, PART_ID memory, int net_stack);
// The framework of that name, or null.
PFW_OBJ_ID pfwObjGet(const char* name);

// The components; OK, or ERROR without a framework or for one made already.
STATUS pppFramingLayerCreate(PFW_OBJ_ID pfw);
STATUS pppAdapterLayerCreate(PFW_OBJ_ID pfw);
STATUS pppAsyncFramingComponentCreate(PFW_OBJ_ID pfw);
STATUS sioAdapterCreate(PFW_OBJ_ID pfw, int channels);
STATUS muxAdapterCreate(PFW_OBJ_ID pfw);
STATUS pppControlLayerCreate(PFW_OBJ_ID pfw);
STATUS lcpComponentCreate(PFW_OBJ_ID pfw);
STATUS pppIpcpComponentCreate(PFW_OBJ_ID pfw);
STATUS pppChapComponentCreate(PFW_OBJ_ID pfw);
STATUS pppPapComponentCreate(PFW_OBJ_ID pfw);
STATUS pppNetworkLayerCreate(PFW_OBJ_ID pfw);
STATUS pppVjcComponentCreate(PFW_OBJ_ID pfw);
STATUS pppInterfaceLayerCreate(PFW_OBJ_ID pfw);
STATUS pppVsEndComponentCreate(PFW_OBJ_ID pfw);
// The PPP-over-Ethernet component; its two values are recorded, not interpreted.
STATUS pppOEthernetCreate(PFW_OBJ_ID pfw, int value1, int value2);

// Profiles. A base profile starts empty; a derived one starts as a copy of
// its base. Null for a missing framework, name or base, or a name in use.
PFW_PROFILE_ID pfwBaseProfileCreate(PFW_OBJ_ID pfw, const char* name);
PFW_PROFILE_ID pfwProfileCreate(const char* name, PFW_PROFILE_ID base);
// The id of a parameter name ("lcp_MRU", "_add_dynamic_PPP_CHAP", ...), or 0
// for a name the framework does not know.
int pfwParameterIdGet(PFW_OBJ_ID pfw, const char* name);
// Applies one value to the parameter. "Local:" or "Remote:" alone clears that
// side; "Side:Range:a,b,c" and "Side:Alternate:v" add a range or an
// alternative; "Side:<negotiation>:v" sets the value. OK, or ERROR for an
// unknown id or profile, or a null value.
STATUS pfwProfileSet(PFW_PROFILE_ID profile, int parameter_id, const char* value);
// Every value set on that parameter in the profile (a derived profile's
// begin with its base's), in order, each ended by a newline; "" when none.
// The text is a copy, valid in the calling thread until its next call.
// For tests and the console.
const char* pfwProfileValueGet(PFW_PROFILE_ID profile, const char* name);

// Stacks. The callbacks run later in the framework's task, in the order
// add complete, delete complete, add error, delete error.
typedef void (*PFW_STACK_CALLBACK)(PFW_STACK_ID stack, void* user_handle);
struct PFW_STACK_OBJ_CALLBACKS {
  PFW_STACK_CALLBACK stackAddComplete;
  PFW_STACK_CALLBACK stackDeleteComplete;
  PFW_STACK_CALLBACK stackAddError;
  PFW_STACK_CALLBACK stackDeleteError;
};
// Starts adding a stack of the profile; the stack, or null for a missing
// profile. The add error callback reports a profile that cannot carry
// PPP over Ethernet (no device of that name and unit, no PPPoE component).
PFW_STACK_ID pfwStackAdd(PFW_PROFILE_ID profile, const PFW_STACK_OBJ_CALLBACKS* callbacks, void* user_handle);
// Starts deleting the stack: an open session is ended (LCP Terminate-Request
// and PADT), the interface removed; then the delete complete callback, after
// which the stack is gone. OK, or ERROR for a stack that is not there.
STATUS pfwStackDelete(PFW_STACK_ID stack);
// Frees the stack at once, with no callback; OK or ERROR.
STATUS pfwStackDestroy(PFW_STACK_ID stack);
// The stack's number (1, 2, ... in the order of adding), or -1.
int pfwStackIdGet(PFW_STACK_ID stack);

// Connections. Upcalls run in the framework's task; unused slots are null.
typedef void (*PPP_CONNECTION_UPCALL)(void* user_handle, PFW_STACK_ID stack);
struct PPP_CONNECTION_UPCALLS {
  PPP_CONNECTION_UPCALL pppOpened;  // IPCP open, the interface up
  PPP_CONNECTION_UPCALL pppClosed;  // the connection ended (see pppConnectionCloseCause)
  PPP_CONNECTION_UPCALL pppLcpUp;
  PPP_CONNECTION_UPCALL pppLcpDown;
  PPP_CONNECTION_UPCALL pppAuthUp;
  PPP_CONNECTION_UPCALL pppAuthDown;
};
// Opens the connection of an added stack: PPPoE discovery, LCP,
// authentication, IPCP. OK, or ERROR for a stack not added or open already.
STATUS pppConnectionOpen(PFW_STACK_ID stack, const PPP_CONNECTION_UPCALLS* upcalls, void* user_handle);
// Closes it (LCP Terminate-Request, then PADT); the closed upcall follows.
STATUS pppConnectionClose(PFW_STACK_ID stack);
// Why the connection of the stack ended, asked in the closed upcall.
enum PppCloseCause {
  PPP_CLOSE_LINK_FAILURE = 0,  // the peer ended it or stopped answering
  PPP_CLOSE_AUTH_FAILURE = 1,  // the peer refused the user name and password
  PPP_CLOSE_REQUESTED = 2,     // pppConnectionClose or pfwStackDelete
};
int pppConnectionCloseCause(PFW_STACK_ID stack);
// The interface of the open connection ("ppp0"), or null.
const char* pppConnectionIfName(PFW_STACK_ID stack);

// The PPP security secrets table (link, index) -> protocol, identity and
// secret. Secrets are never printed. OK, or ERROR for a null text or a
// status other than 1 (invalid: removes the entry) or 2 (valid).
constexpr int PPP_SECRET_PROTOCOL_PAP = 1;
constexpr int PPP_SECRET_PROTOCOL_CHAP_MD5 = 2;
constexpr int PPP_SECRET_STATUS_INVALID = 1;
constexpr int PPP_SECRET_STATUS_VALID = 2;
STATUS m2pppSecretsEntrySet(unsigned link, unsigned index, const char* identity, const char* secret, int protocol,
                            int status);
STATUS m2pppSecuritySecretsLibInit();
STATUS m2pppLibInit();

// Hooks in the IPCP layer, called once IPCP has accepted its parameters and
// before the framework applies them: the configuration options (RFC 1332
// layout, type, length, data) the telephone's side was acknowledged for and
// those it acknowledged of the peer. The first hook comes before the
// interface is set up, the second before the DNS servers go to the resolver.
typedef void (*PppIpcpAcceptedHook)(const uint8_t* local_options, size_t local_length, const uint8_t* remote_options,
                                    size_t remote_length);
void pppIpcpAcceptedHooksSet(PppIpcpAcceptedHook ip_address_hook, PppIpcpAcceptedHook dns_hook);
// The data of the first option of that type in an option list, or null;
// its data length in *length.
const uint8_t* pppOptionFind(const uint8_t* options, size_t length, uint8_t type, size_t* data_length);

// Reported by the PPP-over-Ethernet component when discovery has given it a
// session: the session id and the access concentrator's MAC address.
typedef void (*PppOeSessionHook)(uint16_t session_id, const uint8_t* concentrator_mac);
void pppOeSessionHookSet(PppOeSessionHook hook);
