// The operating system's address translation module, as the network set-up
// calls it: started from its configuration text (the global port's and the
// local port's interfaces), the FTP gateway, static translation and the
// static port forwards to hosts behind the local port. On wired ports it is
// nftables inside the telephone's namespace, built from numbers and the
// interface names only; on loopback it records.
#pragma once

namespace vx {

// 0, or -1 (a text without both ports' interfaces, or a ruleset refused).
int natInit(const char* configuration_text);
int natFtpInit(int control_port);
int natStaticXlatEnable(int on);
// local_address dotted text; ports 1..65535. 0, or -1.
int natTcpStaticAdd(const char* local_address, int local_port, int global_port);
int natUdpStaticAdd(const char* local_address, int local_port, int global_port);
// Turns a NAT port (0 global, 1 local) on or off; 0, or -1.
int natPortEnable(int port, int on);
// What the module holds, for tests and the console.
int natForwardCount();
bool natIsRunning();
void natReset();

}  // namespace vx
