// The IP stack's socket interface as the firmware calls it (namespace vx, to
// keep clear of the host's names). Sockets are real host sockets, so tests talk
// to the telephone over loopback; every blocking call waits on the simulated
// clock and is a point where the calling task can be deleted or restarted.
// The network guard refuses any destination outside 127.0.0.0/8 unless the
// telephone runs in a network namespace that a test made for it. The stack's
// records, constants, byte-order and address conversions (sockaddr_in,
// fd_set, htonl, inet_pton ...) are the host's and come in with this header:
// the firmware includes no host header of the network itself.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstddef>
#include <cstdint>

namespace vx {

constexpr int FIONREAD_REQ = 1;   // bytes waiting to be read
constexpr int FIONBIO_REQ = 16;   // non-blocking mode on/off

int socket(int domain, int type, int protocol);
int bind(int fd, const struct sockaddr* addr, socklen_t len);
int listen(int fd, int backlog);
int accept(int fd, struct sockaddr* addr, socklen_t* len);
int connect(int fd, const struct sockaddr* addr, socklen_t len);
int send(int fd, const void* buf, size_t len, int flags);
int sendto(int fd, const void* buf, size_t len, int flags, const struct sockaddr* to, socklen_t tolen);
int recv(int fd, void* buf, size_t len, int flags);
int recvfrom(int fd, void* buf, size_t len, int flags, struct sockaddr* from, socklen_t* fromlen);
int setsockopt(int fd, int level, int name, const void* val, socklen_t len);
int getsockopt(int fd, int level, int name, void* val, socklen_t* len);
int getsockname(int fd, struct sockaddr* addr, socklen_t* len);
int getpeername(int fd, struct sockaddr* addr, socklen_t* len);
int shutdown(int fd, int how);
int close(int fd);
// FIONBIO_REQ (arg: pointer to int, non-zero = non-blocking), FIONREAD_REQ (arg: pointer to int)
int ioctl(int fd, int request, intptr_t arg);
// select over host descriptors, waiting on the simulated clock
int select(int nfds, fd_set* rd, fd_set* wr, fd_set* ex, struct timeval* timeout);

// The network interfaces' addresses (the stack's interface table). The
// simulated target has one network interface; when its address is on
// loopback (127.x.y.z), a socket the firmware binds to the any-address is
// bound to that address instead, so that several telephones and their peers
// share this host's loopback network, each on its own address.
// 0, or -1 for a missing name or an address that is not dotted.
int ifAddrSet(const char* interface_name, const char* address);
// Writes the interface's address as dotted text (at least 16 bytes); 0, or
// -1 when the interface has none.
int ifAddrGet(const char* interface_name, char* address);

// The interface's netmask (dotted text in, at least 16 bytes out); 0, or -1.
// On wired ports the address and mask are set on the stack's interface of
// that name, inside the telephone's namespace; on loopback they are recorded.
int ifMaskSet(const char* interface_name, const char* mask);
int ifMaskGet(const char* interface_name, char* mask);
// The routing table: a route to `destination` ("0.0.0.0" the default route)
// through `gateway`; 0, or -1. A gateway of 0.0.0.0 records only.
int routeAdd(const char* destination, const char* gateway);
int routeDelete(const char* destination, const char* gateway);
// Deletes the routes through the interface; the number deleted.
int ifRouteDelete(const char* interface_name, int unit);

// The stack's ARP input reports a station that claims the telephone's own
// address: it prints "arp: %s is using my IP address %s!" and calls the hook
// with the station's link address as text ("00:e0:12:34:56:78").
typedef void (*ArpConflictHook)(const char* link_address_text);
void arp_conflict_hook_set(ArpConflictHook hook);

uint32_t inet_addr(const char* text);                 // network order; all ones when not an address
void inet_ntoa_b(struct in_addr addr, char* buffer);  // at least 18 bytes

}  // namespace vx
