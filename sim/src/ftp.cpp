// The FTP client of the simulated target over libcurl (see vx_ftp.h). The
// pieces of a put are gathered in memory and sent in one STOR at the end.
#include "vx_ftp.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "vx_io.h"
#include "vxworks.h"

#ifdef SIM_HAVE_CURL
#include <curl/curl.h>
#endif

namespace {

// A put runs as begin, then writes, then end, with an FtpPut carrying the destination, the login
// and the bytes between them. Begin checks its arguments and tries the login on a connection of
// its own; end opens a second session for the upload, so no connection idles while the caller
// gathers data. Both go through session() for the same URL, credentials and time limits, and
// error_of() turns curl's result into an errno. Built without curl, begin fails even for valid
// arguments.
std::atomic<int> g_port{21};
// 64 << 20 is 67108864 bytes, the most one put may buffer.
constexpr size_t kMaxFile = 64u << 20;

}  // namespace

namespace sim {
void ftp_set_port(int port) { g_port = port; }
int ftp_port() { return g_port; }
}  // namespace sim

namespace vx {

struct FtpPut {
  std::string url;
  std::string user;
  std::string password;
  std::vector<char> data;
  // Bytes already handed to curl; it never passes data.size(), so the subtraction in read_cb
  // cannot wrap.
  size_t sent = 0;
};

#ifdef SIM_HAVE_CURL
namespace {

void curl_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// With 100000 bytes queued and a 65536-byte buffer, the calls return 65536, then 34464; a further
// call returns 0, which curl takes as the end of the data.
size_t read_cb(char* buf, size_t size, size_t n, void* p) {
  auto* t = static_cast<FtpPut*>(p);
  size_t take = std::min(size * n, t->data.size() - t->sent);
  if (take) std::memcpy(buf, t->data.data() + t->sent, take);
  t->sent += take;
  return take;
}

CURL* session(const FtpPut& t) {
  CURL* c = curl_easy_init();
  if (!c) return nullptr;
  curl_easy_setopt(c, CURLOPT_URL, t.url.c_str());
  // Keeps libcurl from using signals for its timeouts, which is unsuitable in a process with many
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERNAME, t.user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, t.password.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 60000L);
  curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 0L);
  return c;
}

int error_of(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT: return S_ftpLib_CONNECT_FAILED;
    case CURLE_LOGIN_DENIED: return S_ftpLib_LOGIN_REFUSED;
    default: return S_ftpLib_TRANSFER_FAILED;
  }
}

}  // namespace
#endif

FtpPut* ftp_put_begin(const char* host, const char* user, const char* password, const char* filename) {
  if (!host || !*host || !user || !password || !filename || !*filename) {
    errnoSet(S_ftpLib_INVALID_ARGUMENT);
    return nullptr;
  }
  in_addr a{};
  if (::inet_pton(AF_INET, host, &a) != 1) {
    errnoSet(S_ftpLib_UNKNOWN_HOST);
    return nullptr;
  }
  // s_addr is in network order, while the guard is given host order.
  if (!sim::net_destination_allowed(ntohl(a.s_addr))) {
    vx::printf("[net] refused: FTP server %s is outside the loopback network of this host\n", host);
    errnoSet(S_ftpLib_UNKNOWN_HOST);
    return nullptr;
  }
#ifdef SIM_HAVE_CURL
  curl_init_once();
  auto* t = new FtpPut;
  // Escaping keeps a '?', '#' or space in the name from changing how the URL parses.
  char* escaped = curl_easy_escape(nullptr, filename, 0);
  t->url = "ftp://" + std::string(host) + ":" + std::to_string(g_port.load()) + "/" + (escaped ? escaped : "");
  curl_free(escaped);
  t->user = user;
  t->password = password;
  // log in now: a refused login is known before the caller reads anything
  CURL* c = session(*t);
  if (!c) {
    delete t;
    errnoSet(S_ftpLib_CONNECT_FAILED);
    return nullptr;
  }
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  CURLcode rc = curl_easy_perform(c);
  curl_easy_cleanup(c);
  if (rc != CURLE_OK) {
    delete t;
    errnoSet(error_of(rc));
    return nullptr;
  }
  return t;
#else
  errnoSet(S_ftpLib_CONNECT_FAILED);
  return nullptr;
#endif
}

// A refused piece adds nothing: earlier data stays, and the caller must still pass t to
// ftp_put_end to free it.
long ftp_put_write(FtpPut* t, const void* data, size_t length) {
  if (!t || (!data && length)) return -1;
  if (t->data.size() + length > kMaxFile) return -1;
  const char* p = static_cast<const char*>(data);
  t->data.insert(t->data.end(), p, p + length);
  return (long)length;
}

// Frees t whether or not the upload succeeds; with `send` false the gathered data is simply
// dropped.
int ftp_put_end(FtpPut* t, bool send) {
  if (!t) {
    errnoSet(S_ftpLib_INVALID_ARGUMENT);
    return ERROR;
  }
  int result = OK;
#ifdef SIM_HAVE_CURL
  if (send) {
    CURL* c = session(*t);
    if (!c) {
      result = ERROR;
      errnoSet(S_ftpLib_CONNECT_FAILED);
    } else {
      curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(c, CURLOPT_READFUNCTION, read_cb);
      curl_easy_setopt(c, CURLOPT_READDATA, t);
      // The cast matters: curl_easy_setopt is variadic and reads a curl_off_t here.
      curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, (curl_off_t)t->data.size());
      CURLcode rc = curl_easy_perform(c);  // STOR, the reply, then QUIT at cleanup
      curl_easy_cleanup(c);
      if (rc != CURLE_OK) {
        result = ERROR;
        errnoSet(error_of(rc));
      }
    }
  }
#else
  (void)send;
#endif
  std::fill(t->password.begin(), t->password.end(), '\0');
  delete t;
  return result;
}

}  // namespace vx
