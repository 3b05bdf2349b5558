// PPP over Ethernet on the WAN port: builds the framework, the base link
// profile and the PPPoE profile and stack with the telephone's parameters,
// reacts to the stack callbacks and connection upcalls (route task,
// reconnection), records what IPCP accepted, keeps the fast-reconnection
// pair in the boot environment and closes a session left from before.
#include "pform/application/net/pppoe_setup.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "bsp/lcd/dispdrv.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/net/dhcp_msg.h"
#include "pform/application/net/net_start.h"
#include "pform/application/net/netutl.h"
#include "pform/application/uiu/text_panel.h"
#include "target/boot.h"
#include "target/shell.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

// Brings up the PPPoE link in steps that each use the handle left by the one before, then lets
// framework callbacks run it. An added stack stores the login and opens a connection, an opened
// connection spawns the route task that ends by setting pppoe_success, and a closed one deletes
// its stack, whose delete callback adds a fresh one unless a reboot is under way. The handles in
// the unnamed namespace are shared by the set-up steps, the callbacks and the shell operations.
// Separately, each established session is saved to the environment, and
// get_pppoe_info_for_fast_connection must run before close_old_pppoe_connection has a pair to
// close.
std::atomic<uint32_t> pppoe_success{0};
pppoe_session_pair pppoe_current_session = {0, {0, 0, 0, 0, 0, 0}};
pppoe_session_pair pppoe_previous_session = {0, {0, 0, 0, 0, 0, 0}};

namespace {

constexpr const char* kFrameworkName = "DRN";
constexpr const char* kBaseProfile = "pppBasicLinkProfile";
constexpr const char* kPppoeProfile = "pppOe1SysProfile";
constexpr const char* kNotNegotiable = "Negotiation Not Required,Not Negotiable";

PPP_FRAMEWORK_PARAMS_app g_params;
PFW_OBJ_ID g_pfw = nullptr;
PFW_PROFILE_ID g_base = nullptr;
PFW_PROFILE_ID pppOe1SysProfile = nullptr;
PFW_STACK_ID pppOe1Stack = nullptr;

void pppOe1StackAddCompleteCallback(PFW_STACK_ID stack, void*);
void pppOe1StackDeleteCompleteCallback(PFW_STACK_ID stack, void*);
void pppOe1StackAddErrorCallback(PFW_STACK_ID stack, void*);
void pppOe1StackDeleteErrorCallback(PFW_STACK_ID stack, void*);
void pppOe1ConnectionOpened(void*, PFW_STACK_ID stack);
void pppOe1ConnectionClosed(void*, PFW_STACK_ID stack);

// Both places that add a stack, add_stack and pppOe1ClientConfig, pass this table, so a
// reconnected stack reacts just as the first one did.
const PFW_STACK_OBJ_CALLBACKS pppOe1Callbacks = {pppOe1StackAddCompleteCallback, pppOe1StackDeleteCompleteCallback,
                                                 pppOe1StackAddErrorCallback, pppOe1StackDeleteErrorCallback};
const PPP_CONNECTION_UPCALLS pppOe1Upcalls = {pppOe1ConnectionOpened, pppOe1ConnectionClosed, nullptr, nullptr,
                                              nullptr, nullptr};

// The comma expression registers the hook during static initialisation. The hook only forgets the
// handles and deletes nothing through the framework; g_params needs no reset because
// pppFrameworkParametersValidate clears it before use.
const bool g_reset_hooked = (sim::add_reset_hook([] {
                               g_pfw = nullptr;
                               g_base = pppOe1SysProfile = nullptr;
                               pppOe1Stack = nullptr;
                               pppoe_success = 0;
                               pppoe_current_session = pppoe_session_pair{0, {0, 0, 0, 0, 0, 0}};
                               pppoe_previous_session = pppoe_session_pair{0, {0, 0, 0, 0, 0, 0}};
                             }),
                             true);

// One value of a named parameter.
int set(PFW_PROFILE_ID profile, const char* name, const char* value) {
  // The name is resolved to an id through g_pfw on each call, so the framework must exist first.
  // Callers set one name several times, with one text for each side or aspect, such as a fixed
  // value and then a range.
  return pfwProfileSet(profile, pfwParameterIdGet(g_pfw, name), value) == OK ? 0 : -1;
}

void banner(const char* name) {
  const char* line = "#############################################\n";
  vx::printf("%s%s\n%s", line, name, line);
}

const char* env_or_empty(const char* key) {
  // A missing key becomes an empty text, because a std::string must not be built from a null
  // pointer.
  const char* v = sys_getenv(key);
  return v ? v : "";
}

// One hexadecimal number of a saved key at *p, at most `max`: the whole
// number is read before it is weighed, so that a longer one is refused and
// never cut to fit. *p moves past it.
bool hex_field(const char** p, unsigned long max, unsigned long* out) {
  // Works on a copy of the pointer, so a refused number leaves both *p and *out untouched.
  const char* at = *p;
  while (*at == ' ' || *at == '\t') ++at;
  // strtoul would take a sign and wrap the value, so signs are refused before it runs. The cast
  // matters because isxdigit is undefined for negative char values. A 0x prefix still passes,
  // since strtoul takes it in base 16.
  if (*at == '-' || *at == '+' || !std::isxdigit((unsigned char)*at)) return false;
  char* end = nullptr;
  // strtoul sets errno only on overflow and never clears it, so a stale ERANGE would reject a good
  // number.
  errno = 0;
  unsigned long v = std::strtoul(at, &end, 16);
  // With max 0xFFFF the text "12345" is read as 0x12345 and refused, rather than becoming 0x2345.
  if (end == at || errno == ERANGE || v > max) return false;
  *out = v;
  *p = end;
  return true;
}

// Selects the port for the whole link: cpmac unit 0 for type 1, esw unit 3 for any other type. The
// PPPoE profile and CleanOldNetwork both follow it.
bool nat_type() { return DRN48XX_get_network_type() == 1; }

// High byte first, as network headers need: 0x8864 is stored as 88 64 whatever the processor's
// byte order. Writing single bytes also avoids any alignment demand on p.
void put16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}

// A pair worth closing: a session id and a concentrator's address.
bool pair_saved(const pppoe_session_pair& p) {
  // Both halves are tested because they are loaded from separate keys, and one may be readable
  // while the other is not.
  static const uint8_t zero[6] = {0, 0, 0, 0, 0, 0};
  return p.session_id != 0 && std::memcmp(p.mac, zero, 6) != 0;
}

std::string dotted_of(const uint8_t* d) {
  char t[18];
  std::snprintf(t, sizeof t, "%u.%u.%u.%u", d[0], d[1], d[2], d[3]);
  return t;
}

// Gives the dotted address, or an empty string when the option is absent or its data is not
// exactly 4 bytes; the hooks take empty as "not negotiated".
std::string address_option(const uint8_t* options, size_t length, uint8_t type) {
  size_t n = 0;
  const uint8_t* d = pppOptionFind(options, length, type, &n);
  return d && n == 4 ? dotted_of(d) : std::string();
}

// Needs the profile from usrBasicPPPoE1Init. A non-null result means only that the stack was
// accepted; the connection is opened later, in pppOe1StackAddCompleteCallback.
void add_stack(const char* failure) {
  pppOe1Stack = pfwStackAdd(pppOe1SysProfile, &pppOe1Callbacks, nullptr);
  if (!pppOe1Stack) vx::printf("%s", failure);
}

// ---- stack callbacks ----
void pppOe1StackAddCompleteCallback(PFW_STACK_ID stack, void*) {
  const char* id = env_or_empty("ADSL_ID");
  std::string user = id;  // copied: the environment's texts move on a compaction
  std::string pass = env_or_empty("ADSL_PASS");
  // The same login is entered once for CHAP and once for PAP, as the base profile allows for
  // either. Both entries must be in place before the connection is opened, since authentication
  // may need them straight away.
  m2pppSecretsEntrySet(0, 1, user.c_str(), pass.c_str(), PPP_SECRET_PROTOCOL_CHAP_MD5, PPP_SECRET_STATUS_VALID);
  m2pppSecretsEntrySet(0, 1, user.c_str(), pass.c_str(), PPP_SECRET_PROTOCOL_PAP, PPP_SECRET_STATUS_VALID);
  pppConnectionOpen(stack, &pppOe1Upcalls, nullptr);
}

void pppOe1StackAddErrorCallback(PFW_STACK_ID stack, void*) {
  vx::printf("pppOe1StackAddErrorCallback :Error adding Stack 0x%x\n", (unsigned)(uintptr_t)stack);
  // When this deletion completes, pppOe1StackDeleteCompleteCallback adds a new stack, so a failed
  // add leads to another attempt.
  pfwStackDelete(stack);
}

void pppOe1StackDeleteCompleteCallback(PFW_STACK_ID stack, void*) {
  vx::printf("Stack %d is Deleted.\n", pfwStackIdGet(stack));
  // The handle is cleared only if it still names this stack, so a late callback for an older stack
  // cannot wipe out its successor's handle.
  if (stack == pppOe1Stack) pppOe1Stack = nullptr;
  // This is the reconnection: each deleted stack is replaced from the same profile. The reboot
  // flag stops the cycle, otherwise a new session would be opened while the telephone is going
  // down.
  if (!ppp_get_reboot_flag()) add_stack("pppOe1Connect: failed to add the stack \n");
}

void pppOe1StackDeleteErrorCallback(PFW_STACK_ID stack, void*) {
  if (stack == pppOe1Stack) pppOe1Stack = nullptr;
  // Falls back to destroying a stack that could not be deleted normally. This handler adds no
  // replacement itself.
  pfwStackDestroy(stack);
}

// ---- connection upcalls ----
void pppOe1ConnectionOpened(void*, PFW_STACK_ID stack) {
  vx::printf("Opened PPP connection on stack ID %d\n", pfwStackIdGet(stack));
  if (const char* ifname = pppConnectionIfName(stack)) ppp_set_ifName(ifname);
  KPLCD_Clear(0);
  KPLCD_XY_Set(0, 0);
  KPLCD_Display("IP ESTABLISHED");
  KPLCD_XY_Set(0, 1);
  KPLCD_Display(main_mcb.ppp_local_addr);
  dispdrv_databuf_flush();
  // The route work runs in its own task because AddRoute_App sleeps for two seconds, which would
  // otherwise hold up the framework's upcall.
  if (taskSpawn("AddRoute", 50, 0, 4096, AddRoute_App) == ERROR)
    vx::printf("[BOOTMSG]PPPoE: Can not create AddRoute task.\n");
}

void pppOe1ConnectionClosed(void*, PFW_STACK_ID stack) {
  // The cause is read before the stack is asked to go. The deletion that follows is also what
  // starts the reconnection. Causes other than an authentication or link failure send no network
  // event.
  int cause = pppConnectionCloseCause(stack);
  pfwStackDelete(stack);
  vx::printf("Closed PPP connection on stack ID %d\n", pfwStackIdGet(stack));
  // the network event tells MAIN (and the network configuration) why
  if (cause == PPP_CLOSE_AUTH_FAILURE) cm_send_to_network_message(NETWORK_EVENT_PPPOE, 1, 0, nullptr);
  else if (cause == PPP_CLOSE_LINK_FAILURE) cm_send_to_network_message(NETWORK_EVENT_PPPOE, 0, 0, nullptr);
}

}  // namespace

// ---- framework ----
int pppStringParameterCopy(char* target, const char* source) {
  if (!target || !source) {
    vx::printf("pppStringParameterCopy: NULL field\n");
    return -1;
  }
  // The limit of 32 matches PPP_FRAMEWORK_PARAMS_app::name, so any other target must be at least
  // that large. snprintf terminates the text even when it cuts it at 31 characters.
  std::snprintf(target, 32, "%s", source);
  return 0;
}

// Despite its name it checks only the pointer: whatever the caller had put in the record is
// overwritten with the fixed set-up.
int pppFrameworkParametersValidate(PPP_FRAMEWORK_PARAMS_app* p) {
  if (!p) return -1;
  *p = PPP_FRAMEWORK_PARAMS_app{};
  pppStringParameterCopy(p->name, kFrameworkName);
  p->control_tasks = 1;
  p->data_tasks = 1;
  p->control_queue = 2048;
  p->data_queue = 2048;
  p->memory = pfwSystemPartition();
  p->net_stack = pfwCurrentVirtualStack();
  p->sio_channels = 1;
  return 0;
}

PFW_OBJ_ID pppBasicFrameworkCreate(PPP_FRAMEWORK_PARAMS_app* p) {
  if (!p) return nullptr;
  // A framework already registered under this name is returned as it is, without creating its
  // components a second time. The name must therefore be filled in before the call.
  if (PFW_OBJ_ID existing = pfwObjGet(p->name)) return existing;
  PFW_OBJ_ID pfw = nullptr;
  if (pfwInit() == OK)
    pfw = pfwCreate(p->name, p->control_queue, p->data_queue, p->control_tasks, p->data_tasks, p->memory,
                    p->net_stack);
  bool ok = pfw != nullptr;
  // The && chain stops at the first failure. Each layer is created ahead of the components that
  // belong to it, for example the control layer before LCP, IPCP, CHAP and PAP, so keep that order
  // when adding one.
  ok = ok && pppFramingLayerCreate(pfw) == OK && pppAdapterLayerCreate(pfw) == OK &&
       pppAsyncFramingComponentCreate(pfw) == OK && sioAdapterCreate(pfw, p->sio_channels) == OK &&
       muxAdapterCreate(pfw) == OK && pppControlLayerCreate(pfw) == OK && lcpComponentCreate(pfw) == OK &&
       pppIpcpComponentCreate(pfw) == OK && pppChapComponentCreate(pfw) == OK && pppPapComponentCreate(pfw) == OK &&
       pppNetworkLayerCreate(pfw) == OK && pppVjcComponentCreate(pfw) == OK && pppInterfaceLayerCreate(pfw) == OK &&
       pppVsEndComponentCreate(pfw) == OK;
  if (!ok) {
    vx::printf("pppBasicFrameworkCreate: Could not create framework\n");
    return nullptr;
  }
  return pfw;
}

int usrBasicPPPFrameworkInit() {
  pppFrameworkParametersValidate(&g_params);
  g_pfw = pppBasicFrameworkCreate(&g_params);
  if (!g_pfw) {
    vx::printf("usrBasicPPPFrameworkInit: Could not create PPP framework\n");
    return -1;
  }
  return 0;
}

int usrBasicPPPProfileInit() {
  g_base = pfwBaseProfileCreate(g_pfw, kBaseProfile);
  if (!g_base) {
    vx::printf("usrBasicPPPProfileInit:Could not create base profile\n");
    return -1;
  }
  set(g_base, "_add_static_PPP_LCP", "");
  set(g_base, "lcp_echoRequestSendInterval", "180");
  set(g_base, "lcp_maxUnAckedEchoRequests", "3");
  set(g_base, "lcp_magicNumber", "Remote:Negotiation Not Required,Not Negotiable:1");
  set(g_base, "lcp_magicNumber", "Remote:Range:1,2147483647,0");
  set(g_base, "lcp_fcsAlternatives", "Remote:Negotiation Not Required,Not Negotiable:1");
  set(g_base, "lcp_fcsAlternatives", "Remote:Alternate:2");
  // These names match components that pppBasicFrameworkCreate has already put into the framework;
  // the profile selects from those.
  for (const char* c : {"_add_dynamic_PPP_CHAP", "_add_dynamic_PPP_PAP", "_add_dynamic_VJC", "_add_static_PPP_VS_END",
                        "_add_static_PPP_IPCP"})
    set(g_base, c, "");
  // The secrets library is initialised here, before any stack exists, because the add-complete
  // callback stores the login through it.
  m2pppSecuritySecretsLibInit();
  m2pppLibInit();
  return 0;
}

// Completes the base profile, so it must follow usrBasicPPPProfileInit and precede
// usrBasicPPPoE1Init, which derives from that profile. The framework's own default route is
// switched off because AddRoute_App adds it through the peer.
int usrBasicPPPClientConfig() {
  pppOEthernetCreate(g_pfw, 3, 2);
  if (!g_base) return -1;
  // CHAP asked of the peer, PAP as its alternative
  for (const char* v : {"Remote:", "Local", "Remote:Negotiation Not Required,Not Negotiable:c223",
                        "Remote:Negotiation Not Required,Not Negotiable:c023",
                        "Remote:Negotiation Not Required,Not Negotiable:c223", "Remote:Alternate:c023"})
    set(g_base, "lcp_authProtocol", v);
  for (const char* p : {"lcp_PFCompression", "lcp_ACFCompression"}) {
    set(g_base, p, "Remote:Negotiation Not Required,Not Negotiable");
    set(g_base, p, "Local:Negotiation Not Required,Not Negotiable");
  }
  set(g_base, "ipcp_vjcParams", "Local:Negotiation Not Required,Not Negotiable:002d0f01");
  set(g_base, "ipcp_vjcParams", "Remote:Negotiation Not Required,Not Negotiable:002d0f01");
  set(g_base, "end_setDefaultRoute", "FALSE");
  return 0;
}

int usrBasicPPPoE1Init() {
  pppOe1SysProfile = pfwProfileCreate(kPppoeProfile, g_base);
  if (!pppOe1SysProfile) return -1;
  PFW_PROFILE_ID p = pppOe1SysProfile;
  set(p, "_remove_SIO_ADAPTER", "");
  set(p, "_remove_ASYNC_FRAMING", "");
  // These options concern serial framing or header compression, which a PPPoE link does not use in
  // the same way, so the derived profile sets both sides anew instead of relying on the base
  // values.
  for (const char* o : {"lcp_ACCM", "lcp_ACFCompression", "lcp_fcsAlternatives", "lcp_PFCompression", "ipcp_vjcParams"}) {
    set(p, o, "Local:");
    set(p, o, "Remote:");
  }
  // The two service types are the EtherTypes of PPPoE session and discovery frames, the same ones
  // the build functions below write. The MRU of 1492 is the 1500-byte Ethernet payload less 6
  // bytes of PPPoE header and 2 of PPP protocol number.
  bool nat = nat_type();
  set(p, "muxDevName", nat ? "cpmac" : "esw");
  set(p, "muxDevUnit", nat ? "0" : "3");
  set(p, "muxSvcType", "0x8864:0x8863");
  set(p, "lcp_MRU", "Local:Negotiation Not Required,Negotiable:1492");
  set(p, "lcp_MRU", "Remote:Negotiation Not Required,Not Negotiable:1492");
  set(p, "lcp_MRU", "Local:Range:576,1492,0");
  set(p, "lcp_MRU", "Remote:Range:576,1492,0");
  return pppOe1ClientConfig(p);
}

int pppOe1ClientConfig(PFW_PROFILE_ID profile) {
  set(profile, "pppOE_connectionMode", "0x2");
  set(profile, "pppOE_svcName", "");
  // One copy serves both the CHAP and PAP names. It comes from the same key as the secrets entered
  // in the add-complete callback, so the name in the profile and the name in the secrets agree.
  std::string user = env_or_empty("ADSL_ID");
  set(profile, "chap_localUserName", user.c_str());
  set(profile, "pap_localUserName", user.c_str());
  // With no addresses given and negotiation required, this sets "Local:Negotiation
  // Required,Negotiable:" and the same for "Remote:", leaving both addresses to IPCP.
  pppAddressSet(profile, "ipcp_ipAddr", nullptr, nullptr, 1);
  // Adding the stack comes last because its callbacks can open the connection from here on, so the
  // profile must already be complete.
  pppOe1Stack = pfwStackAdd(profile, &pppOe1Callbacks, nullptr);
  if (!pppOe1Stack) {
    vx::printf("pppOe1ClientConfig: failed to add the stack \n");
    return -1;
  }
  return 0;
}

int pppAddressSet(PFW_PROFILE_ID profile, const char* parameter, const char* local, const char* remote,
                  int negotiation_required) {
  const char* word = negotiation_required == 1 ? "Negotiation Required," : "Negotiation Not Required,";
  // The longest fixed text, "Remote:Negotiation Not Required,Not Negotiable:", takes 47
  // characters, leaving 48 for an address before snprintf cuts it; a dotted address needs at most
  // 15.
  char l[96], r[96];
  if (local) std::snprintf(l, sizeof l, "Local:%sNot Negotiable:%s", word, local);
  else std::snprintf(l, sizeof l, "Local:%sNegotiable:", word);
  if (remote) std::snprintf(r, sizeof r, "Remote:%sNot Negotiable:%s", word, remote);
  else std::snprintf(r, sizeof r, "Remote:%sNegotiable:", word);
  // Both sides are set even when the first is refused; the result is 0 only if both were accepted.
  int a = set(profile, parameter, l);
  int b = set(profile, parameter, r);
  return a == 0 && b == 0 ? 0 : -1;
}

int windnetPPPDemoStartup() {
  pfwInit();
  // The hooks go in before any step runs, because the last step adds the stack and the first
  // session could otherwise pass unrecorded.
  pppIpcpAcceptedHooksSet(build_ip_ppp_accepted_parameters, build_dns_addr_accepted_parameters);
  pppOeSessionHookSet(pppoe_session_established);
  vx::printf("usrBasicPPPFrameworkInit () \n");
  usrBasicPPPFrameworkInit();
  vx::printf("usrBasicPPPProfileInit () \n");
  usrBasicPPPProfileInit();
  vx::printf("usrBasicPPPClientConfig () \n");
  usrBasicPPPClientConfig();
  vx::printf("usrBasicPPPoE1Init () \n");
  usrBasicPPPoE1Init();
  sim::shell_add_symbol("pppOe1Connect", &pppOe1Connect);
  sim::shell_add_symbol("pppOe1StackDelete", &pppOe1StackDelete);
  sim::shell_add_symbol("CleanOldNetwork", &CleanOldNetwork);
  sim::shell_add_symbol("pppAddComponent", &pppAddComponent);
  sim::shell_add_symbol("pppSysProfileCreate", &pppSysProfileCreate);
  sim::shell_add_symbol("pppOeSysProfileCreate", &pppOeSysProfileCreate);
  return 0;
}

// These return null until the matching set-up step has succeeded, and again after the reset hook
// has run. The stack also becomes null between a deletion and the next add.
PFW_OBJ_ID pppoe_framework() { return g_pfw; }
PFW_PROFILE_ID pppoe_base_profile() { return g_base; }
PFW_PROFILE_ID pppoe_profile() { return pppOe1SysProfile; }
PFW_STACK_ID pppoe_stack() { return pppOe1Stack; }

// ---- IPCP hooks ----
void build_ip_ppp_accepted_parameters(const uint8_t* local, size_t local_length, const uint8_t* remote,
                                      size_t remote_length) {
  // Option 3 is the IPCP IP address. The peer's becomes the gateway that AddRoute_App uses, the
  // local one the telephone's own address. A side without the option keeps its earlier value.
  std::string peer = address_option(remote, remote_length, 3);
  std::string own = address_option(local, local_length, 3);
  if (!peer.empty()) ppp_set_remoteAddr(peer.c_str());
  if (!own.empty()) ppp_set_localAddr(own.c_str());
}

void build_dns_addr_accepted_parameters(const uint8_t* local, size_t local_length, const uint8_t*, size_t) {
  // Options 129 and 131 are the primary and secondary DNS servers.
  std::string d1 = address_option(local, local_length, 129);
  std::string d2 = address_option(local, local_length, 131);
  if (d1.empty() && d2.empty()) return;
  ppp_set_dns1(d1.empty() ? "0.0.0.0" : d1.c_str());
  ppp_set_dns2(d2.empty() ? "0.0.0.0" : d2.c_str());
}

// ---- fast reconnection ----
void set_pppoe_info_for_fast_connection() {
  // The sizes are exact needs or more: a 16-bit id prints as at most 4 hexadecimal digits, and six
  // byte pairs with five colons take 17 characters plus the terminator.
  char s[8], m[18];
  std::snprintf(s, sizeof s, "%x", pppoe_current_session.session_id);
  const uint8_t* a = pppoe_current_session.mac;
  std::snprintf(m, sizeof m, "%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
  sys_setenv("PPPOE_SESSION", s);
  sys_setenv("PPPOE_DESTMAC", m);
}

void get_pppoe_info_for_fast_connection() {
  // Cleared first, so that a missing or bad key leaves an id of 0, which pair_saved refuses, and
  // nothing is sent.
  pppoe_previous_session.session_id = 0;
  if (const char* s = sys_getenv("PPPOE_SESSION")) {
    unsigned long v = 0;
    const char* end = s;
    // The text must end right after the number: "1a2b" gives 0x1A2B, while "1a2bz" is refused as a
    // whole.
    if (hex_field(&end, 0xFFFF, &v) && *end == 0) pppoe_previous_session.session_id = (uint16_t)v;
    else vx::printf("PPPoE: PPPOE_SESSION \"%s\" is not a session id\n", s);
  }
  if (const char* m = sys_getenv("PPPOE_DESTMAC")) {
    unsigned long b[6];
    const char* p = m;
    bool ok = true;
    // Each field must be followed by a colon, except the sixth, which must end the text; *p++
    // checks that character and steps over it. The bytes are collected in b and copied only when
    // all six are good, so a half-read address never reaches the pair.
    for (int i = 0; i < 6 && ok; ++i) ok = hex_field(&p, 0xFF, &b[i]) && *p++ == (i < 5 ? ':' : 0);
    if (ok) {
      for (int i = 0; i < 6; ++i) pppoe_previous_session.mac[i] = (uint8_t)b[i];
    } else {
      vx::printf("PPPoE: PPPOE_DESTMAC \"%s\" is not a MAC address\n", m);
    }
  }
}

// The pair is saved as soon as the session exists, not when it closes, so it is still there after
// a restart that skipped the orderly close. A null address changes nothing.
void pppoe_session_established(uint16_t session_id, const uint8_t* mac) {
  if (!mac) return;
  pppoe_current_session.session_id = session_id;
  std::memcpy(pppoe_current_session.mac, mac, 6);
  set_pppoe_info_for_fast_connection();
}

// ---- the previous session's frames ----
void build_lcpt_data(uint8_t* f, const pppoe_session_pair& pair, const uint8_t* own) {
  // The frame is 26 bytes: 14 of Ethernet header, 6 of PPPoE header, 2 of PPP protocol and 4 of
  // LCP. The PPPoE length counts only the last two parts, hence 6. The caller's buffer must hold
  // LCPT_DATA_LENGTH bytes.
  std::memcpy(f, pair.mac, 6);
  std::memcpy(f + 6, own, 6);
  put16(f + 12, 0x8864);  // PPPoE session stage
  f[14] = 0x11;           // version 1, type 1
  f[15] = 0x00;           // session data
  put16(f + 16, pair.session_id);
  put16(f + 18, 6);       // PPPoE payload: protocol and the LCP packet
  put16(f + 20, 0xC021);  // LCP
  f[22] = 0x05;           // Terminate-Request
  f[23] = 0x02;           // identifier
  put16(f + 24, 4);       // LCP length
}

// Only the Ethernet and PPPoE headers, 14 + 6 = 20 bytes. The session id tells the concentrator
// which session to drop.
void build_padt_data(uint8_t* f, const pppoe_session_pair& pair, const uint8_t* own) {
  std::memcpy(f, pair.mac, 6);
  std::memcpy(f + 6, own, 6);
  put16(f + 12, 0x8863);  // PPPoE discovery stage
  f[14] = 0x11;
  f[15] = 0xA7;  // PADT
  put16(f + 16, pair.session_id);
  put16(f + 18, 0);  // no tags
}

int send_lcpt() {
  uint8_t own[6] = {0}, LCPT_DATA[LCPT_DATA_LENGTH];
  // The address starts as zeros, so the frame has a defined source field even if the call fills
  // nothing in.
  hwu_get_mac_address(own);
  build_lcpt_data(LCPT_DATA, pppoe_previous_session, own);
  return send_data(LCPT_DATA, (int)sizeof LCPT_DATA);
}

int send_padt() {
  uint8_t own[6] = {0}, PADT_DATA[PADT_DATA_LENGTH];
  hwu_get_mac_address(own);
  build_padt_data(PADT_DATA, pppoe_previous_session, own);
  return send_data(PADT_DATA, (int)sizeof PADT_DATA);
}

int close_old_pppoe_connection() {
  // nothing saved: frames to session 0 at 00:00:00:00:00:00 would reach no one
  if (!pair_saved(pppoe_previous_session)) return 0;
  // The Terminate-Request travels inside the session, so it must go before the PADT, which ends
  // that session. No answer is awaited, and the 1 returned means the frames were attempted, not
  // that the peer took them.
  send_lcpt();
  send_padt();
  return 1;
}

// ---- the route task ----
void AddRoute_App(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                  intptr_t) {
  // Two seconds expressed in ticks: at 60 ticks a second this is 120.
  taskDelay(2 * sysClkRateGet());
  // The gateway is the peer address recorded by build_ip_ppp_accepted_parameters.
  vx::routeAdd("0.0.0.0", ppp_get_remoteAddr());
  vx::printf("[BOOTMSG] PPPoE environment is created.\n");
  // Set only after the route is added, because the bring-up task polling it goes on as soon as it
  // sees 1.
  pppoe_success = 1;
  // Without the boot key, the task tMVX_TM is resumed if it exists; ERROR and 0 both count as not
  // found.
  if (!BOOT_KEY) {
    TASK_ID tm = taskNameToId("tMVX_TM");
    if (tm != ERROR && tm != 0) taskResume(tm);
  }
  net_upper().app_completed_network_config();
}

// ---- shell ----
int pppOe1Connect() {
  banner("pppOe1Connect");
  add_stack("pppOe1Connect: failed to add the stack \n");
  // 0 means that a stack was added, not that the link is up; the connection opens afterwards
  // through the callbacks.
  return pppOe1Stack ? 0 : -1;
}

int pppOe1StackDelete() {
  banner("pppOe1StackDelete");
  // Only closes the connection. pppOe1ConnectionClosed then deletes the stack, and unless the
  // reboot flag is set the delete callback adds a new one, so the effect is a reconnect.
  return pppConnectionClose(pppOe1Stack) == OK ? 0 : -1;
}

int CleanOldNetwork() {
  banner("CleanOldNetwork");
  uint32_t gw = 0;
  // The default route is deleted only when a gateway is known and not zero; the interface's own
  // routes are removed in either case.
  if (hwu_get_gateway_ip_address(&gw) != -1 && gw) {
    char t[18];
    vx::routeDelete("0.0.0.0", nwx_inet_ntoa_b(gw, t));
  }
  bool nat = nat_type();
  vx::ifRouteDelete(nat ? "cpmac" : "esw", nat ? 0 : 3);
  return 0;
}

int pppAddComponent(const char* name) {
  if (!name) {
    vx::printf("pppAddComponent: ERROR: NULL component name\n");
    return -1;
  }
  // Uses the same arguments as usrBasicPPPClientConfig, so change both together. The framework
  // must already exist, as g_pfw is passed on unchecked.
  if (std::strcmp(name, "PPP_O_ETHERNET") == 0) return pppOEthernetCreate(g_pfw, 3, 2) == OK ? 0 : -1;
  if (std::strcmp(name, "MUX_ADAPTER") == 0) return muxAdapterCreate(g_pfw) == OK ? 0 : -1;
  vx::printf("pppAddComponent: ERROR: unknown component %s\n", name);
  return -1;
}

int pppSysProfileCreate() {
  vx::printf("pppSysProfileCreate: the system profile comes from the operating system's PPP configuration\n");
  return 0;
}

int pppOeSysProfileCreate() {
  vx::printf("pppOeSysProfileCreate: the PPPoE profile comes from the operating system's PPP configuration\n");
  return 0;
}
