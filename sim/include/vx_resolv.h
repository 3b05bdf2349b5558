// The operating system's DNS resolver as the firmware calls it (namespace
// vx): up to three name servers (dotted text) and a default domain, asked in
// turn by DNS over UDP for a host's address or an address's name. On the
// simulated target the name servers must be on the loopback network.
#pragma once
#include <netdb.h>

#include <cstddef>

namespace vx {

constexpr int RESOLV_MAXNS = 3;
constexpr int RESOLV_MAXDNAME = 255;
constexpr int RESOLV_ADDR_LEN = 16;  // dotted text and its NUL

struct RESOLV_PARAMS_S {
  char domainName[RESOLV_MAXDNAME + 1];
  char nameServersAddr[RESOLV_MAXNS][RESOLV_ADDR_LEN];  // empty: an unused slot
  unsigned queryRetries;                                // tries of each server after the first
};

typedef int (*ResolvDebugRtn)(const char* text);

// Sets the first name server and the default domain (either may be empty)
// and clears the other servers. OK, or ERROR for a server that is not a
// dotted address.
int resolvInit(const char* nameServer, const char* defaultDomainName, ResolvDebugRtn debugRtn);
int resolvParamsGet(RESOLV_PARAMS_S* params);
// OK, or ERROR (nothing changed) when a filled slot is not a dotted address.
int resolvParamsSet(const RESOLV_PARAMS_S* params);
// The host entry, built inside the caller's buffer (its name, no aliases,
// its IPv4 addresses in network order), or null when no server knew the
// name or the buffer is too small. A name without a dot is tried with the
// default domain first.
struct hostent* resolvGetHostByName(const char* name, char* buf, int bufLen);
// The host entry of an address (pointer to 4 bytes, network order) by its
// PTR record, built in the caller's buffer, or null.
struct hostent* resolvGetHostByAddr(const char* pInetAddr, char* buf, int bufLen);

}  // namespace vx

// ---- control of the simulated resolver (tests) ----
namespace sim {
// The name servers' port (53 unless set), and how long one query waits for
// its answer, in real milliseconds (1,000 unless set).
void resolv_set_port(int port);
void resolv_set_timeout_ms(int ms);
}  // namespace sim
