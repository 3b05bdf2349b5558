// Loopback pipes: a pipe is one UDP socket on the loopback at port 38293 plus
// its own descriptor, both its write and its read end. The socket is bound
// to the any-address, which the simulated target narrows to the telephone's
// own loopback address, so that several telephones run side by side on one
// host; it is connected to the address it got (127.0.0.1 when it got the
// any-address). A send is one datagram and
// a receive returns one whole datagram, so message boundaries are kept, and
// the descriptor can wait in a select loop beside network sockets.
//
// The pipes carry records that hold pointers of this process, so no other
// socket may reach them. The socket is bound without SO_REUSEADDR, so no
// second socket can bind its port (a binder that shares the address and port
// would send with the pipe's own address as source); and it is connected to
// its own address, so it accepts only datagrams from that address and port,
// never those another socket sends to the port.
#include <cstdio>

#include "sal/sal-sal/sal-common/q_sal_assert.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "vx_io.h"
#include "vx_net.h"

namespace {
sockaddr_in pipe_address(int fd) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons((uint16_t)((Q_PIPE_BASE_PORT + fd) & 0xFFFF));
  return a;
}
}  // namespace

int q_vxworks_pipe_create(int, int) {
  int d = vx::socket(AF_INET, SOCK_DGRAM, 0);
  if (d <= 0) {
    q_sal_assert_text("0");
    return -1;
  }
  sockaddr_in a = pipe_address(d);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (vx::bind(d, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    q_sal_assert_text("0");
    vx::perror("[error]");
    vx::printf("[error] q_cygwin_pipe_create : port = %d\n", ntohs(a.sin_port));
    vx::close(d);
    return -1;
  }
  socklen_t al = sizeof a;
  if (vx::getsockname(d, reinterpret_cast<sockaddr*>(&a), &al) != 0 || a.sin_addr.s_addr == htonl(INADDR_ANY))
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (vx::connect(d, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    q_sal_assert_text("0");
    vx::perror("[error]");
    vx::close(d);
    return -1;
  }
  return d;
}

int q_vxworks_pipe_send(int fd, const void* message, int size) {
  if (fd < 1) q_sal_assert_text("fd > 0");
  if (!message) {
    q_sal_assert_text("message");
    return -1;
  }
  if (size < 1) q_sal_assert_text("size > 0");
  // the socket is connected to its own address
  int i = vx::send(fd, message, size < 0 ? 0 : (size_t)size, 0);
  if (i < 1) q_sal_assert_text("i > 0");
  return i;
}

int q_vxworks_pipe_receive(int fd, void* message, int size) {
  if (fd < 1) q_sal_assert_text("fd > 0");
  if (!message) {
    q_sal_assert_text("message");
    return -1;
  }
  if (size < 1) q_sal_assert_text("size > 0");
  int i = vx::recv(fd, message, size < 0 ? 0 : (size_t)size, 0);
  if (i < 1) q_sal_assert_text("i > 0");
  return i;
}

int q_vxworks_pipe_destroy(int fd) {
  if (fd < 1) q_sal_assert_text("fd > 0");
  if (vx::close(fd) != 0) {
    q_sal_assert_text("0");
    return -1;
  }
  return 0;
}
