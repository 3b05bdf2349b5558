// Network address functions of the core library and the two callback lists
// of network events: address-renew handlers by state, and IP-duplicate
// callbacks announced with the other station's MAC and the address as text.
// The call manager registers its IP-conflict callback here when its task
// starts and reads the telephone's address list.
#include "common/common-qlib/core/q_net.h"

#include <cstdio>
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/util/q_netu.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "vx_net.h"

Q_TRACE_UNIT(Q_MOD_DEF);

namespace {
tagQNetRenewInfo _renew_info;
// Shared result buffer of q_net_get_ip_addrs. The second word stays 0 and ends the list.
uint32_t _ip_list[2];
// One handler list per renew state, indexed by the state number, so a state must be checked
// against Q_NET_STATE_MAX before it is used here.
tagQDlist2 _rt[Q_NET_STATE_MAX];
bool _rt_init = false;
QNetChangeHandler _change_handler = nullptr;
tagQDlist2 _ipd;
bool _ipd_init = false;

constexpr int kIp4TextSize = 16;   // "255.255.255.255" and its NUL

// Parses strict dotted decimal and returns 1 only for exactly four parts of 0 to 255. The octets
// gather in tmp, so dst is untouched when the text is refused. Leading zeros are read as decimal:
// "010" gives 10, not 8.
int _inet_pton4(const char* src, uint8_t* dst) {
  uint8_t tmp[4] = {0, 0, 0, 0};
  int parts = 0;
  bool saw_digit = false;
  unsigned part = 0;
  for (const char* p = src; *p; ++p) {
    char ch = *p;
    if (ch >= '0' && ch <= '9') {
      part = part * 10 + (unsigned)(ch - '0');
      // Checking after each digit keeps part below 2560 before it is refused, so a long run of
      // digits cannot overflow it.
      if (part > 255) return 0;
      if (!saw_digit) {
        if (++parts > 4) return 0;
        saw_digit = true;
      }
      tmp[parts - 1] = (uint8_t)part;
    } else if (ch == '.' && saw_digit) {
      if (parts == 4) return 0;
      part = 0;
      saw_digit = false;
    } else {
      return 0;
    }
  }
  // Catches text that ends early: "10.0.0." has passed the loop with parts at 3.
  if (parts < 4) return 0;
  std::memcpy(dst, tmp, 4);
  return 1;
}

const char* _inet_ntop4(const uint8_t* src, char* dst, int size) {
  char tmp[kIp4TextSize];
  int n = std::snprintf(tmp, sizeof tmp, "%u.%u.%u.%u", src[0], src[1], src[2], src[3]);
  if (n < 0 || n + 1 > size) return nullptr;
  std::memcpy(dst, tmp, (size_t)n + 1);
  return dst;
}

// Initialising a list again would lose the nodes already linked, hence the flag. The caller holds
// the task lock.
void init_renew_lists() {
  if (_rt_init) return;
  for (auto& l : _rt) q_dlist2_init(&l);
  _rt_init = true;
}

// Indexed by the error code, so the order of the texts matters: _getaddr returns 4, 5 and 6 as
// positions in this table.
const char* kGaiErrors[] = {
    "EAI - no error",
    "EAI - unknown error",
    "EAI - temporary failure in name resolution",
    "EAI - invalid flags",
    "EAI - non-recoverable failure in name resolution",
    "EAI - family not supported",
    "EAI - memory allocation failure",
    "EAI - unknown error",
    "EAI - hostname nor servname provided, or not known",
    "EAI - servname not supported for socket type",
    "EAI - socket type not supported",
    "EAI - system error",
    "EAI - inconsistent hints",
    "EAI - bad protocol",
};
}  // namespace

int q_net_inet_pton(int family, const char* text, void* address) {
  if (family != Q_NET_AF_INET) return -1;
  if (!text || !address) {
    q_assert_text("0");
    return 0;
  }
  return _inet_pton4(text, static_cast<uint8_t*>(address));
}

const char* q_net_inet_ntop(int family, const void* address, char* text, int size) {
  if (family != Q_NET_AF_INET) return nullptr;
  if (!address || !text) {
    q_assert_text("0");
    return nullptr;
  }
  return _inet_ntop4(static_cast<const uint8_t*>(address), text, size);
}

int q_net_inet_ntoa(uint32_t address, char* text) {
  if (!text) {
    q_assert_text("0");
    return 0;
  }
  return std::snprintf(text, kIp4TextSize, "%d.%d.%d.%d", (int)((address >> 24) & 0xFF),
                       (int)((address >> 16) & 0xFF), (int)((address >> 8) & 0xFF), (int)(address & 0xFF));
}

// Joins a network number, written without its trailing zero octets, to a host number. The size of
// the network picks the shift: 10 and host 1 give 0x0A000001, while 0xC0A801 and host 5 give
// 0xC0A80105. A network above 0x00FFFFFF is taken as already in place.
uint32_t q_net_inet_makeaddr(uint32_t network, uint32_t host, uint32_t* address) {
  uint32_t a;
  if (network < 128) a = (network << 24) | (host & 0x00FFFFFFu);
  else if (network <= 0xFFFFu) a = (network << 16) | (host & 0xFFFFu);
  else if (network <= 0x00FFFFFFu) a = (network << 8) | (host & 0xFFu);
  else a = network | host;
  if (address) *address = a;
  return a;
}

int q_net_get_recv_size(int fd, int* count) {
  int n = 0;
  int r = vx::ioctl(fd, vx::FIONREAD_REQ, reinterpret_cast<intptr_t>(&n));
  if (count) *count = n;
  return r;
}

int q_net_set_non_block(int fd, int on) {
  int value = on ? 1 : 0;
  return vx::ioctl(fd, vx::FIONBIO_REQ, reinterpret_cast<intptr_t>(&value));
}

// Every call refills and returns the same static array, so a caller that needs the values later
// must copy them. An address of 0 reads as an empty list.
const uint32_t* q_net_get_ip_addrs() {
  _ip_list[0] = _renew_info.ip_addr;
  _ip_list[1] = 0;
  return _ip_list;
}

int q_net_get_addr_info(const char*, const char*, const tagQAddrInfo*, tagQAddrInfo** result) {
  if (result) *result = nullptr;
  return 0;
}

int q_net_get_name_info(const void*, int, char*, int, char*, int, int) { return 0; }

void q_net_free_addr_info(tagQAddrInfo* list) {
  while (list) {
    // The link is read before the record is freed. The name and the socket address are separate
    // q_malloc blocks owned by the record.
    tagQAddrInfo* next = list->ai_next;
    if (list->ai_canonname) q_free(list->ai_canonname);
    if (list->ai_addr) q_free(list->ai_addr);
    q_free(list);
    list = next;
  }
}

const char* q_net_gai_strerror(int code) {
  if (code < 0 || code >= (int)(sizeof kGaiErrors / sizeof kGaiErrors[0])) return "EAI - unknown error";
  return kGaiErrors[code];
}

void q_net_get_mac_addr() {}
int q_net_initialize() { return 0; }

// Fills only ai_addr and ai_addrlen; the caller sets the other fields. The new socket address then
// belongs to the record and is released by q_net_free_addr_info. On failure the record is left as
// it was.
int _getaddr(tagQAddrInfo* record, const char* host, const tagQAddrInfo* hints, int family,
             uint16_t port) {
  if (!record) {
    q_assert_text("0");
    return 1;
  }
  if (family != Q_NET_AF_INET) return 5;
  uint8_t addr[4];
  if (host) {
    if (q_net_inet_pton(Q_NET_AF_INET, host, addr) != 1) {
      q_trace("Error at %s.%d\n", "_getaddr", 406);
      return 4;
    }
  } else {
    uint32_t a = (hints && (hints->ai_flags & Q_AI_PASSIVE)) ? INADDR_ANY : INADDR_LOOPBACK;
    // Network order puts the bytes in memory as q_net_inet_pton does, so both branches can be
    // copied into sin_addr unchanged.
    a = htonl(a);
    std::memcpy(addr, &a, 4);
  }
  sockaddr_in* sa = static_cast<sockaddr_in*>(q_malloc_bzero(sizeof(sockaddr_in)));
  if (!sa) {
    q_trace("Error at %s.%d\n", "_getaddr", 391);
    return 6;
  }
  sa->sin_family = AF_INET;
  sa->sin_port = htons(port);
  std::memcpy(&sa->sin_addr.s_addr, addr, 4);
  record->ai_addr = sa;
  record->ai_addrlen = (int32_t)sizeof(sockaddr_in);
  return 0;
}

uint16_t _inet_port(const void* socket_address) {
  const sockaddr_in* sa = static_cast<const sockaddr_in*>(socket_address);
  if (!sa || sa->sin_family != AF_INET) return 0;
  return ntohs(sa->sin_port);
}

// Changes only what the renew information states: a mode other than 0 or 1 leaves the flag alone,
// and a zero address or gateway keeps the existing text.
void renew2bootparams(const tagQNetRenewInfo* renew, BOOT_PARAMS* boot_parameters) {
  if (!renew || !boot_parameters) {
    q_assert_text("0");
    return;
  }
  if (renew->mode == 1) boot_parameters->flags |= SYSFLG_AUTOCONFIG;
  else if (renew->mode == 0) boot_parameters->flags &= ~SYSFLG_AUTOCONFIG;
  if (renew->ip_addr) q_net_inet_ntoa(renew->ip_addr, boot_parameters->ead);
  if (renew->gateway) q_net_inet_ntoa(renew->gateway, boot_parameters->gad);
}

void q_net_renew_init() {
  // The lock makes the test and the setting of _rt_init one step, so two tasks cannot both
  // initialise the lists.
  q_vxworks_task_lock();
  init_renew_lists();
  q_vxworks_task_unlock();
}

void q_net_renew_add_handler(uint32_t state, QNetRenewHandler handler, void* argument) {
  if (!handler) q_assert_text("func");
  q_net_renew_init();
  if (state >= Q_NET_STATE_MAX) {
    q_assert_text("state < Q_NET_STATE_MAX");
    return;
  }
  tagQNetRenewNode* n = static_cast<tagQNetRenewNode*>(q_malloc_bzero(sizeof(tagQNetRenewNode)));
  if (!n) return;
  n->handler = handler;
  n->argument = argument;
  // Only the linking needs the lock; the node is allocated and filled before it is taken.
  q_vxworks_task_lock();
  q_dlist2_add(&_rt[state], &n->link);
  q_vxworks_task_unlock();
}

// Records the event first, then runs the handlers of that state in the caller's task, so a handler
// that reads q_net_renew_get_info sees the current event. A failing handler does not stop the
// rest, but makes the result -1.
int q_net_renew_call_handler(uint32_t state, intptr_t argument) {
  if (state >= Q_NET_STATE_MAX) {
    q_assert_text("state < Q_NET_STATE_MAX");
    return -1;
  }
  // State 0 drops the old address, gateway and carried words; only the mode survives.
  if (state == 0) {
    uint32_t mode = _renew_info.mode;
    _renew_info = tagQNetRenewInfo{};
    _renew_info.mode = mode;
  }
  _renew_info.state = state;
  _renew_info.argument = argument;
  if (!_rt_init) return 0;
  int result = 0;
  for (tagQDlist2Node* l = _rt[state].first; l; l = l->next) {
    // The cast holds because link is the first member of the node.
    tagQNetRenewNode* nod = reinterpret_cast<tagQNetRenewNode*>(l);
    if (!nod->handler) {
      q_assert_text("nod->func");
      continue;
    }
    if (nod->handler(nod->argument, _renew_info.mode, state, argument) != 0) result = -1;
  }
  return result;
}

// Hands out the live record, not a copy, so later events show through the pointer.
tagQNetRenewInfo* q_net_renew_get_info() { return &_renew_info; }

int q_net_renew_change_info(const tagQNetRenewInfo* new_information, intptr_t, intptr_t third,
                            intptr_t fourth) {
  if (!new_information) {
    q_assert_text("0");
    return -1;
  }
  if (_change_handler) {
    // The handler sees the current record before it is overwritten. A negative result is passed
    // back and nothing changes; zero or more lets the whole record be replaced, state and argument
    // included.
    int r = _change_handler(&_renew_info, new_information, third, fourth);
    if (r < 0) return r;
  }
  _renew_info = *new_information;
  return 0;
}

// Null switches the check off, and changes are then accepted unasked.
QNetChangeHandler q_net_renew_set_change_handler(QNetChangeHandler handler) {
  _change_handler = handler;
  return handler;
}

int q_net_ip_dup_add_callback(QNetIpDupCallback callback, void* argument) {
  if (!callback) return -1;
  tagQNetIpDupNode* n = static_cast<tagQNetIpDupNode*>(q_malloc_bzero(sizeof(tagQNetIpDupNode)));
  if (!n) return -1;
  n->callback = callback;
  n->argument = argument;
  q_vxworks_task_lock();
  // The list is set up by the first registration, under the same lock that links the node.
  if (!_ipd_init) {
    q_dlist2_init(&_ipd);
    _ipd_init = true;
  }
  q_dlist2_add(&_ipd, &n->link);
  q_vxworks_task_unlock();
  return 0;
}

// Both texts live on this stack frame, so a callback must copy what it wants to keep. The
// callbacks run one after another in the caller's task, and a slow one delays the rest.
void q_net_ip_dup_com_callback(const uint8_t* mac, uint32_t address) {
  char ip_text[kIp4TextSize];
  char mac_text[Q_NETU_MAC_STR_SIZE] = "";
  q_net_inet_ntoa(address, ip_text);
  if (mac) q_netu_mac2str(mac, mac_text);
  else q_assert_text("mac_addr");
  if (!_ipd_init) return;
  for (tagQDlist2Node* l = _ipd.first; l; l = l->next) {
    tagQNetIpDupNode* nod = reinterpret_cast<tagQNetIpDupNode*>(l);
    if (!nod->callback) {
      q_assert_text("nod->func");
      continue;
    }
    nod->callback(mac_text, ip_text, nod->argument);
  }
}
