// The telephone's window on a private X server: a click on one of its keys,
// or a key of the keyboard, reaches the call manager's queue as the console's
// "key ROW COL" does, and the picture in the window is the LCD's snapshot at
// twice its size, following every new frame; while the LCD is still nothing
// is sent.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../../../sim/window/window_layout.h"
#include "sim/lcd.h"
#include "sim/shell.h"
#include "sim/window_link.h"
#include "sim/window_proto.h"
#include "sim/xdisplay.h"
#include "support/key_road_fixture.h"
#include "support/param_names.h"
#include "support/temp_dir.h"
#include "support/xwd_picture.h"
#include "target/board.h"
#include "target/xdisplay.h"

namespace {

namespace wl = window_layout;

const char* const kWindowExe = PHONE_BINARY_DIR "/sim/window/phone_window";

bool have_program(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// A frame as the raster reads it: 960 big-endian samples a line, three a
// pixel, 245 lines.
std::vector<uint8_t> pattern_frame(int salt) {
  std::vector<uint8_t> fb(1920u * 245u, 0);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t* px = &fb[(size_t)y * 1920 + (size_t)x * 6];
      px[0] = uint8_t(x + salt);
      px[2] = uint8_t(y * 3 + salt);
      px[4] = uint8_t((x ^ y) + 7 * salt);
    }
  return fb;
}

class Window : public KeyRoadTest {
 protected:
  void SetUp() override {
    KeyRoadTest::SetUp();
    for (const char* p : {"xdotool", "xwd"})
      ASSERT_TRUE(have_program(p)) << p << " is not installed (tools/deps/window.txt: xdotool, x11-apps)";
    ASSERT_EQ(::access(kWindowExe, X_OK), 0) << kWindowExe << " was not built";
    ASSERT_TRUE(dir_.ok());
    sim::xdisplay_set_screen("1024x800x24");
    const char* display = xdisplay_name();
    ASSERT_NE(display, nullptr) << "the private X server did not start (is xvfb installed?)";
    ::setenv("DISPLAY", display, 1);
    ASSERT_TRUE(sim::window_link_start(dir_.path()));
    // the LCD shows a first picture
    lcd_hal_panel panel = {"KHD270PA", 960, 245, 60, 10, 20, 3, 2, 2};
    lcd_hal_cfg cfg = {LCD_HAL_MODE_ACTIVE, 16, 8, 16};
    ASSERT_EQ(lcd_hal_init(&panel, &cfg), 0);
    frames_[0] = pattern_frame(0);
    frames_[1] = pattern_frame(1);
    lcd_hal_blit(LCD_HAL_BLIT_FRAME, frames_[0].data());
    start_window();
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    sim::window_link_stop();
    sim::lcd_model_reset();
    KeyRoadTest::TearDown();
  }

  void start_window() {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execl(kWindowExe, kWindowExe, "--state", dir_.path().c_str(), "--print-window-id", (char*)nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    char text[64] = {0};
    size_t got = 0;
    struct pollfd p = {out[0], POLLIN, 0};
    while (got < sizeof text - 1 && !std::strchr(text, '\n') && ::poll(&p, 1, 20000) > 0) {
      ssize_t n = ::read(out[0], text + got, sizeof text - 1 - got);
      if (n <= 0) break;
      got += (size_t)n;
    }
    ::close(out[0]);
    ASSERT_EQ(std::sscanf(text, "window %lx", &xid_), 1) << "the window did not show: '" << text << "'";
    ASSERT_TRUE(sim::window_link_wait_clients(1, 20000)) << "the window did not connect";
    ASSERT_TRUE(sim::window_link_wait_shown(1, 20000)) << "the window showed no frame";
  }

  // Runs an xdotool command on the window ("%w" stands for its id).
  void xdotool(const std::string& args) {
    std::string a = args;
    for (size_t at; (at = a.find("%w")) != std::string::npos;) a.replace(at, 2, std::to_string(xid_));
    std::string cmd = "xdotool " + a;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  // Waits (real time, at most 10 s) until `cond` holds; whether it does.
  template <typename F>
  static bool wait_until(F cond) {
    for (int i = 0; i < 2000 && !cond(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return cond();
  }

  // Waits (real time) until the window's presses have reached the board.
  void wait_requests(uint64_t n) {
    for (int i = 0; i < 2000 && sim::window_link_presses() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(sim::window_link_presses(), n) << "the window's requests did not come";
  }

  Picture capture() {
    std::string file = dir_.path() + "/shot.xwd";
    std::string cmd = "xwd -silent -id " + std::to_string(xid_) + " -out " + file;
    Picture pic;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string why;
    EXPECT_TRUE(read_xwd(file, &pic, &why)) << why;
    return pic;
  }

  // The window's LCD area against the snapshot at twice its size: the
  // number of pixels that differ.
  int lcd_differences(const Picture& pic) {
    std::vector<uint8_t> snap = sim::lcd_snapshot_rgb();
    if (pic.w < wl::kLcdX + wl::kLcdW || pic.h < wl::kLcdY + wl::kLcdH) return -1;
    int bad = 0;
    for (int y = 0; y < wl::kLcdH; ++y)
      for (int x = 0; x < wl::kLcdW; ++x) {
        const uint8_t* got = &pic.rgb[((size_t)(wl::kLcdY + y) * pic.w + wl::kLcdX + x) * 3];
        const uint8_t* want = &snap[((size_t)(y / 2) * 320 + x / 2) * 3];
        bad += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
      }
    return bad;
  }

  static const wl::Key& key(const char* label) {
    for (const wl::Key& k : wl::kKeys)
      if (!std::strcmp(k.label, label)) return k;
    ADD_FAILURE() << "no key " << label;
    return wl::kKeys[0];
  }

  // The key and hook messages the call manager received (the one-second
  // ticks aside).
  struct Seen { int type, state, code; size_t length; };
  static std::vector<Seen> seen() {
    std::vector<Seen> v;
    for (auto& m : cm_double::messages_of_type(2)) v.push_back(Seen{m.type(), m.state(), m.code(), m.bytes.size()});
    return v;
  }

  TempDir dir_{"window"};
  pid_t pid_ = -1;
  unsigned long xid_ = 0;
  std::vector<uint8_t> frames_[2];
};

// Each row: a key of the window, how it is pressed there, and what the
// console types for the same key.
struct Press {
  const char* label;
  const char* xdotool;  // empty: a click on the key
  const char* console;
};
const Press kPresses[] = {
    {"5", "", "key 1 1"},
    {"#", "", "key 2 3"},
    {"OK", "", "key 5 2"},
    {"L1", "", "key 5 4"},
    {"Right", "", "key 6 2"},
    {"8", "key 8", "key 1 2"},
    {"Up", "key Up", "key 6 0"},
    {"OK", "key Return", "key 5 2"},
    {"Hook", "key space", "hook off"},
};

class WindowPress : public Window, public ::testing::WithParamInterface<Press> {};

TEST_P(WindowPress, GivesTheMessageTheConsoleGives) {
  const Press& p = GetParam();
  sim::shell_execute(p.console);
  advance_ms(800);
  std::vector<Seen> by_console = seen();
  ASSERT_FALSE(by_console.empty()) << p.console << " reached nothing";
  if (!std::strcmp(p.console, "hook off")) {
    sim::shell_execute("hook on");
    advance_ms(800);
  }
  cm_double::clear_messages();

  uint64_t before = sim::window_link_presses();
  const wl::Key& k = key(p.label);
  if (!*p.xdotool) {
    xdotool("mousemove --window %w " + std::to_string(k.x + k.w / 2) + " " + std::to_string(k.y + k.h / 2) +
            " click 1");
  } else {
    xdotool("mousemove --window %w 5 5 windowfocus --sync %w key " + std::string(p.xdotool));
  }
  wait_requests(before + (k.kind == wl::Kind::Hook ? 1 : 2));
  advance_ms(800);
  std::vector<Seen> by_window = seen();
  ASSERT_EQ(by_window.size(), by_console.size()) << p.label;
  for (size_t i = 0; i < by_window.size(); ++i) {
    EXPECT_EQ(by_window[i].type, by_console[i].type) << p.label << " message " << i;
    EXPECT_EQ(by_window[i].state, by_console[i].state) << p.label << " message " << i;
    EXPECT_EQ(by_window[i].code, by_console[i].code) << p.label << " message " << i;
    EXPECT_EQ(by_window[i].length, by_console[i].length) << p.label << " message " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowPress, ::testing::ValuesIn(kPresses),
                         [](const ::testing::TestParamInfo<Press>& i) {
                           return std::string(*i.param.xdotool ? "Keyboard" : "Click") + std::to_string(i.index);
                         });

TEST_F(Window, ShowsTheLcdAtTwiceItsSizeAndFollowsEachFrame) {
  EXPECT_EQ(lcd_differences(capture()), 0) << "the first frame";
  for (int i = 1; i <= 3; ++i) {
    uint32_t sent = sim::window_link_sent();
    lcd_hal_blit(LCD_HAL_BLIT_FRAME, frames_[i % 2].data());
    ASSERT_TRUE(sim::window_link_wait_shown(sent + 1, 5000)) << "frame " << i << " was not shown";
    EXPECT_EQ(lcd_differences(capture()), 0) << "frame " << i;
  }
}

TEST_F(Window, SendsNothingWhileTheLcdIsStill) {
  uint32_t sent = sim::window_link_sent();
  // the same picture blitted again is a new frame of the firmware: the link
  // takes its picture, finds it unchanged and sends nothing
  uint64_t snaps = sim::window_link_snapshots();
  lcd_hal_blit(LCD_HAL_BLIT_FRAME, frames_[0].data());
  ASSERT_TRUE(wait_until([&] { return sim::window_link_snapshots() > snaps; })) << "no picture was taken";
  EXPECT_EQ(sim::window_link_sent(), sent);
}

TEST_F(Window, TakesNoPictureWhileNothingMovesAndOneForEachFrame) {
  uint64_t snaps = sim::window_link_snapshots();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(sim::window_link_snapshots(), snaps) << "the LCD is looked at while nothing is sent to it";
  uint32_t sent = sim::window_link_sent();
  lcd_hal_blit(LCD_HAL_BLIT_FRAME, frames_[1].data());
  ASSERT_TRUE(sim::window_link_wait_shown(sent + 1, 5000));
  EXPECT_EQ(sim::window_link_snapshots(), snaps + 1) << "one picture for the frame";
  EXPECT_EQ(lcd_differences(capture()), 0);
  // an LED that changes is shown without a picture of the LCD
  tnetv1050_gpio_ctrl(4, GPIO_PIN, GPIO_OUTPUT_PIN);
  tnetv1050_gpio_out(4, 0);
  int cx = wl::kLampX(0) + wl::kLampSize / 2, cy = wl::kLampY + wl::kLampSize / 2;
  bool lit = false;
  for (int i = 0; i < 100 && !lit; ++i) {
    Picture pic = capture();
    ASSERT_GT(pic.w, cx);
    const uint8_t* px = &pic.rgb[((size_t)cy * pic.w + cx) * 3];
    lit = px[0] == 0 && px[1] == 255 && px[2] == 0;
    if (!lit) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(lit) << "the speaker lamp did not light";
  EXPECT_EQ(sim::window_link_snapshots(), snaps + 1);
  tnetv1050_gpio_out(4, 1);
}

TEST_F(Window, AKeyHeldWhileTheTelephoneRestartsIsHeldWhenItComesBack) {
  uint64_t before = sim::window_link_presses();
  xdotool("mousemove --window %w " + std::to_string(key("5").x + 10) + " " + std::to_string(key("5").y + 10) +
          " mousedown 1");
  wait_requests(before + 1);
  ASSERT_TRUE(sim::key_is_down(1, 1));
  // the telephone restarts: the link goes (letting the key go) and comes back
  sim::window_link_stop();
  EXPECT_FALSE(sim::key_is_down(1, 1));
  ASSERT_TRUE(sim::window_link_start(dir_.path()));
  ASSERT_TRUE(sim::window_link_wait_clients(1, 10000)) << "the window did not come back";
  EXPECT_TRUE(wait_until([] { return sim::key_is_down(1, 1); })) << "the window did not say which key it holds";
  before = sim::window_link_presses();
  xdotool("mouseup 1");
  wait_requests(before + 1);
  advance_ms(200);
  EXPECT_FALSE(sim::key_is_down(1, 1));
}

TEST_F(Window, WaitsForTheTelephoneAndComesBack) {
  // a board reset of the telephone program starts it afresh: its socket goes
  // and comes back
  sim::window_link_stop();
  lcd_hal_blit(LCD_HAL_BLIT_FRAME, frames_[1].data());
  ASSERT_TRUE(sim::window_link_start(dir_.path()));
  ASSERT_TRUE(sim::window_link_wait_clients(1, 10000)) << "the window did not come back";
  ASSERT_TRUE(sim::window_link_wait_shown(1, 10000));
  EXPECT_EQ(lcd_differences(capture()), 0);
}

// Requests that are not the window's own are refused and press nothing.
TEST_F(Window, RefusesMalformedRequests) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un a = {};
  a.sun_family = AF_UNIX;
  std::string path = sim::window_link_path();
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(::connect(fd, (struct sockaddr*)&a, sizeof a), 0);
  sim::ConsoleCapture cap;
  uint64_t before = sim::window_link_requests();
  std::string junk = "key 8 0 down\nkey 1 1 sideways\nkey 1 1 down extra\nrm -rf /\n" + std::string(100, 'k') +
                     "\nshown 999\nwheel left\n";
  ASSERT_EQ(::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL), (ssize_t)junk.size());
  // every line is taken, refused or not (the too long one too)
  ASSERT_TRUE(wait_until([&] { return sim::window_link_requests() >= before + 7; })) << "the lines were not taken";
  ::close(fd);
  std::string text = cap.text();
  for (const char* line : {"key 8 0 down", "key 1 1 sideways", "key 1 1 down extra", "rm -rf /", "wheel left"})
    EXPECT_NE(text.find("[window] refused request \"" + std::string(line) + "\""), std::string::npos) << line;
  EXPECT_NE(text.find("refused a request line of more than 64 characters"), std::string::npos);
  EXPECT_LT(sim::window_link_shown(), 999u) << "a frame never sent cannot be shown";
  for (int r = 0; r < sim::KEY_ROWS; ++r)
    for (int c = 0; c < sim::KEY_COLUMNS; ++c) EXPECT_FALSE(sim::key_is_down(r, c));
  advance_ms(500);
  EXPECT_TRUE(cm_double::messages_of_type(2).empty());
}

}  // namespace

namespace {

// What the socket's path may hold when the telephone starts: a socket an
// earlier run left (a board reset starts the program afresh) is replaced;
// anything else is kept and no window can connect.
class WindowSocket : public ManualClockTest {};

TEST_F(WindowSocket, ReplacesAStaleSocketAndKeepsAnyOtherFile) {
  TempDir dir("window-socket");
  ASSERT_TRUE(dir.ok());
  std::string path = dir.path() + "/" + window_proto::kSocketName;
  {
    int old = ::socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(old, (struct sockaddr*)&a, sizeof a), 0);
    ::close(old);  // the file stays, nobody listens
    ASSERT_TRUE(sim::window_link_start(dir.path()));
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(::connect(fd, (struct sockaddr*)&a, sizeof a), 0) << "the new socket serves";
    ::close(fd);
    sim::window_link_stop();
  }
  {
    std::ofstream(path) << "keep";
    sim::ConsoleCapture cap;
    EXPECT_FALSE(sim::window_link_start(dir.path()));
    EXPECT_NE(cap.text().find("[window] cannot serve " + path), std::string::npos) << cap.text();
    std::ifstream f(path);
    std::string kept((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "keep");
  }
}

}  // namespace

namespace {

// A window that goes away while it holds a key lets the key go.
TEST_F(Window, AWindowThatGoesLetsItsKeysGo) {
  uint64_t before = sim::window_link_presses();
  xdotool("mousemove --window %w " + std::to_string(key("5").x + 10) + " " + std::to_string(key("5").y + 10) +
          " mousedown 1");
  wait_requests(before + 1);
  // the request is counted as it comes, the key goes down as the board takes it
  ASSERT_TRUE(wait_until([] { return sim::key_is_down(1, 1); })) << "the key did not go down";
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  // the link lets the key go, then counts the window gone: wait for both
  wait_until([] { return !sim::key_is_down(1, 1) && sim::window_link_clients() == 0; });
  EXPECT_FALSE(sim::key_is_down(1, 1));
  EXPECT_EQ(sim::window_link_clients(), 0);
  xdotool("mouseup 1");  // the X server's pointer as it was
}

}  // namespace

namespace {

// The lamps above the LCD follow the LEDs' lines: the speaker key's LED
// green, the ring LED red, green or amber by its two lines.
struct Lamp {
  std::vector<int> low_lines;  // LED lines driven low (lit)
  int lamp;                    // which lamp of the window
  uint8_t r, g, b;             // its colour then
};
const Lamp kLamps[] = {
    {{4}, 0, 0, 255, 0},
    {{5}, 1, 0, 255, 0},
    {{6}, 3, 255, 0, 0},
    {{7}, 3, 0, 255, 0},
    {{6, 7}, 3, 255, 170, 0},
};

class WindowLamp : public Window, public ::testing::WithParamInterface<Lamp> {};

TEST_P(WindowLamp, ShowsTheLed) {
  const Lamp& l = GetParam();
  for (int line : {3, 4, 5, 6, 7}) {
    tnetv1050_gpio_ctrl(line, GPIO_PIN, GPIO_OUTPUT_PIN);
    tnetv1050_gpio_out(line, 1);  // dark (active low)
  }
  for (int line : l.low_lines) tnetv1050_gpio_out(line, 0);
  int cx = wl::kLampX(l.lamp) + wl::kLampSize / 2, cy = wl::kLampY + wl::kLampSize / 2;
  uint8_t got[3] = {};
  for (int i = 0; i < 100; ++i) {
    Picture pic = capture();
    ASSERT_GT(pic.w, cx);
    std::memcpy(got, &pic.rgb[((size_t)cy * pic.w + cx) * 3], 3);
    if (got[0] == l.r && got[1] == l.g && got[2] == l.b) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(got[0], l.r);
  EXPECT_EQ(got[1], l.g);
  EXPECT_EQ(got[2], l.b);
}

INSTANTIATE_TEST_SUITE_P(Leds, WindowLamp, ::testing::ValuesIn(kLamps),
                         case_names([](const Lamp& l) { return "lamp " + param_names::text(l.lamp) + (l.r && l.g ? " amber" : l.r ? " red" : " green"); }));

}  // namespace
