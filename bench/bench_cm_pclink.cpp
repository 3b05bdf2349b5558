// A full read of the phonebook's address store by the PC-link companion (83
// block requests of 1024 bytes and the last block, each a request and its
// 1051-byte reply through the CM task: the session check, the store read,
// the checksum) against the same number of bare datagram round trips of the
// same sizes between two UDP sockets on loopback, in the same run.
// bench_main prints the time beside its _Baseline and the ratio.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_cm_world.h"
#include "bench_udp.h"
#include "cm/xol-cm-pclink/xol_cm_pclink.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "sim/volume.h"

namespace {
// Addresses of this benchmark's own on loopback.
constexpr uint32_t kPhone = 0x7F000051;  // 127.0.0.81
constexpr uint32_t kPc = 0x7F000052;     // 127.0.0.82
constexpr int kAddrStore = 86008;
constexpr int kRoundTrips = 84;  // blocks 1 to 83 and block 0

// One datagram, waiting at most a second; its size or -1.
int recv_one(int fd, uint8_t* buf, int size) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 1000) <= 0) return -1;
  return (int)::recv(fd, buf, (size_t)size, 0);
}

std::vector<uint8_t> frame(const uint8_t* session, uint8_t main_id, uint8_t sub_id, std::vector<uint8_t> data) {
  std::vector<uint8_t> f = {0x7E, 0x80, 'P', 'Z', 0, 0, session[0], session[1], session[2], session[3], main_id, sub_id};
  f.insert(f.end(), data.begin(), data.end());
  f[5] = (uint8_t)f.size();
  return f;
}

// The telephone with its address store, and the companion logged in.
int g_pc = -1;
uint8_t g_session[4];

bool start() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  QCm* cm = bench_start_call_manager("127.0.0.81", "127.0.0.80", false);
  if (!cm || cm->sock_fd <= 0) return false;
  set_mirel_spykey(gg_spy_table_add_entry("Mirel", 8));  // formatted, shown at no level
  char dir[] = "/tmp/bench-pclink-XXXXXX";
  if (!mkdtemp(dir)) return false;
  std::vector<char> store(kAddrStore);
  for (int i = 0; i < kAddrStore; ++i) store[i] = (char)(i * 7);
  std::ofstream(std::string(dir) + "/kv-pbook-dat.dat", std::ios::binary).write(store.data(), kAddrStore);
  if (!sim::volume_mount_host_dir(dir)) return false;
  q_cm_lock(cm);
  phone_start_first_send = 1;
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  std::strcpy(cm->alias, "4021");
  std::memset(cm->phone_start + 34, 0, 8);
  std::memcpy(cm->phone_start + 34, "pw", 2);
  q_cm_unlock(cm);
  g_pc = bench_udp(kPc, 6000);
  if (g_pc < 0) return false;
  std::vector<uint8_t> login(24, 0);
  std::memcpy(login.data(), "4021", 4);
  std::memcpy(login.data() + 16, "pw", 2);
  const uint8_t none[4] = {0, 0, 0, 0};
  bench_send_to(g_pc, frame(none, 0, 0, login), kPhone, 6000);
  uint8_t buf[4096];
  if (recv_one(g_pc, buf, sizeof buf) != 24 || buf[12] != 0) return false;
  std::memcpy(g_session, buf + 13, 4);
  ok = true;
  return ok;
}

void BM_PcLinkAddressStoreRead(benchmark::State& state) {
  if (!start()) {
    state.SkipWithError("the call manager did not start or the login failed (is 127.0.0.81:6000 free?)");
    return;
  }
  uint8_t buf[4096];
  for (auto _ : state) {
    long bytes = 0;
    for (int n = 1; n <= kRoundTrips; ++n) {
      uint16_t block = n == kRoundTrips ? 0 : (uint16_t)n;
      bench_send_to(g_pc, frame(g_session, 1, 0x20, {2, (uint8_t)(block >> 8), (uint8_t)block}), kPhone, 6000);
      if (recv_one(g_pc, buf, sizeof buf) != 1051 || buf[11] != 0x21) {
        state.SkipWithError("a block went unanswered");
        return;
      }
      bytes += (long)buf[15] << 24 | (long)buf[16] << 16 | (long)buf[17] << 8 | buf[18];
    }
    if (bytes != kAddrStore) {
      state.SkipWithError("the store did not arrive whole");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * kAddrStore);
}
BENCHMARK(BM_PcLinkAddressStoreRead)->UseRealTime();

// The same 84 round trips, a 15-byte request and a 1051-byte answer each,
// between two bare sockets (the answering one in a thread of its own).
void BM_PcLinkAddressStoreRead_Baseline(benchmark::State& state) {
  int echo = bench_udp(0x7F000053, 0);  // 127.0.0.83, any port
  int pc = bench_udp(0x7F000054, 0);
  sockaddr_in a{};
  socklen_t l = sizeof a;
  ::getsockname(echo, reinterpret_cast<sockaddr*>(&a), &l);
  std::atomic<bool> stop{false};
  std::thread answerer([&] {
    uint8_t in[4096];
    std::vector<uint8_t> reply(1051, 0x5A);
    while (!stop.load()) {
      sockaddr_in from{};
      socklen_t fl = sizeof from;
      pollfd p{echo, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      if (::recvfrom(echo, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fl) > 0)
        ::sendto(echo, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fl);
    }
  });
  std::vector<uint8_t> req(15, 1);
  uint8_t buf[4096];
  for (auto _ : state) {
    for (int n = 0; n < kRoundTrips; ++n) {
      bench_send_to(pc, req, 0x7F000053, ntohs(a.sin_port));
      if (recv_one(pc, buf, sizeof buf) != 1051) {
        state.SkipWithError("a round trip went unanswered");
        break;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * kAddrStore);
  stop.store(true);
  answerer.join();
  ::close(echo);
  ::close(pc);
}
BENCHMARK(BM_PcLinkAddressStoreRead_Baseline)->UseRealTime();

}  // namespace
