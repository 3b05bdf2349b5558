// One message through a loopback pipe (send, then receive) against a bare
// pair of loopback UDP sockets doing the same in the same run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

// Each iteration sends one message and takes it back on the same thread, so the time covers both
// calls with no hand-over between threads; the baseline does this with one socket that sends to
// its own address.
static void BM_PipeMessage(benchmark::State& state) {
  int fd = q_vxworks_pipe_create(100, 552);
  if (fd < 0) { state.SkipWithError("pipe"); return; }
  // 600 bytes leaves room for the largest message, 552.
  std::vector<char> msg((size_t)state.range(0), 'm'), in(600);
  for (auto _ : state) {
    q_vxworks_pipe_send(fd, msg.data(), (int)msg.size());
    benchmark::DoNotOptimize(q_vxworks_pipe_receive(fd, in.data(), (int)in.size()));
  }
  q_vxworks_pipe_destroy(fd);
  // The payload counts once per iteration, though it is sent and received: 1000 iterations of 12
  // bytes give 12000.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PipeMessage)->Arg(12)->Arg(552);

static void BM_PipeMessage_Baseline(benchmark::State& state) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, (sockaddr*)&a, sizeof a);
  // Port 0 lets bind choose a free port, so the address must be read back before sendto can use
  // it.
  socklen_t l = sizeof a;
  ::getsockname(fd, (sockaddr*)&a, &l);
  std::vector<char> msg((size_t)state.range(0), 'm'), in(600);
  for (auto _ : state) {
    ::sendto(fd, msg.data(), msg.size(), 0, (sockaddr*)&a, sizeof a);
    benchmark::DoNotOptimize(::recv(fd, in.data(), in.size(), 0));
  }
  ::close(fd);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PipeMessage_Baseline)->Arg(12)->Arg(552);
