// The network part of the core library's operating-system layer: IPv4 text
// and binary conversions, the socket controls the socket layer uses, an
// address-information interface reduced to stubs, and the two callback lists
// through which network events reach the library's users: the address-renew
// handlers (the telephone's address is (re)configured) and the IP-duplicate
// callbacks (another station uses the telephone's address).
//
// Addresses are plain 32-bit numbers with the first octet in the most
// significant byte (10.0.0.1 is 0x0A000001), except where a function works on
// the four address bytes in memory (q_net_inet_pton, q_net_inet_ntop).
#pragma once
#include <cstdint>

#include "common/common-qlib/datatypes/q_list.h"
#include "target/boot_params.h"

constexpr int Q_NET_AF_INET = 2;
constexpr uint32_t Q_NET_STATE_MAX = 2;   // renew states 0 and 1

// The renew information: thirteen words; the library uses mode, state,
// argument, address and gateway and carries the others unchanged.
struct tagQNetRenewInfo {
  uint32_t mode;        // 1 automatic configuration (DHCP), 0 static
  uint32_t state;       // state of the last event, 0 or 1
  intptr_t argument;    // argument of the last event
  uint32_t ip_addr;     // the telephone's address
  uint32_t word4;
  uint32_t gateway;
  uint32_t words[7];
};
typedef tagQNetRenewInfo QNetRenewInfo;

// handler(argument of the node, mode, state, event argument): 0 for success
typedef int (*QNetRenewHandler)(void* argument, uint32_t mode, uint32_t state, intptr_t event_argument);
// change handler(current, new, third, fourth): negative refuses the change
typedef int (*QNetChangeHandler)(tagQNetRenewInfo* current, const tagQNetRenewInfo* new_info,
                                 intptr_t third, intptr_t fourth);
// callback(MAC text, IP text, argument); the result is ignored
typedef int (*QNetIpDupCallback)(const char* mac, const char* ip, void* argument);

struct tagQNetRenewNode {
  tagQDlist2Node link;
  QNetRenewHandler handler;
  void* argument;
  uint32_t reserved[2];
};

struct tagQNetIpDupNode {
  tagQDlist2Node link;
  QNetIpDupCallback callback;
  void* argument;
};

// The BSD address-information record.
struct tagQAddrInfo {
  int32_t ai_flags;
  int32_t ai_family;
  int32_t ai_socktype;
  int32_t ai_protocol;
  int32_t ai_addrlen;
  char* ai_canonname;
  void* ai_addr;          // an IPv4 socket address of ai_addrlen bytes
  tagQAddrInfo* ai_next;
};
typedef tagQAddrInfo QAddrInfo;
constexpr int32_t Q_AI_PASSIVE = 1;

int q_net_inet_pton(int family, const char* text, void* address);
const char* q_net_inet_ntop(int family, const void* address, char* text, int size);
int q_net_inet_ntoa(uint32_t address, char* text);   // text: at least 16 bytes
uint32_t q_net_inet_makeaddr(uint32_t network, uint32_t host, uint32_t* address);
int q_net_get_recv_size(int fd, int* count);
int q_net_set_non_block(int fd, int on);
const uint32_t* q_net_get_ip_addrs();
int q_net_get_addr_info(const char* host, const char* service, const tagQAddrInfo* hints,
                        tagQAddrInfo** result);
int q_net_get_name_info(const void* address, int address_length, char* host, int host_length,
                        char* service, int service_length, int flags);
void q_net_free_addr_info(tagQAddrInfo* list);
const char* q_net_gai_strerror(int code);
void q_net_get_mac_addr();
int q_net_initialize();
// builds one address record (the address-information interface's building block)
int _getaddr(tagQAddrInfo* record, const char* host, const tagQAddrInfo* hints, int family,
             uint16_t port);
uint16_t _inet_port(const void* socket_address);

void renew2bootparams(const tagQNetRenewInfo* renew, BOOT_PARAMS* boot_parameters);
void q_net_renew_init();
void q_net_renew_add_handler(uint32_t state, QNetRenewHandler handler, void* argument);
int q_net_renew_call_handler(uint32_t state, intptr_t argument);
tagQNetRenewInfo* q_net_renew_get_info();
int q_net_renew_change_info(const tagQNetRenewInfo* new_information, intptr_t second, intptr_t third,
                            intptr_t fourth);
QNetChangeHandler q_net_renew_set_change_handler(QNetChangeHandler handler);
int q_net_ip_dup_add_callback(QNetIpDupCallback callback, void* argument);
void q_net_ip_dup_com_callback(const uint8_t* mac, uint32_t address);
// Registers the socket-layer and network functions that only the target
// shell calls under their names (once; the socket layer does it when the
// first task makes its sockets).
void q_net_shell_init();
