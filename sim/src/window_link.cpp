// The board's side of the telephone's window (sim/window_link.h): serves the
// socket in the state folder, sends each connected window the LCD's picture
// when the firmware has sent the raster a new frame and the picture changed
// (at most 30 frames a second), the LEDs and the hook when they change, and
// turns its requests into presses on the keypad matrix, the hook switch and
// the wheel. The sender sleeps until one of these moves: nothing is polled,
// and nothing here runs while no window is connected.
#include "sim/window_link.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/board.h"
#include "sim/lcd.h"
#include "sim/leds.h"
#include "sim/sim.h"
#include "sim/window_proto.h"
#include "vx_io.h"

namespace sim {
namespace {

namespace wp = window_proto;
using Clock = std::chrono::steady_clock;
constexpr auto kFramePeriod = std::chrono::milliseconds(33);  // 30 frames a second

struct Client {
  int fd = -1;
  std::atomic<bool> dead{false};
  bool fresh = true;  // has not had the whole state yet
  std::thread reader;
  // the keys it holds down and since when (simulated time), for the
  // shortest hold and to let them go should the window go away
  std::map<int, ns_t> down_at;
};

struct Link {
  std::mutex mx;
  std::condition_variable cv;
  int listen_fd = -1;
  std::string path;
  bool running = false;
  std::thread acceptor, sender;
  std::vector<std::shared_ptr<Client>> clients;
  uint32_t sent = 0, shown = 0;
  uint64_t requests = 0;  // request lines taken (refused ones too)
  uint64_t presses = 0;   // of them, those of keys, the hook and the wheel
  uint64_t snapshots = 0;  // pictures of the LCD taken
  // moved by the LCD's frames, the LEDs' lines and the hook switch
  uint64_t moves = 0;
  uint64_t moves_done = 0;  // the moves whose messages the windows have been sent
  int frame_hook = -1, output_hook = -1, input_hook = -1;
};

Link& K() {
  static Link* k = new Link;
  return *k;
}

// Writes the whole buffer; false when the window has gone or stalls (a send
// time-out of a second is set on the socket).
bool send_all(int fd, const uint8_t* p, size_t n) {
  while (n) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

std::vector<uint8_t> message(uint8_t type, const uint8_t* payload, size_t n) {
  std::vector<uint8_t> m(wp::kHeaderBytes + n);
  m[0] = type;
  wp::put_be32(&m[1], (uint32_t)n);
  if (n) std::memcpy(&m[wp::kHeaderBytes], payload, n);
  return m;
}

std::vector<uint8_t> frame_message(uint32_t seq, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> m(wp::kHeaderBytes + wp::kFrameHeadBytes + rgb.size());
  m[0] = wp::kFrame;
  wp::put_be32(&m[1], (uint32_t)(wp::kFrameHeadBytes + rgb.size()));
  wp::put_be32(&m[5], seq);
  wp::put_be16(&m[9], (uint16_t)LCD_WIDTH);
  wp::put_be16(&m[11], (uint16_t)LCD_HEIGHT);
  std::memcpy(&m[13], rgb.data(), rgb.size());
  return m;
}

std::vector<uint8_t> lamps() {
  static const Led order[wp::kLampCount] = {Led::Speaker, Led::Hold, Led::Transfer, Led::RingFirst,
                                            Led::RingSecond};
  std::vector<uint8_t> v(wp::kLampCount);
  for (int i = 0; i < wp::kLampCount; ++i) v[i] = led_lit(order[i]) ? 1 : 0;
  return v;
}

// Wakes the sender: something a window shows may have changed. Called by
// the LCD, the GPIO lines and the hook in their own context: only a short
// lock. With no window there is nobody to tell (a window that comes gets
// everything), so the sender sleeps on.
void poke() {
  Link& k = K();
  bool windows;
  {
    std::lock_guard<std::mutex> lk(k.mx);
    ++k.moves;
    windows = !k.clients.empty();
  }
  if (windows) k.cv.notify_all();
}

bool read_index(const char* text, int* out) {
  if (text[0] < '0' || text[0] > '7' || text[1]) return false;
  *out = text[0] - '0';
  return true;
}

// One request line of a window. Unknown or malformed lines are refused with
// a console line and change nothing.
void do_request(Client& cl, const char* line) {
  char a[16] = "", b[16] = "", c[16] = "", d[16] = "", extra[2] = "";
  int n = std::sscanf(line, "%15s %15s %15s %15s %1s", a, b, c, d, extra);
  Link& k = K();
  int row, col;
  if (n == 4 && !std::strcmp(a, "key") && read_index(b, &row) && read_index(c, &col) &&
      (!std::strcmp(d, "down") || !std::strcmp(d, "up"))) {
    int id = row * KEY_COLUMNS + col;
    if (!std::strcmp(d, "down")) {
      cl.down_at[id] = now_ns();
      key_press(row, col);
      return;
    }
    ns_t held = 0, at = 0;
    auto it = cl.down_at.find(id);
    if (it != cl.down_at.end()) {
      at = it->second;
      cl.down_at.erase(it);
    }
    ns_t now = now_ns();
    held = at && now > at ? now - at : 0;
    ns_t shortest = (ns_t)kWindowTapMs * kMs;
    if (at && held < shortest) {
      timer_start(shortest - held, 0, [row, col] { key_release(row, col); });
    } else {
      key_release(row, col);
    }
    return;
  }
  if (n == 2 && !std::strcmp(a, "hook")) {
    if (!std::strcmp(b, "off")) return hook_off();
    if (!std::strcmp(b, "on")) return hook_on();
    if (!std::strcmp(b, "toggle")) return hook_is_off() ? hook_on() : hook_off();
  }
  if (n == 2 && !std::strcmp(a, "wheel") && (!std::strcmp(b, "up") || !std::strcmp(b, "down"))) {
    wheel_turn(!std::strcmp(b, "up") ? 1 : -1);
    return;
  }
  if (n == 2 && !std::strcmp(a, "shown")) {
    char* end = nullptr;
    unsigned long seq = std::strtoul(b, &end, 10);
    if (*end == 0 && seq <= 0xFFFFFFFFul) {
      {
        std::lock_guard<std::mutex> lk(k.mx);
        if (seq > k.shown && seq <= k.sent) k.shown = (uint32_t)seq;
      }
      k.cv.notify_all();
      return;
    }
  }
  std::string shown_text(line);
  for (char& ch : shown_text)
    if ((unsigned char)ch < 0x20 || (unsigned char)ch > 0x7E) ch = '?';
  vx::printf("[window] refused request \"%s\"\n", shown_text.c_str());
}

// Counted once done, so that a test that waits for the count finds its effect.
void handle_line(Client& cl, const char* line) {
  do_request(cl, line);
  bool press = !std::strncmp(line, "key ", 4) || !std::strncmp(line, "hook ", 5) || !std::strncmp(line, "wheel ", 6);
  std::lock_guard<std::mutex> lk(K().mx);
  ++K().requests;
  if (press) ++K().presses;
}

void read_client(std::shared_ptr<Client> cl) {
  char buf[512];
  std::string line;
  bool too_long = false;
  for (;;) {
    ssize_t n = ::recv(cl->fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      char ch = buf[i];
      if (ch != '\n') {
        if (line.size() < wp::kMaxLine) line += ch;
        else too_long = true;
        continue;
      }
      if (too_long) {
        vx::printf("[window] refused a request line of more than %zu characters\n", wp::kMaxLine);
        std::lock_guard<std::mutex> lk(K().mx);
        ++K().requests;
      } else if (!line.empty()) handle_line(*cl, line.c_str());
      line.clear();
      too_long = false;
    }
  }
  // a window that goes while it holds keys lets them go
  for (auto& [id, at] : cl->down_at) key_release(id / KEY_COLUMNS, id % KEY_COLUMNS);
  cl->down_at.clear();
  cl->dead = true;
  ::shutdown(cl->fd, SHUT_RDWR);
  K().cv.notify_all();
}

void accept_loop() {
  Link& k = K();
  for (;;) {
    int fd = ::accept4(k.listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the socket was closed
    }
    struct timeval tv = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    auto cl = std::make_shared<Client>();
    cl->fd = fd;
    std::lock_guard<std::mutex> lk(k.mx);
    if (!k.running) {
      ::close(fd);
      return;
    }
    cl->reader = std::thread(read_client, cl);
    k.clients.push_back(cl);
    k.cv.notify_all();
  }
}

// Sends what changed to every window, a frame at most every 33 ms; a new
// window gets everything. Sleeps until the LCD, an LED or the hook moves, or
// a window comes.
void send_loop() {
  Link& k = K();
  uint64_t moves_seen = 0, frames_seen = 0;
  std::vector<uint8_t> last_rgb, last_lamps;
  int last_hook = -1;
  Clock::time_point last_frame = Clock::now() - kFramePeriod;
  for (;;) {
    std::vector<std::shared_ptr<Client>> cls;
    bool any_fresh = false;
    {
      std::unique_lock<std::mutex> lk(k.mx);
      for (;;) {
        // forget windows that have gone; their readers end without the lock,
        // which a request they still carry out may need
        std::vector<std::shared_ptr<Client>> gone;
        for (auto it = k.clients.begin(); it != k.clients.end();) {
          if ((*it)->dead) {
            gone.push_back(*it);
            it = k.clients.erase(it);
          } else {
            ++it;
          }
        }
        if (!gone.empty()) {
          lk.unlock();
          for (auto& c : gone) {
            c->reader.join();
            ::close(c->fd);
          }
          lk.lock();
          continue;
        }
        if (!k.running) return;
        any_fresh = false;
        for (auto& c : k.clients) any_fresh = any_fresh || c->fresh;
        if (any_fresh || (!k.clients.empty() && k.moves != moves_seen)) break;
        k.cv.wait(lk);
      }
      moves_seen = k.moves;
      cls = k.clients;
    }
    // the raster's frame count says whether a picture is worth taking
    uint64_t frames = lcd_frame_wait(frames_seen, 0);
    bool raster_moved = frames != frames_seen || last_rgb.empty();
    frames_seen = frames;
    std::vector<uint8_t> frame_msg, lamp_msg, hook_msg;
    if (raster_moved || any_fresh) {
      auto since = Clock::now() - last_frame;
      if (since < kFramePeriod) std::this_thread::sleep_for(kFramePeriod - since);
      // frames that came while it waited are in this one picture
      frames_seen = lcd_frame_wait(frames_seen, 0);
      std::vector<uint8_t> rgb = lcd_snapshot_rgb();
      {
        std::lock_guard<std::mutex> lk(k.mx);
        ++k.snapshots;
      }
      if (rgb != last_rgb || any_fresh) {
        uint32_t seq;
        {
          std::lock_guard<std::mutex> lk(k.mx);
          seq = ++k.sent;
        }
        frame_msg = frame_message(seq, rgb);
        last_rgb = std::move(rgb);
        last_frame = Clock::now();
      }
    }
    std::vector<uint8_t> l = lamps();
    bool lamps_changed = l != last_lamps;
    lamp_msg = message(wp::kLeds, l.data(), l.size());
    last_lamps = l;
    uint8_t hook = hook_is_off() ? 1 : 0;
    bool hook_changed = hook != last_hook;
    hook_msg = message(wp::kHook, &hook, 1);
    last_hook = hook;
    // a lamp or the hook that moved alone is followed by the frame again, so
    // that the window's report of that frame says it shows them too
    if (frame_msg.empty() && (lamps_changed || hook_changed) && !last_rgb.empty()) {
      uint32_t seq;
      {
        std::lock_guard<std::mutex> lk(k.mx);
        seq = ++k.sent;
      }
      frame_msg = frame_message(seq, last_rgb);
    }

    for (auto& c : cls) {
      if (c->dead) continue;
      bool ok = true;
      bool fresh = c->fresh;
      if (lamps_changed || fresh) ok = send_all(c->fd, lamp_msg.data(), lamp_msg.size());
      if (ok && (hook_changed || fresh)) ok = send_all(c->fd, hook_msg.data(), hook_msg.size());
      if (ok && !frame_msg.empty()) ok = send_all(c->fd, frame_msg.data(), frame_msg.size());
      {
        std::lock_guard<std::mutex> lk(k.mx);
        c->fresh = false;
      }
      if (!ok) {
        c->dead = true;
        ::shutdown(c->fd, SHUT_RDWR);
      }
    }
    {
      std::lock_guard<std::mutex> lk(k.mx);
      k.moves_done = moves_seen;
    }
    k.cv.notify_all();
  }
}

}  // namespace

bool window_link_start(const std::string& dir) {
  Link& k = K();
  std::lock_guard<std::mutex> lk(k.mx);
  if (k.running) return true;
  std::string path = dir + "/" + wp::kSocketName;
  struct sockaddr_un addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    vx::printf("[window] the socket path %s is too long: no window can connect\n", path.c_str());
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // a socket left by an earlier run is replaced; any other file is kept
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
  mode_t old = ::umask(0077);  // only the telephone's user may press its keys
  int rc = ::bind(fd, (struct sockaddr*)&addr, sizeof addr);
  ::umask(old);
  if (rc != 0 || ::listen(fd, 4) != 0) {
    vx::printf("[window] cannot serve %s: %s\n", path.c_str(), std::strerror(errno));
    ::close(fd);
    return false;
  }
  k.listen_fd = fd;
  k.path = path;
  k.running = true;
  k.sent = k.shown = 0;
  k.frame_hook = lcd_add_frame_hook(poke);
  k.output_hook = gpio_add_output_hook([](int, int) { poke(); });
  k.input_hook = gpio_add_input_hook([](int, int) { poke(); });
  k.acceptor = std::thread(accept_loop);
  k.sender = std::thread(send_loop);
  return true;
}

void window_link_stop() {
  Link& k = K();
  {
    std::lock_guard<std::mutex> lk(k.mx);
    if (!k.running) return;
    k.running = false;
    ::shutdown(k.listen_fd, SHUT_RDWR);
  }
  k.cv.notify_all();
  k.acceptor.join();
  k.sender.join();
  lcd_remove_frame_hook(k.frame_hook);
  gpio_remove_output_hook(k.output_hook);
  gpio_remove_input_hook(k.input_hook);
  k.frame_hook = k.output_hook = k.input_hook = -1;
  std::vector<std::shared_ptr<Client>> cls;
  {
    std::lock_guard<std::mutex> lk(k.mx);
    cls.swap(k.clients);
  }
  for (auto& c : cls) ::shutdown(c->fd, SHUT_RDWR);
  for (auto& c : cls) {
    c->reader.join();
    ::close(c->fd);
  }
  std::lock_guard<std::mutex> lk(k.mx);
  ::close(k.listen_fd);
  k.listen_fd = -1;
  ::unlink(k.path.c_str());
  k.path.clear();
}

std::string window_link_path() {
  std::lock_guard<std::mutex> lk(K().mx);
  return K().path;
}

int window_link_clients() {
  std::lock_guard<std::mutex> lk(K().mx);
  int n = 0;
  for (auto& c : K().clients) n += c->dead ? 0 : 1;
  return n;
}

bool window_link_wait_clients(int n, int max_ms) {
  auto until = Clock::now() + std::chrono::milliseconds(max_ms);
  while (window_link_clients() < n) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

uint32_t window_link_sent() {
  std::lock_guard<std::mutex> lk(K().mx);
  return K().sent;
}

uint64_t window_link_presses() {
  std::lock_guard<std::mutex> lk(K().mx);
  return K().presses;
}

uint64_t window_link_requests() {
  std::lock_guard<std::mutex> lk(K().mx);
  return K().requests;
}

uint64_t window_link_snapshots() {
  std::lock_guard<std::mutex> lk(K().mx);
  return K().snapshots;
}

uint32_t window_link_shown() {
  std::lock_guard<std::mutex> lk(K().mx);
  return K().shown;
}

bool window_link_flush(int max_ms) {
  Link& k = K();
  std::unique_lock<std::mutex> lk(k.mx);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  const uint64_t moves = k.moves;
  if (!k.cv.wait_until(lk, until, [&] { return k.clients.empty() || k.moves_done >= moves; })) return false;
  const uint32_t seq = k.sent;
  return k.cv.wait_until(lk, until, [&] { return k.clients.empty() || k.shown >= seq; });
}

bool window_link_wait_shown(uint32_t seq, int max_ms) {
  Link& k = K();
  std::unique_lock<std::mutex> lk(k.mx);
  return k.cv.wait_for(lk, std::chrono::milliseconds(max_ms), [&] { return k.shown >= seq; });
}

}  // namespace sim
