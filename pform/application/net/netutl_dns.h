// The resolver wrappers offered on the shell: the name servers (at most
// three), a host's address by its name and a name by its address, and the
// dotted text of an address in a static buffer.
#pragma once
#include <cstdint>

#include "vx_resolv.h"

// The first name server (dotted text) and the default domain: 1, or 0.
int nwx_dns_init(const char* server, const char* default_domain);
// Adds the next name server (dotted text): 1, or 0 when three are set or
// the resolver refused it.
int nwx_add_dns_server(const char* address);
// Removes that name server, moving the later ones up: 1, or 0 when absent
// or refused.
int nwx_del_dns_server(const char* address);
// The number of name servers set through these wrappers.
int nwx_dns_server_count();
struct hostent* nwx_dns_get_host_by_name(const char* name, char* buf, int buf_len);
// `address`: 4 bytes in network order.
struct hostent* nwx_dns_get_host_by_addr(const char* address, char* buf, int buf_len);
// Dotted text of an address (network order) in a buffer shared by all callers.
char* nwx_inet_ntoa(uint32_t address);
