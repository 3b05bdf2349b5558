// The socket layer: opens IPv4 UDP and TCP sockets with the system's standard
// options, sends and receives on them, and turns the select loop's read and
// write readiness into one socket event (data, writable, accept, connected,
// closed) for a per-socket callback, run in the loop of the task that
// registered it. The call manager's signalling socket (UDP port 6000) is
// opened, served and written through it.
//
// Addresses and ports are passed as plain numbers (127.0.0.1 is 0x7F000001,
// port 6000 is 6000); the layer converts them to and from the network byte
// order of the socket addresses itself.
#pragma once
#include <cstdint>

#include "common/common-qlib/core/q_sel.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

constexpr int QSOCK_MAXFD = 2048;   // nodes of the socket table, by descriptor

// socket kinds of q_sock_open
constexpr int Q_SOCK_DGRAM = 0;     // UDP
constexpr int Q_SOCK_STREAM = 1;    // TCP

// socket event bits: a node's interest, and the one event of a callback
constexpr uint32_t Q_SOCK_EV_DATA = 1;        // data waiting
constexpr uint32_t Q_SOCK_EV_WRITE = 2;       // writable
constexpr uint32_t Q_SOCK_EV_ACCEPT = 8;      // connection to accept
constexpr uint32_t Q_SOCK_EV_CONNECT = 16;    // outgoing connection completed
constexpr uint32_t Q_SOCK_EV_CLOSE = 32;      // peer closed

// called as callback(descriptor, event, failure flag, argument); the flag is
// 1 only for events 2 and 16 when the socket has no peer (a failed connect)
typedef int (*QSockCallback)(int fd, int event, int failure, void* argument);

struct tagQSockNode {
  int32_t registered;
  uint32_t events;
  QSockCallback callback;
  QTaskId owner;
};
typedef tagQSockNode QSockNode;

int q_sock_init();
void q_sock_end();
int q_sock_create();
int q_sock_destroy();
int q_sock_open(uint32_t address, uint16_t port, int type);
int q_sock_listen(int fd, int backlog);
int q_sock_accept(int fd);
int q_sock_connect(int fd, uint32_t address, uint16_t port);
int q_sock_close(int fd);
int q_sock_shutdown(int fd, int how);
int q_sock_get_av_data(int fd, int* count);
int q_sock_dgram_recv(int fd, void* buffer, int size, uint32_t* address, uint16_t* port);
int q_sock_dgram_send(int fd, const void* buffer, int size, uint32_t address, uint16_t port);
int q_sock_stream_recv(int fd, void* buffer, int size);
int q_sock_stream_send(int fd, const void* buffer, int size);
int q_sock_register(int fd, uint32_t events, QSockCallback callback, void* argument);
uint32_t q_sock_get_ip(int fd);
uint16_t q_sock_get_port(int fd);
uint32_t q_sock_get_remote_ip(int fd);
uint16_t q_sock_get_remote_port(int fd);
tagQSockNode* q_sock_get_hnodes();
tagQSockNode* q_sock_get_node(int fd);
uint32_t q_sock_get_node_event(int fd);
int q_sock_set_tos(int tos);
int q_sock_set_opts(int fd, int type);
QIOEvent q_sock_conv_event(uint32_t events);
int q_sock_ev_handler(int fd, int select_event, int flag, void* argument);
