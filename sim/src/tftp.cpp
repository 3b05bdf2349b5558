// The TFTP client of the simulated target over libcurl (see vx_tftp.h). A
// "get" is received into memory and written to the caller's descriptor only
// when complete, so a broken transfer never leaves part of a file; a "put"
// reads the data first and then sends it. tftpXfer streams a "get" through
// a local socket pair, fed by a host thread that runs the transfer.
#include "vx_tftp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "vx_fs.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

#ifdef SIM_HAVE_CURL
#include <curl/curl.h>
#endif

namespace {

std::atomic<int> g_port{69};
std::atomic<int> g_timeout_ms{10000};
std::atomic<size_t> g_max_download{32u << 20};

// The server as a dotted address on a network the guard allows; sets errno
// and returns false otherwise.
bool server_ok(const char* host, uint32_t* addr_host_order) {
  if (!host || !*host) { errnoSet(vx::S_tftpLib_INVALID_ARGUMENT); return false; }
  in_addr a{};
  if (::inet_pton(AF_INET, host, &a) != 1) { errnoSet(vx::S_tftpLib_UNKNOWN_HOST); return false; }
  uint32_t h = ntohl(a.s_addr);
  if (!sim::net_destination_allowed(h)) {
    vx::printf("[net] refused: TFTP server %s is outside the loopback network of this host\n", host);
    errnoSet(vx::S_tftpLib_UNKNOWN_HOST);
    return false;
  }
  *addr_host_order = h;
  return true;
}

bool mode_ok(const char* mode, bool* ascii) {
  if (!mode) { errnoSet(vx::S_tftpLib_INVALID_MODE); return false; }
  if (!std::strcmp(mode, "binary") || !std::strcmp(mode, "octet")) { *ascii = false; return true; }
  if (!std::strcmp(mode, "ascii") || !std::strcmp(mode, "netascii")) { *ascii = true; return true; }
  errnoSet(vx::S_tftpLib_INVALID_MODE);
  return false;
}

#ifdef SIM_HAVE_CURL
void curl_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Upload {
  const std::vector<char>* data;
  size_t off;
};

size_t read_cb(char* buf, size_t size, size_t n, void* p) {
  auto* u = static_cast<Upload*>(p);
  size_t want = size * n;
  size_t left = u->data->size() - u->off;
  size_t take = want < left ? want : left;
  if (take) std::memcpy(buf, u->data->data() + u->off, take);
  u->off += take;
  return take;
}

struct Download {
  std::vector<char> data;
  size_t max;
  bool too_big = false;
};

size_t write_cb(char* buf, size_t size, size_t n, void* p) {
  auto* d = static_cast<Download*>(p);
  size_t len = size * n;
  if (d->data.size() + len > d->max) { d->too_big = true; return 0; }
  d->data.insert(d->data.end(), buf, buf + len);
  return len;
}

int map_curl(CURLcode c) {
  switch (c) {
    case CURLE_OK: return 0;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_COULDNT_CONNECT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return vx::S_tftpLib_TIMED_OUT;  // nobody answered on the server's port
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return vx::S_tftpLib_INVALID_ARGUMENT;
    default:
      return vx::S_tftpLib_TFTP_ERROR;
  }
}

using WriteFn = size_t (*)(char*, size_t, size_t, void*);

// One transfer with the server; 0 or the error number. A download goes to
// `sink` through `write` (write_cb and a Download unless given).
int transfer(uint32_t addr, int port, const char* filename, bool ascii, const std::vector<char>* up,
             Download* down, WriteFn write = write_cb, void* sink = nullptr) {
  curl_init_once();
  CURL* c = curl_easy_init();
  if (!c) return vx::S_tftpLib_NOT_CONNECTED;
  char* esc = curl_easy_escape(c, filename, 0);
  if (!esc) { curl_easy_cleanup(c); return vx::S_tftpLib_INVALID_ARGUMENT; }
  char host[INET_ADDRSTRLEN];
  in_addr ia{htonl(addr)};
  ::inet_ntop(AF_INET, &ia, host, sizeof host);
  std::string url = std::string("tftp://") + host + ":" + std::to_string(port ? port : g_port.load()) + "/" +
                    esc + (ascii ? ";mode=netascii" : "");
  curl_free(esc);
  long total = g_timeout_ms.load();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // plain RFC 1350 requests, as the target's client sends them: no option
  // negotiation (libcurl refuses a server's "tsize 0" answer for an empty file)
  curl_easy_setopt(c, CURLOPT_TFTP_NO_OPTIONS, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, total);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, total / 5 > 0 ? total / 5 : 1L);
  Upload u{up, 0};
  if (up) {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, read_cb);
    curl_easy_setopt(c, CURLOPT_READDATA, &u);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, (curl_off_t)up->size());
  } else {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, sink ? sink : static_cast<void*>(down));
  }
  CURLcode rc = curl_easy_perform(c);
  curl_easy_cleanup(c);
  if (down && down->too_big) return vx::S_tftpLib_TFTP_ERROR;
  return map_curl(rc);
}

// The writer side of a streamed get: every piece goes into the data pair;
// the first one (or the end) is announced on the control pair, so that
// tftpXfer returns once the server has answered.
struct Stream {
  int data_w, error_w, control_w;
  bool announced = false;
};

bool send_all(int fd, const char* p, size_t n) {
  while (n) {
    ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    p += r;
    n -= (size_t)r;
  }
  return true;
}

size_t stream_cb(char* buf, size_t size, size_t n, void* p) {
  auto* st = static_cast<Stream*>(p);
  size_t len = size * n;
  if (!st->announced) {
    char c = 'D';
    send_all(st->control_w, &c, 1);
    st->announced = true;
  }
  return send_all(st->data_w, buf, len) ? len : 0;  // the reader has gone: abandon
}

void stream_run(uint32_t addr, int port, std::string file, bool ascii, Stream st) {
  int e = transfer(addr, port, file.c_str(), ascii, nullptr, nullptr, stream_cb, &st);
  if (!st.announced) {
    // no data came: the answer is the result itself
    char msg[1 + sizeof(int)];
    msg[0] = e ? 'E' : 'K';
    std::memcpy(msg + 1, &e, sizeof e);
    send_all(st.control_w, msg, sizeof msg);
  } else if (e) {
    std::string text = e == vx::S_tftpLib_TIMED_OUT ? "TFTP error: transfer timed out"
                                                     : "TFTP error: transfer failed";
    send_all(st.error_w, text.data(), text.size());
  }
  ::close(st.data_w);
  ::close(st.error_w);
  ::close(st.control_w);
}
#else
int transfer(uint32_t, int, const char*, bool, const std::vector<char>*, void*) {
  vx::printf("tftp: the simulated target was built without libcurl\n");
  return vx::S_tftpLib_NOT_CONNECTED;
}
struct Download {
  std::vector<char> data;
  size_t max;
  bool too_big = false;
};
#endif

// A local stream pair whose reading end the firmware waits on through the
// kernel (non-blocking on the host), the writing end blocking.
bool make_pair(int* read_end, int* write_end) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  int fl = ::fcntl(sv[0], F_GETFL);
  ::fcntl(sv[0], F_SETFL, fl | O_NONBLOCK);
  *read_end = sv[0];
  *write_end = sv[1];
  return true;
}

}  // namespace

struct vx::TftpTransfer {
  uint32_t addr;
  int port;
  std::string file;
  bool ascii;
  std::vector<char> data;
};

namespace vx {

int tftpCopy(const char* host, int port, const char* filename, const char* command, const char* mode,
             int fd) {
  uint32_t addr;
  bool ascii;
  if (!filename || !*filename || !command || fd < 0 || port < 0 || port > 65535) {
    errnoSet(S_tftpLib_INVALID_ARGUMENT);
    return ERROR;
  }
  if (!server_ok(host, &addr) || !mode_ok(mode, &ascii)) return ERROR;
  if (!std::strcmp(command, "put")) {
    std::vector<char> data;
    char buf[4096];
    for (;;) {
      int n = vx::read(fd, buf, sizeof buf);
      if (n < 0) { errnoSet(S_tftpLib_INVALID_DESCRIPTOR); return ERROR; }
      if (n == 0) break;
      data.insert(data.end(), buf, buf + n);
    }
    int e = transfer(addr, port, filename, ascii, &data, nullptr);
    if (e) { errnoSet(e); return ERROR; }
    return OK;
  }
  if (!std::strcmp(command, "get")) {
    Download d;
    d.max = g_max_download.load();
    int e = transfer(addr, port, filename, ascii, nullptr, &d);
    if (e) { errnoSet(e); return ERROR; }
    size_t off = 0;
    while (off < d.data.size()) {
      int n = vx::write(fd, d.data.data() + off, d.data.size() - off);
      if (n <= 0) { errnoSet(S_tftpLib_INVALID_DESCRIPTOR); return ERROR; }
      off += (size_t)n;
    }
    return OK;
  }
  errnoSet(S_tftpLib_INVALID_COMMAND);
  return ERROR;
}

int tftpXfer(const char* host, int port, const char* filename, const char* command, const char* mode,
             int* data_fd, int* error_fd) {
  uint32_t addr;
  bool ascii;
  if (!filename || !*filename || !command || !data_fd || !error_fd || port < 0 || port > 65535) {
    errnoSet(S_tftpLib_INVALID_ARGUMENT);
    return ERROR;
  }
  if (std::strcmp(command, "get") != 0) {
    errnoSet(S_tftpLib_INVALID_COMMAND);
    return ERROR;
  }
  if (!server_ok(host, &addr) || !mode_ok(mode, &ascii)) return ERROR;
#ifdef SIM_HAVE_CURL
  int dr, dw, er, ew, cr, cw;
  if (!make_pair(&dr, &dw)) { errnoSet(S_tftpLib_NOT_CONNECTED); return ERROR; }
  if (!make_pair(&er, &ew)) {
    ::close(dr); ::close(dw);
    errnoSet(S_tftpLib_NOT_CONNECTED);
    return ERROR;
  }
  if (!make_pair(&cr, &cw)) {
    ::close(dr); ::close(dw); ::close(er); ::close(ew);
    errnoSet(S_tftpLib_NOT_CONNECTED);
    return ERROR;
  }
  std::thread(stream_run, addr, port, std::string(filename), ascii, Stream{dw, ew, cw}).detach();
  // the first answer: a piece of data, or the result of a transfer that gave none
  char msg[1 + sizeof(int)];
  size_t got = 0;
  bool data_came = false;
  while (got < sizeof msg) {
    int n = vx::recv(cr, msg + got, sizeof msg - got, 0);
    if (n <= 0) break;
    got += (size_t)n;
    if (msg[0] == 'D') { data_came = true; break; }
  }
  ::close(cr);
  int e = 0;
  if (!data_came) {
    if (got == sizeof msg) std::memcpy(&e, msg + 1, sizeof e);
    else e = S_tftpLib_NOT_CONNECTED;
    if (msg[0] != 'K' || got != sizeof msg) {
      ::close(dr);
      ::close(er);
      errnoSet(e ? e : S_tftpLib_NOT_CONNECTED);
      return ERROR;
    }
  }
  *data_fd = dr;
  *error_fd = er;
  return OK;
#else
  errnoSet(S_tftpLib_NOT_CONNECTED);
  return ERROR;
#endif
}

TftpTransfer* tftp_put_begin(const char* host, int port, const char* filename, const char* mode) {
  uint32_t addr;
  bool ascii;
  if (!filename || !*filename || port < 0 || port > 65535) {
    errnoSet(S_tftpLib_INVALID_ARGUMENT);
    return nullptr;
  }
  if (!server_ok(host, &addr) || !mode_ok(mode, &ascii)) return nullptr;
  return new TftpTransfer{addr, port, filename, ascii, {}};
}

int tftp_put_write(TftpTransfer* t, const void* data, size_t length) {
  if (!t || (!data && length)) { errnoSet(S_tftpLib_INVALID_ARGUMENT); return -1; }
  auto* p = static_cast<const char*>(data);
  t->data.insert(t->data.end(), p, p + length);
  return (int)length;
}

int tftp_put_end(TftpTransfer* t, bool send) {
  if (!t) { errnoSet(S_tftpLib_INVALID_ARGUMENT); return ERROR; }
  int e = send ? transfer(t->addr, t->port, t->file.c_str(), t->ascii, &t->data, nullptr) : 0;
  delete t;
  if (e) { errnoSet(e); return ERROR; }
  return OK;
}

}  // namespace vx

namespace sim {
void tftp_set_default_port(int port) { g_port = port > 0 && port < 65536 ? port : 69; }
int tftp_default_port() { return g_port.load(); }
void tftp_set_timeout_ms(int ms) { g_timeout_ms = ms > 0 ? ms : 10000; }
void tftp_set_max_download(size_t bytes) { g_max_download = bytes ? bytes : (32u << 20); }
}  // namespace sim
