// The socket layer of the core library: IPv4 UDP and TCP sockets with the
// system's standard options, their sends and receives, and the translation of
// the select loop's read and write readiness into one socket event per
// callback. Every socket is non-blocking; its events arrive in the select
// loop of the task that registered it.
#include "common/common-qlib/core/q_sock.h"

#include <cerrno>
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/core/q_net.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

Q_TRACE_UNIT(Q_MOD_DEF);

namespace {
struct ProtoType {
  const char* name;
  int protocol;
  int socket_type;
};
const ProtoType g_proto_type[] = {
    {"UDP", IPPROTO_UDP, SOCK_DGRAM},
    {"TCP", IPPROTO_TCP, SOCK_STREAM},
};

constexpr int kTcpNoDelay = 1;   // the TCP no-delay option at level IPPROTO_TCP

tagQSockNode* g_sock_nodes = nullptr;
int _tos = 0;
int g_sinit = 0;
// Datagrams taken off each socket by q_sock_dgram_recv; the event handler
// compares it around the callback to see whether the callback read one.
uint32_t g_dgram_reads[QSOCK_MAXFD];

sockaddr_in inet_address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

bool would_block(int e) { return e == EWOULDBLOCK || e == EAGAIN; }

void close_after_failure(int fd) {
  if (q_sock_close(fd) != 0) q_assert_text("0");
}

void node_reset(int fd) {
  if (!g_sock_nodes || fd < 0 || fd >= QSOCK_MAXFD) return;
  tagQSockNode& n = g_sock_nodes[fd];
  n.registered = 0;
  n.events = 0;
  n.callback = nullptr;
  n.owner = q_vxworks_task_id_self();
}

bool is_datagram(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  return vx::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_DGRAM;
}

// An empty datagram keeps a socket readable while it sits at the head of the
// queue; it is taken off here unless the callback already read it.
void drop_empty_datagram(int fd) {
  char probe;
  int n = vx::recvfrom(fd, &probe, sizeof probe, MSG_PEEK | MSG_DONTWAIT, nullptr, nullptr);
  if (n == 0) vx::recvfrom(fd, &probe, 0, MSG_DONTWAIT, nullptr, nullptr);
}
}  // namespace

int q_sock_init() {
  g_sinit = 1;
  return 0;
}

void q_sock_end() {}

int q_sock_create() {
  if (!g_sock_nodes) {
    q_vxworks_task_lock();
    if (!g_sock_nodes)
      g_sock_nodes = static_cast<tagQSockNode*>(q_malloc_bzero(sizeof(tagQSockNode) * QSOCK_MAXFD));
    q_vxworks_task_unlock();
    if (!g_sock_nodes) {
      q_assert_text("0");
      return -1;
    }
    q_net_shell_init();
  }
  q_sel_create();
  return 0;
}

int q_sock_destroy() {
  q_assert_text("0");
  return 0;
}

int q_sock_set_opts(int fd, int type) {
  if (type == Q_SOCK_STREAM) {
    linger lg{0, 5};
    vx::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    int on = 1;
    vx::setsockopt(fd, IPPROTO_TCP, kTcpNoDelay, &on, sizeof on);
    vx::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  }
  int tos = _tos << 5;
  vx::setsockopt(fd, IPPROTO_IP, IP_TOS, &tos, sizeof tos);
  int on = 1;
  return vx::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

int q_sock_open(uint32_t address, uint16_t port, int type) {
  if (!g_sock_nodes) {
    q_assert_text("0");
    return -1;
  }
  if (type != Q_SOCK_DGRAM && type != Q_SOCK_STREAM) {
    q_assert_text("0");
    return -1;
  }
  const ProtoType& p = g_proto_type[type];
  int fd = vx::socket(AF_INET, p.socket_type, p.protocol);
  if (fd < 0) {
    q_assert_text("0");
    return -1;
  }
  q_trace("[%s] socket type is opened\n", type == Q_SOCK_DGRAM ? "DATAGRAM" : "STREAM");
  q_sock_set_opts(fd, type);
  if (q_net_set_non_block(fd, 1) != 0) {
    q_assert_text("0");
    close_after_failure(fd);
    return -1;
  }
  if (port != 0) {
    sockaddr_in a = inet_address(address, port);
    if (vx::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      vx::perror("q_net_bind ");
      q_assert_text("0");
      close_after_failure(fd);
      return -1;
    }
  }
  if (fd >= QSOCK_MAXFD) {
    q_assert_text("sock_fd < QSOCK_MAXFD");
    close_after_failure(fd);
    return -1;
  }
  node_reset(fd);
  return fd;
}

int q_sock_listen(int fd, int backlog) { return vx::listen(fd, backlog); }

int q_sock_accept(int fd) {
  if (fd < 1 || !g_sock_nodes) {
    q_assert_text("0");
    return -1;
  }
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  int c = vx::accept(fd, reinterpret_cast<sockaddr*>(&peer), &len);
  if (c < 0) {
    // a connection the peer reset before it was taken (this host reports
    // that as aborted) is no fault of the telephone
    int e = errnoGet();
    if (e != ECONNRESET && e != ECONNABORTED) q_assert_text("0");
    return -1;
  }
  if (c >= QSOCK_MAXFD) {
    q_assert_text("sock_fd < QSOCK_MAXFD");
    vx::close(c);
    return -1;
  }
  q_sock_set_opts(c, Q_SOCK_STREAM);
  q_net_set_non_block(c, 1);
  node_reset(c);
  return c;
}

int q_sock_connect(int fd, uint32_t address, uint16_t port) {
  sockaddr_in a = inet_address(address, port);
  if (vx::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return 0;
  // the completion of a connection under way arrives later as event 16
  return errnoGet() == EINPROGRESS ? 0 : -1;
}

int q_sock_close(int fd) {
  q_sel_register(fd, 0, nullptr, nullptr);
  if (g_sock_nodes && fd >= 0 && fd < QSOCK_MAXFD) {
    g_sock_nodes[fd].registered = 0;
    g_sock_nodes[fd].events = 0;
    g_sock_nodes[fd].callback = nullptr;
  }
  return vx::close(fd);
}

int q_sock_shutdown(int fd, int how) {
  if (fd < 1) {
    q_assert_text("0");
    return -1;
  }
  return vx::shutdown(fd, how);
}

int q_sock_get_av_data(int fd, int* count) {
  int n = 0;
  if (!count || q_net_get_recv_size(fd, &n) != 0) {
    q_assert_text("0");
    if (count) *count = -1;
    return -1;
  }
  *count = n;
  return 0;
}

int q_sock_dgram_recv(int fd, void* buffer, int size, uint32_t* address, uint16_t* port) {
  if (!buffer || size < 0) {
    q_assert_text("0");
    return -1;
  }
  sockaddr_in from{};
  socklen_t len = sizeof from;
  int n = vx::recvfrom(fd, buffer, (size_t)size, 0, reinterpret_cast<sockaddr*>(&from), &len);
  if (n < 0) {
    if (!would_block(errnoGet())) q_assert_text("n >= 0 || errno == EWOULDBLOCK");
    return -1;
  }
  if (fd >= 0 && fd < QSOCK_MAXFD) ++g_dgram_reads[fd];
  if (address) *address = ntohl(from.sin_addr.s_addr);
  if (port) *port = ntohs(from.sin_port);
  return n;
}

int q_sock_dgram_send(int fd, const void* buffer, int size, uint32_t address, uint16_t port) {
  if (!buffer || size < 0) {
    q_assert_text("0");
    return -1;
  }
  sockaddr_in to = inet_address(address, port);
  return vx::sendto(fd, buffer, (size_t)size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

int q_sock_stream_recv(int fd, void* buffer, int size) {
  if (!buffer || size < 0) {
    q_assert_text("0");
    return -1;
  }
  int waiting = 0;
  if (q_sock_get_av_data(fd, &waiting) != 0) return -1;
  if (waiting == 0) return 0;
  int n = vx::recv(fd, buffer, (size_t)size, 0);
  if (n >= 0) return n;
  int e = errnoGet();
  if (!would_block(e) && e != ECONNRESET)
    q_assert_text("n >= 0 || errno == EWOULDBLOCK || errno == ECONNRESET");
  return would_block(e) ? 0 : -1;
}

int q_sock_stream_send(int fd, const void* buffer, int size) {
  if (!buffer || size < 0) {
    q_assert_text("0");
    return -1;
  }
  int n = vx::send(fd, buffer, (size_t)size, 0);
  if (n >= 0) return n;
  int e = errnoGet();
  if (!would_block(e) && e != ECONNRESET)
    q_assert_text("n >= 0 || errno == EWOULDBLOCK || errno == ECONNRESET");
  return would_block(e) ? 0 : n;
}

QIOEvent q_sock_conv_event(uint32_t events) {
  QIOEvent sel = 0;
  if (events & (Q_SOCK_EV_DATA | Q_SOCK_EV_ACCEPT | Q_SOCK_EV_CLOSE)) sel |= Q_IO_READ;
  if (events & (Q_SOCK_EV_WRITE | Q_SOCK_EV_CONNECT)) sel |= Q_IO_WRITE;
  return sel;
}

int q_sock_register(int fd, uint32_t events, QSockCallback callback, void* argument) {
  if (!g_sock_nodes) {
    q_assert_text("0");
    return -1;
  }
  if (fd < 0 || fd >= QSOCK_MAXFD) {
    q_assert_text("0");
    return -1;
  }
  tagQSockNode& n = g_sock_nodes[fd];
  if (events != 0 && callback) {
    n.registered = 1;
    n.events = events;
    n.callback = callback;
    // a task without a loop cannot hear of its socket: that is a failure
    return q_sel_register(fd, q_sock_conv_event(events), q_sock_ev_handler, argument);
  }
  n.registered = 0;
  n.events = 0;
  n.callback = nullptr;
  q_sel_register(fd, 0, nullptr, nullptr);
  return 0;
}

int q_sock_ev_handler(int fd, int select_event, int flag, void* argument) {
  // a listening socket has no byte count: that is no failure here
  int waiting = 0;
  if (q_net_get_recv_size(fd, &waiting) != 0) waiting = -1;
  tagQSockNode* node = q_sock_get_node(fd);
  if (!node) return 0;
  uint32_t mask = node->events;
  bool read = select_event == (int)Q_IO_READ;
  bool write = select_event == (int)Q_IO_WRITE;
  // an empty datagram: readable with nothing waiting, yet no peer has closed
  bool empty_datagram = read && waiting == 0 && is_datagram(fd);

  int event = 0;
  if ((mask & Q_SOCK_EV_DATA) && read && (waiting > 0 || empty_datagram)) event = Q_SOCK_EV_DATA;
  if ((mask & Q_SOCK_EV_WRITE) && write) event = Q_SOCK_EV_WRITE;
  // a datagram socket has no peer that could close
  if ((mask & Q_SOCK_EV_CLOSE) && read && waiting < 1 && !empty_datagram) event = Q_SOCK_EV_CLOSE;
  if ((mask & Q_SOCK_EV_ACCEPT) && read) event = Q_SOCK_EV_ACCEPT;
  if ((mask & Q_SOCK_EV_CONNECT) && write) event = Q_SOCK_EV_CONNECT;

  int failure = 0;
  if (write) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    failure = (flag != 0 || vx::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) ? 1 : 0;
  }
  QSockCallback cb = node->callback;
  uint32_t reads = g_dgram_reads[fd];
  if (event != 0 && cb) cb(fd, event, failure, argument);
  // unless the callback read it (the next one may be empty too), or closed
  // or replaced the socket meanwhile
  if (empty_datagram && g_dgram_reads[fd] == reads && node->registered && node->callback == cb)
    drop_empty_datagram(fd);
  return 0;
}

uint32_t q_sock_get_ip(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (vx::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohl(a.sin_addr.s_addr);
}

uint16_t q_sock_get_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (vx::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

uint32_t q_sock_get_remote_ip(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (vx::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohl(a.sin_addr.s_addr);
}

uint16_t q_sock_get_remote_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (vx::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

tagQSockNode* q_sock_get_hnodes() { return g_sock_nodes; }

tagQSockNode* q_sock_get_node(int fd) {
  if (!g_sock_nodes || fd < 1 || fd >= QSOCK_MAXFD) {
    q_assert_text("0");
    return nullptr;
  }
  return &g_sock_nodes[fd];
}

uint32_t q_sock_get_node_event(int fd) {
  if (!g_sock_nodes || fd < 1 || fd >= QSOCK_MAXFD) {
    q_assert_text("0");
    return 0;
  }
  return g_sock_nodes[fd].events;
}

int q_sock_set_tos(int tos) {
  if (tos < 0 || tos > 7) return -1;
  _tos = tos;
  return 0;
}
