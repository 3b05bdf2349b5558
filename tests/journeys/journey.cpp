/*
 * Builds a complete test bench around the telephone program and drives it as a user would. A
 * journey calls begin() first, which sets up the flash, the PBX peers, an X server, the telephone
 * and its window; TearDown() takes them down. After that nearly everything goes through the
 * telephone's console: advance() types clock commands there, and window_link() asks there how many
 * presses have arrived. Waits on the telephone's behaviour are counted in its manual clock, while
 * waits for other processes are counted in real time. Failures are reported under the name last
 * given to step().
 */
#include "journey.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "../../sim/window/window_layout.h"
#include "sim/lcd.h"

namespace {

namespace wl = window_layout;

const char* const kWindowExe = PHONE_BINARY_DIR "/sim/window/phone_window";
const char* const kFlashtool = PHONE_BINARY_DIR "/tools/flashtool/flashtool";

// Goes through a shell, so callers may use shell built-ins, quotes and a leading "DISPLAY=:N ".
// Zero means success; the output is dropped, so a caller sees only the status.
int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

// Reads one line from `fd` within `ms` of real time.
std::string read_line(int fd, int ms) {
  // May return more than the line, since it reads up to 64 bytes at a time, or less on a timeout
  // or end of file; callers parse what they need from the front.
  std::string text;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (text.find('\n') == std::string::npos) {
    // The remaining time is worked out afresh each round, so a writer that trickles bytes cannot
    // stretch the wait past `ms` in total.
    int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                   .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
    char c[64];
    ssize_t n = ::read(fd, c, sizeof c);
    if (n <= 0) break;
    text.append(c, (size_t)n);
  }
  return text;
}

const wl::Key* find_key(const std::string& label) {
  for (const wl::Key& k : wl::kKeys)
    if (label == k.label) return &k;
  return nullptr;
}

// Asks with SIGTERM, polls for about 2 s (200 times 10 ms), then kills. Once the loop has reaped
// the child, the waitpid() after it returns -1 rather than 0, so SIGKILL goes only to a child
// still running. The pid becomes -1, which makes a second call do nothing.
void stop(pid_t* pid) {
  if (*pid <= 0) return;
  ::kill(*pid, SIGTERM);
  int st;
  for (int i = 0; i < 200 && ::waitpid(*pid, &st, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (::waitpid(*pid, &st, WNOHANG) == 0) {
    ::kill(*pid, SIGKILL);
    ::waitpid(*pid, &st, 0);
  }
  *pid = -1;
}

}  // namespace

void Journey::TearDown() {
  // phone_ is null when begin() gave up before starting the telephone. The window is stopped
  // before the X server it draws on, and the PBX peers go last, after the telephone that talks to
  // them.
  if (phone_) {
    phone_->type("exit");
    phone_.reset();
  }
  stop(&window_pid_);
  stop(&x_pid_);
  pbx_.reset();
  backup_.reset();
}

void Journey::step(const std::string& name) { step_ = name; }

bool Journey::check(bool ok, const std::string& seen_instead) {
  if (!ok) ADD_FAILURE() << "step '" << step_ << "': " << seen_instead;
  return ok;
}

bool Journey::over_limit() {
  // Whole seconds, rounded down: with a limit of 200 the journey fails from 201 s on. The failure
  // is added at each call past the limit, not just once.
  auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count();
  if (s <= opt_.limit_s) return false;
  ADD_FAILURE() << "step '" << step_ << "': the journey is over its limit of " << opt_.limit_s << " s";
  return true;
}

bool Journey::start_x() {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  x_pid_ = ::fork();
  // The child leaves with _exit() when the exec fails, so that it does not run the test program's
  // own exit handlers or flush its buffers a second time.
  if (x_pid_ == 0) {
    ::close(fds[0]);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    // With -displayfd the server picks a free display number itself and writes it to this
    // descriptor, so journeys running side by side do not fight over one. The descriptor has to
    // stay open across the exec.
    std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x800x24", "-nolisten", "tcp",
             "-noreset", (char*)nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent has closed its write end by now; if Xvfb cannot be started, the read ends at once
  // with nothing instead of lasting the full 20 s.
  std::string n = read_line(fds[0], 20000);
  ::close(fds[0]);
  if (n.empty() || n[0] < '0' || n[0] > '9') return false;
  display_ = ":" + n.substr(0, n.find('\n'));
  return true;
}

bool Journey::start_window() {
  int out[2];
  if (::pipe(out) != 0) return false;
  window_pid_ = ::fork();
  if (window_pid_ == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::execl(kWindowExe, kWindowExe, "--state", dir_.path().c_str(), "--print-window-id", (char*)nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  // The window prints its X id on its standard output, which is the pipe here. That id is what
  // xdotool and xwd are later pointed at.
  std::string line = read_line(out[0], 20000);
  ::close(out[0]);
  return std::sscanf(line.c_str(), "window %lx", &window_id_) == 1;
}

bool Journey::begin(const JourneyOptions& options) {
  opt_ = options;
  started_ = std::chrono::steady_clock::now();
  for (const char* p : {"Xvfb", "xdotool", "xwd"}) {
    if (run(std::string("command -v ") + p) != 0) {
      ADD_FAILURE() << "step 'start': " << p << " is not installed (tools/deps/window.txt)";
      return false;
    }
  }
  if (!dir_.ok() || ::access(kWindowExe, X_OK) != 0) {
    ADD_FAILURE() << "step 'start': no state folder, or " << kWindowExe << " was not built";
    return false;
  }
  // addresses of this journey's own (a live process id is unique)
  int pid = (int)::getpid();
  std::string net = "127." + std::to_string(1 + pid % 250) + "." + std::to_string(1 + (pid / 250) % 250) + ".";
  phone_ip_ = net + "2";
  pbx_ip_ = net + "1";
  backup_ip_ = net + "3";

  std::string flash = dir_.path() + "/flash.bin";
  std::string prov = std::string(kFlashtool) + " provision " + flash + " --phone " + phone_ip_ + " --pbx " + pbx_ip_;
  if (opt_.backup_pbx) prov += " SYSTEM_IP_2=" + backup_ip_;
  // Quoted for the shell, so that a value with spaces stays one argument.
  for (const std::string& kv : opt_.provision) prov += " '" + kv + "'";
  // The || chain runs the steps in order and stops at the first that fails. An unprovisioned flash
  // skips only the middle one: it is still created and still gets the DSP image.
  if (run(std::string(kFlashtool) + " create " + flash) != 0 ||
      (opt_.provisioned && run(prov) != 0) || run(std::string(kFlashtool) + " dspimage " + flash) != 0) {
    ADD_FAILURE() << "step 'start': flashtool could not make the telephone's flash";
    return false;
  }
  pbx_ = std::make_unique<PbxPeer>(pbx_ip_, phone_ip_, opt_.pbx_extra);
  if (!pbx_->started()) {
    ADD_FAILURE() << "step 'start': the PBX simulator did not start: " << pbx_->error();
    return false;
  }
  if (opt_.backup_pbx) {
    backup_ = std::make_unique<PbxPeer>(backup_ip_, phone_ip_, opt_.pbx_extra);
    if (!backup_->started()) {
      ADD_FAILURE() << "step 'start': the backup PBX did not start: " << backup_->error();
      return false;
    }
  }
  if (!start_x()) {
    ADD_FAILURE() << "step 'start': the journey's X server did not start";
    return false;
  }
  phone_ = std::make_unique<Phone>(dir_.path(), std::vector<std::string>{"--manual-clock"});
  // the console answers once its shell reads (the boot's own lines may hold "-> ")
  phone_->type("clock");
  // Looks for the answer to the typed "clock", not for a prompt, since only the answer shows that
  // the shell has read a line.
  if (!wait_console("clock: at ", 0, 60000)) {
    ADD_FAILURE() << "step 'start': the telephone's console did not come: " << phone_->out();
    return false;
  }
  if (!start_window()) {
    ADD_FAILURE() << "step 'start': the window did not show";
    return false;
  }
  // the window connects once the telephone's link is up
  for (int i = 0; i < 200 && window_link().clients < 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (window_link().clients < 1) {
    ADD_FAILURE() << "step 'start': the window did not connect to the telephone";
    return false;
  }
  if (opt_.register_first && !until_registered()) {
    ADD_FAILURE() << "step 'start': the telephone did not register with the PBX";
    return false;
  }
  return true;
}

bool Journey::wait_console(const std::string& text, size_t from, int real_ms) {
  return phone_->wait_for(text, real_ms, from);
}

// Remembers the length of the output before typing, so an older prompt cannot pass for the end of
// this answer.
std::string Journey::console(const std::string& line) {
  size_t from = phone_->out().size();
  phone_->type(line);
  // the answer ends with the next prompt, or with the program's new start
  // when the command reset the board ("board reset")
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    // Looked at before the prompt: after a reset the new start prints a prompt too, and taking
    // that for a plain answer would leave restarted_ unset.
    if (came_back_after_reset(from)) return phone_->out().substr(from);
    if (phone_->out().find("\n-> ", from) != std::string::npos) return phone_->out().substr(from);
    if (std::chrono::steady_clock::now() > until) {
      ADD_FAILURE() << "step '" << step_ << "': the console did not answer '" << line
                    << "'; its last lines: " << console_tail(600);
      return phone_->out().substr(from);
    }
    // Waits up to 200 ms of real time for a further line, then the loop looks again from the start
    // of the answer.
    phone_->wait_for("\n", 200, phone_->out().size());
  }
}

// Calls itself indirectly, through window_link() and console(). That ends because the inner
// console() searches only output after the point where it typed, which lies past the reset line
// found here.
bool Journey::came_back_after_reset(size_t from) {
  size_t reset = phone_->out().find("[board] reset:", from);
  if (reset == std::string::npos) return false;
  if (!wait_console("-> ", reset, 60000))
    ADD_FAILURE() << "step '" << step_ << "': the telephone did not come back after its restart";
  restarted_ = true;
  // the window comes back to the new start's link
  for (int i = 0; i < 200 && window_link().clients < 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return true;
}

// The clock may stop short of `ms`: a restart ends the call with false and the rest of the time is
// not made up. A journey over its limit does not move the clock at all.
bool Journey::advance(uint64_t ms) {
  if (over_limit()) return false;
  // what the PBX was told before (a date, a datagram) has left it before
  // the clock moves
  pbx_->sync();
  if (backup_) backup_->sync();
  size_t from = phone_->out().size();
  phone_->type("clock advance " + std::to_string(ms));
  // a board reset on the way starts the program afresh: its console comes
  // back with the first prompt of the new start
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    if (came_back_after_reset(from)) return false;
    const std::string& out = phone_->out();
    size_t at = out.find("clock: at ", from);
    // The newline must be there as well, so that a half-arrived answer is not taken for the whole.
    if (at != std::string::npos && out.find('\n', at) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > until || !phone_->running()) {
      ADD_FAILURE() << "step '" << step_ << "': the telephone's clock did not move ("
                    << (phone_->running() ? "no answer" : "the program ended") << ")";
      return false;
    }
    phone_->wait_for("\n", 200, phone_->out().size());
  }
}

bool Journey::advance_until(const std::function<bool()>& cond, uint64_t within_ms, uint64_t step_ms) {
  // `cond` is tested before the first step, so a condition that already holds costs no clock time.
  // The time is rounded up to whole steps: 250 ms in steps of 100 moves the clock three times, 300
  // ms. The result of advance() is not used, so a restart on the way does not end the wait.
  for (uint64_t t = 0; !cond(); t += step_ms) {
    if (t >= within_ms || over_limit()) return false;
    advance(step_ms);
  }
  return true;
}

uint64_t Journey::clock_ms() {
  std::string a = console("clock");
  size_t at = a.find("clock: at ");
  // 10 is the length of "clock: at ". Without such a line the result is 0, the same as for a clock
  // standing at its start.
  return at == std::string::npos ? 0 : std::strtoull(a.c_str() + at + 10, nullptr, 10);
}

bool Journey::restarted() {
  bool r = restarted_;
  restarted_ = false;
  return r;
}

bool Journey::until_restart(uint64_t within_ms) {
  // A restart seen earlier, for instance by console(), and not yet taken by restarted() counts at
  // once, without moving the clock. Success takes the flag, so restarted() then says false.
  for (uint64_t t = 0; t < within_ms && !restarted_; t += 100) {
    if (over_limit()) return false;
    advance(100);
  }
  if (!restarted_) return false;
  restarted_ = false;
  pbx_->clear();
  if (backup_) backup_->clear();
  return true;
}

// With a backup PBX a registration at either one is enough; a journey that cares which must look
// at that peer's log itself.
bool Journey::until_registered(uint64_t within_ms) {
  return advance_until([&] { return pbx_saw_registration(*pbx_, phone_ip_) ||
                                    (backup_ && pbx_saw_registration(*backup_, phone_ip_)); },
                       within_ms, 200);
}

bool Journey::until_console(const std::string& text, uint64_t within_ms, size_t from, uint64_t step_ms) {
  return advance_until([&] { return phone_->out().find(text, from) != std::string::npos; }, within_ms, step_ms);
}

std::function<bool(const PbxPeer::Got&)> Journey::named(const std::string& name) {
  // The name is captured by value because the returned function outlives the argument.
  return [name](const PbxPeer::Got& g) { return g.name == name; };
}

bool Journey::until_pbx(const std::function<bool(const PbxPeer::Got&)>& pred, uint64_t within_ms,
                        PbxPeer::Got* out, uint64_t step_ms, PbxPeer* which) {
  PbxPeer& p = which ? *which : *pbx_;
  return advance_until(
      [&] {
        p.sync();
        // The whole log since the last clear is searched each time, so a datagram that came before
        // the call counts too, and the oldest match wins. *out is left alone when none matches.
        for (const PbxPeer::Got& g : p.received())
          if (pred(g)) {
            if (out) *out = g;
            return true;
          }
        return false;
      },
      within_ms, step_ms);
}

Journey::WindowLink Journey::window_link() {
  WindowLink w;
  std::string a = console("window");
  size_t at = a.find("window: ");
  if (at == std::string::npos) return w;
  unsigned long long req = 0;
  unsigned sent = 0, shown = 0;
  // The presses and frame numbers are taken over only when all four fields were read. Without a
  // "window:" line everything stays zero, which waiting callers see as not connected yet.
  if (std::sscanf(a.c_str() + at, "window: %d connected, %llu presses, frame %u sent, %u shown", &w.clients, &req,
                  &sent, &shown) == 4) {
    w.presses = req;
    w.sent = sent;
    w.shown = shown;
  }
  return w;
}

// `n` is the total to be reached, not an increment. The wait is in real time and leaves the
// telephone's clock where it stands.
void Journey::wait_requests(uint64_t n) {
  for (int i = 0; i < 400 && window_link().presses < n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (window_link().presses < n)
    ADD_FAILURE() << "step '" << step_ << "': the window's press did not reach the telephone";
}

bool Journey::pointer(const std::string& label, const std::string& action, int requests) {
  const wl::Key* k = find_key(label);
  if (!k) {
    ADD_FAILURE() << "step '" << step_ << "': the window has no key '" << label << "'";
    return false;
  }
  // Read before the pointer acts; read afterwards, the count might already include the press and
  // the wait would ask for one too many.
  uint64_t before = window_link().presses;
  std::string cmd = x_env() + "xdotool mousemove --window " + std::to_string(window_id_) + " " +
                    std::to_string(k->x + k->w / 2) + " " + std::to_string(k->y + k->h / 2) + " " + action;
  if (run(cmd) != 0) {
    ADD_FAILURE() << "step '" << step_ << "': xdotool could not do '" << action << "' on '" << label << "'";
    return false;
  }
  // A click on an ordinary key counts as two requests, press and release, but on a Hook key as
  // one; waiting for two there would run into the time limit.
  wait_requests(before + (k->kind == wl::Kind::Hook ? 1 : requests));
  return true;
}

// Press and release have both arrived before the clock moves, so the key is down for no clock
// time. Use long_press() or hold() where the duration matters.
void Journey::click(const std::string& label, uint64_t then_ms) {
  if (pointer(label, "click 1", 2)) advance(then_ms);
}

void Journey::hold(const std::string& label) { pointer(label, "mousedown 1", 1); }

void Journey::let_go(const std::string& label) { pointer(label, "mouseup 1", 1); }

// The clock moves between the two pointer actions, which is what makes the press long for the
// telephone. If the key could not be pressed, neither the clock nor the release follows.
void Journey::long_press(const std::string& label, uint64_t hold_ms, uint64_t then_ms) {
  if (!pointer(label, "mousedown 1", 1)) return;
  advance(hold_ms);
  if (pointer(label, "mouseup 1", 1)) advance(then_ms);
}

void Journey::dial(const std::string& digits, uint64_t then_ms) {
  // Each digit has its own `then_ms`: "2001" at the default 300 ms takes 1200 ms of the clock.
  for (char c : digits) click(std::string(1, c), then_ms);
}

void Journey::keyboard(const std::string& xdotool_key, uint64_t then_ms) {
  uint64_t before = window_link().presses;
  std::string w = std::to_string(window_id_);
  // The key goes to whichever window has the focus, so the focus is set, and waited for, before
  // the key is sent.
  if (run(x_env() + "xdotool mousemove --window " + w + " 5 5 windowfocus --sync " + w + " key " + xdotool_key) != 0) {
    ADD_FAILURE() << "step '" << step_ << "': xdotool could not type '" << xdotool_key << "'";
    return;
  }
  // The space bar counts as one request, as the Hook key does; other keys count press and release.
  wait_requests(before + (xdotool_key == "space" ? 1 : 2));
  advance(then_ms);
}

Picture Journey::window_picture() {
  Picture pic;
  std::string file = dir_.path() + "/shot.xwd";
  std::string why;
  if (run(x_env() + "xwd -silent -id " + std::to_string(window_id_) + " -out " + file) != 0 ||
      !read_xwd(file, &pic, &why))
    ADD_FAILURE() << "step '" << step_ << "': no picture of the window: " << why;
  return pic;
}

namespace {
std::string expected_picture(const std::string& name) {
  return std::string(PHONE_SOURCE_DIR) + "/tests/data/journeys/" + name + ".png";
}
bool updating_pictures() {
  const char* update = std::getenv("PHONE_UPDATE_IMAGES");
  // Only the first character is looked at, and an unset variable means compare.
  return update && *update == '1';
}
}  // namespace

void Journey::expect_window_blinking(const std::string& name) {
  // Two quiet comparisons, each followed by 500 ms when it misses, then expect_window() makes the
  // third and reports. The clock may therefore have moved by 0, 500 or 1000 ms afterwards. When
  // pictures are being updated the loop is skipped and the first picture is written.
  for (int tick = 0; tick < 2 && !updating_pictures(); ++tick) {
    Picture pic = window_picture();
    int w = 0, h = 0;
    std::vector<uint8_t> want;
    if (!pic.rgb.empty() && sim::png_read_rgb(expected_picture(name), &w, &h, &want) && w == pic.w && h == pic.h &&
        want == pic.rgb)
      return;
    advance(500);
  }
  expect_window(name);
}

void Journey::expect_window(const std::string& name) {
  Picture pic = window_picture();
  // window_picture() has already reported the failure, so a second one would add nothing.
  if (pic.rgb.empty()) return;
  std::string expected = expected_picture(name);
  if (updating_pictures()) {
    ASSERT_TRUE(sim::png_write_rgb(expected, pic.w, pic.h, pic.rgb)) << expected;
    return;
  }
  int w = 0, h = 0;
  std::vector<uint8_t> want;
  bool have = sim::png_read_rgb(expected, &w, &h, &want);
  long differ = 0;
  if (have && w == pic.w && h == pic.h)
    for (size_t i = 0; i < want.size(); i += 3)
      differ += want[i] != pic.rgb[i] || want[i + 1] != pic.rgb[i + 1] || want[i + 2] != pic.rgb[i + 2];
  if (have && w == pic.w && h == pic.h && differ == 0) return;
  std::string dir = std::string(PHONE_BINARY_DIR) + "/journeys-actual";
  ::mkdir(dir.c_str(), 0755);
  std::string seen = dir + "/" + name + ".png";
  sim::png_write_rgb(seen, pic.w, pic.h, pic.rgb);
  if (!have)
    ADD_FAILURE() << "step '" << step_ << "': no expected picture " << expected << "; seen: " << seen;
  else if (w != pic.w || h != pic.h)
    ADD_FAILURE() << "step '" << step_ << "': the window is " << pic.w << "x" << pic.h << ", not " << w << "x" << h
                  << "; seen: " << seen;
  else
    ADD_FAILURE() << "step '" << step_ << "': the window differs from journeys/" << name << ".png in " << differ
                  << " pixels; seen: " << seen;
}
