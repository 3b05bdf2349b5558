// The telephone's window on the desktop: shows what the simulated LCD shows,
// at twice its size, and the LEDs, and offers the keypad, soft keys, hook and
// wheel as buttons and on the keyboard (digits, *, #, arrows, Enter, space
// for the hook). It speaks to the running telephone over the socket in its
// state folder (sim/window_proto.h) and repaints only when the picture
// changes; while the telephone is not running it waits for it.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sim/window_proto.h"
#include "window_layout.h"

namespace {

namespace wp = window_proto;
namespace wl = window_layout;

std::string g_socket_path;
// -1 while there is no connection; send_line then drops what it is given.
int g_fd = -1;
// Between two reads it may end in part of a message, which stays here until the rest arrives.
std::vector<uint8_t> g_in;   // bytes received and not yet taken
// Empty until the first good frame. A disconnect leaves it alone, so the last picture stays up
// while the window waits.
std::vector<uint8_t> g_lcd;  // the LCD picture at twice its size, RGB
uint8_t g_lamps[wp::kLampCount] = {};
bool g_hook_off = false;
Fl_Box* g_status = nullptr;
class PhoneWindow;
PhoneWindow* g_window = nullptr;
void try_connect(void*);

// Nothing is queued: a line sent while disconnected is lost, and only held matrix keys are made up
// for, by try_connect. The result of the send is ignored because on_readable is what notices a
// broken connection.
void send_line(const std::string& line) {
  if (g_fd < 0) return;
  std::string l = line + "\n";
  (void)!::send(g_fd, l.data(), l.size(), MSG_NOSIGNAL);
}

// The matrix keys held down now (by the pointer or the keyboard), how many
// times each: a telephone that connects (again, after a restart) is told of
// them, so a key held through a start reaches the boot-key menus.
std::map<std::pair<int, int>, int> g_held;

void send_key(int row, int column, bool down) {
  char line[40];
  std::snprintf(line, sizeof line, "key %d %d %s", row, column, down ? "down" : "up");
  send_line(line);
}

// Matrix keys report both edges, as the telephone times how long they are held. The hook and the
// wheel act on the press alone, so their release sends nothing.
void press(const wl::Key& k, bool down) {
  switch (k.kind) {
    case wl::Kind::Matrix: {
      int& n = g_held[{k.row, k.column}];
      // Pointer and keyboard can hold the same key: two presses count 1, 2 and two releases 1, 0.
      // A release without a press stays at 0.
      n = down ? n + 1 : n > 0 ? n - 1 : 0;
      // try_connect sends "down" for every entry without looking at its count, so a key that is up
      // must not stay in the map.
      if (!n) g_held.erase({k.row, k.column});
      send_key(k.row, k.column, down);
      break;
    }
    case wl::Kind::Hook:
      if (down) send_line("hook toggle");
      break;
    case wl::Kind::WheelUp:
      if (down) send_line("wheel up");
      break;
    case wl::Kind::WheelDown:
      if (down) send_line("wheel down");
      break;
  }
}

// The LCD, drawn from the last frame the telephone sent.
class LcdView : public Fl_Widget {
 public:
  LcdView() : Fl_Widget(wl::kLcdX, wl::kLcdY, wl::kLcdW, wl::kLcdH) {}
  void draw() override {
    if (g_lcd.size() == (size_t)wl::kLcdW * wl::kLcdH * 3) {
      fl_draw_image(g_lcd.data(), x(), y(), w(), h(), 3);
    } else {
      fl_color(FL_BLACK);
      fl_rectf(x(), y(), w(), h());
    }
  }
};
LcdView* g_view = nullptr;

// The lamps: speaker, hold, transfer, and the two-colour ring LED.
class Lamps : public Fl_Widget {
 public:
  Lamps() : Fl_Widget(wl::kLcdX, 0, wl::kLcdW, wl::kLcdY) {}
  void draw() override {
    // The strip is cleared first, since the lamps and names would otherwise be drawn over the old
    // ones.
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(x(), y(), w(), h());
    static const char* const names[] = {"Speaker", "Hold", "Transfer", "Ring"};
    for (int i = 0; i < 4; ++i) {
      int lx = wl::kLampX(i);
      Fl_Color c = FL_DARK3;
      // The first three bytes match the first three names; the fourth lamp is worked out from two
      // bytes of its own.
      if (i < 3 && g_lamps[i]) c = FL_GREEN;
      if (i == 3) {
        bool first = g_lamps[wp::kRingFirst], second = g_lamps[wp::kRingSecond];
        if (first && second) c = fl_rgb_color(255, 170, 0);
        else if (first) c = FL_RED;
        else if (second) c = FL_GREEN;
      }
      fl_color(c);
      fl_pie(lx, wl::kLampY, wl::kLampSize, wl::kLampSize, 0, 360);
      fl_color(FL_BLACK);
      fl_font(FL_HELVETICA, 12);
      fl_draw(names[i], lx + wl::kLampSize + 6, wl::kLampY + 12);
    }
  }
};
Lamps* g_lamp_view = nullptr;

// A key of the telephone: down while the pointer holds it.
class KeyButton : public Fl_Button {
 public:
  // A click must not take the keyboard focus from the window, whose handle() turns host keys into
  // presses.
  explicit KeyButton(const wl::Key& k) : Fl_Button(k.x, k.y, k.w, k.h, k.label), key_(k) {
    clear_visible_focus();
  }
  int handle(int event) override {
    switch (event) {
      case FL_PUSH:
        value(1);
        press(key_, true);
        return 1;
      case FL_RELEASE:
        value(0);
        press(key_, false);
        return 1;
      // Taken here because Fl_Button would pop up when the pointer slides off; the key stays down
      // until the pointer button is let go.
      case FL_DRAG:
        return 1;
      default:
        return Fl_Button::handle(event);
    }
  }
  const wl::Key& key() const { return key_; }

 private:
  // A reference, not a copy: the key table must outlive the buttons.
  const wl::Key& key_;
};
KeyButton* g_hook_button = nullptr;

class PhoneWindow : public Fl_Window {
 public:
  PhoneWindow(const char* title) : Fl_Window(wl::kWidth, wl::kHeight, title) {}
  int handle(int event) override {
    // FLTK sends keyboard events only to a widget that accepts the focus.
    if (event == FL_FOCUS) return 1;
    if (event == FL_UNFOCUS) {
      // keys held on the keyboard when the window loses it would never come up
      for (int i = 0; i < wl::kKeyCount; ++i)
        if (held_[i]) {
          held_[i] = false;
          press(wl::kKeys[i], false);
        }
      return 1;
    }
    if (event == FL_KEYDOWN || event == FL_KEYUP) {
      int code = Fl::event_key();
      // '*' and '#' come as the shifted digit keys: take the text
      if (Fl::event_length() == 1 && (Fl::event_text()[0] == '*' || Fl::event_text()[0] == '#'))
        code = Fl::event_text()[0];
      if (code == FL_KP_Enter) code = wl::kHostEnter;
      for (const wl::Key& k : wl::kKeys) {
        // A host_key of 0 marks a key that the keyboard cannot reach.
        if (k.host_key == 0 || k.host_key != code) continue;
        bool down = event == FL_KEYDOWN;
        int idx = int(&k - wl::kKeys);
        // This also swallows a key-up whose key was already let go when the focus was lost, so no
        // second "up" is sent.
        if (down == held_[idx]) return 1;  // the keyboard's own repeat
        held_[idx] = down;
        press(k, down);
        return 1;
      }
    }
    return Fl_Window::handle(event);
  }

 private:
  // Keyboard holds only, by index in kKeys; g_held counts those of the pointer as well.
  bool held_[wl::kKeyCount] = {};
};

// Fl_Box keeps only the pointer given to label(), so the text has to live on in a static string.
void show_status(const std::string& text) {
  static std::string kept;
  kept = text;
  g_status->label(kept.c_str());
  g_status->redraw();
}

// Shows the state the telephone last reported, not the click: pressing the button only asks for a
// toggle, and the answer comes back as a hook message.
void refresh_hook_button() {
  g_hook_button->label(g_hook_off ? "Hook (lifted)" : "Hook");
  g_hook_button->color(g_hook_off ? FL_YELLOW : FL_BACKGROUND_COLOR);
  g_hook_button->redraw();
}

void disconnect(const char* why) {
  if (g_fd >= 0) {
    // Removed before the close, so that FLTK does not go on watching a closed descriptor number.
    Fl::remove_fd(g_fd);
    ::close(g_fd);
    g_fd = -1;
  }
  // Half a message left from this connection would be read as the start of the next one's first
  // message.
  g_in.clear();
  show_status(std::string(why) + " - waiting for the telephone");
  Fl::add_timeout(0.25, try_connect);
}

// Takes the complete messages received; a frame is acknowledged once it is
// on the glass.
void take_messages() {
  size_t at = 0;
  // 0 means that no frame was taken; the telephone numbers its frames from 1.
  uint32_t shown_seq = 0;
  while (g_in.size() - at >= wp::kHeaderBytes) {
    uint8_t type = g_in[at];
    uint32_t len = wp::get_be32(&g_in[at + 1]);
    // Checked before waiting for the payload. With a wrong length the start of the next message
    // cannot be found, so the connection is given up.
    if (len > wp::kMaxPayload) {
      g_in.clear();
      disconnect("a message too long for a window came");
      return;
    }
    // The payload is not all here yet: its header stays in g_in and is read again on the next
    // call.
    if (g_in.size() - at - wp::kHeaderBytes < len) break;
    const uint8_t* p = &g_in[at + wp::kHeaderBytes];
    if (type == wp::kFrame && len >= wp::kFrameHeadBytes) {
      uint32_t seq = wp::get_be32(p);
      int w = wp::get_be16(p + 4), h = wp::get_be16(p + 6);
      // A frame of another size is skipped and not acknowledged, as the copy below relies on these
      // exact dimensions.
      if (w == wl::kLcdW / wl::kScale && h == wl::kLcdH / wl::kScale &&
          len == wp::kFrameHeadBytes + (uint32_t)w * h * 3) {
        const uint8_t* px = p + wp::kFrameHeadBytes;
        g_lcd.resize((size_t)wl::kLcdW * wl::kLcdH * 3);
        for (int y = 0; y < h; ++y) {
          // The start of the first enlarged row for source row y. At scale 2, source pixel (3, 5)
          // fills columns 6 and 7 of rows 10 and 11: the inner loop widens one row, then that row
          // is copied below itself.
          uint8_t* out = &g_lcd[(size_t)y * wl::kScale * wl::kLcdW * 3];
          const uint8_t* in = px + (size_t)y * w * 3;
          for (int x = 0; x < w; ++x)
            for (int s = 0; s < wl::kScale; ++s) std::memcpy(out + ((size_t)x * wl::kScale + s) * 3, in + x * 3, 3);
          for (int s = 1; s < wl::kScale; ++s)
            std::memcpy(out + (size_t)s * wl::kLcdW * 3, out, (size_t)wl::kLcdW * 3);
        }
        // Only marks the view. Several frames in one batch are drawn once, as the last of them.
        g_view->damage(FL_DAMAGE_ALL);
        shown_seq = seq;
      }
    } else if (type == wp::kLeds && len >= (uint32_t)wp::kLampCount) {
      std::memcpy(g_lamps, p, wp::kLampCount);
      g_lamp_view->redraw();
    } else if (type == wp::kHook && len >= 1) {
      g_hook_off = p[0] != 0;
      refresh_hook_button();
    }
    // Messages of unknown type or unexpected size are stepped over by their length too.
    at += wp::kHeaderBytes + len;
  }
  g_in.erase(g_in.begin(), g_in.begin() + (long)at);
  if (shown_seq) {
    // The order matters: flush draws the marked widgets, XSync waits until the X server has
    // carried that out, and only then is the frame reported. For frames 5, 6 and 7 in one batch
    // only "shown 7" goes out, which the telephone takes to cover the earlier ones.
    Fl::flush();
    XSync(fl_display, False);
    send_line("shown " + std::to_string(shown_seq));
  }
}

void on_readable(int fd, void*) {
  uint8_t buf[65536];
  for (;;) {
    // The socket itself is blocking, so MSG_DONTWAIT is what lets the loop drain it and then
    // return to FLTK.
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      g_in.insert(g_in.end(), buf, buf + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // End of stream or an error: whole messages that came before it are still shown.
    take_messages();
    disconnect("the telephone stopped");
    return;
  }
  take_messages();
}

void try_connect(void*) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_un addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // Copies the terminating null too; main has already refused a path that would not fit.
  std::memcpy(addr.sun_path, g_socket_path.c_str(), g_socket_path.size() + 1);
  if (fd < 0 || ::connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    // FLTK timeouts fire once, so each failed attempt has to set up the next.
    Fl::add_timeout(0.25, try_connect);
    return;
  }
  g_fd = fd;
  show_status("connected");
  Fl::add_fd(g_fd, FL_READ, on_readable);
  // One "down" for each held key, whatever its count; the telephone times the hold from this
  // moment.
  for (const auto& held : g_held) send_key(held.first.first, held.first.second, true);
}

void usage() {
  std::printf(
      "usage: phone_window [--state DIR | --socket PATH] [--print-window-id] [--check-display]\n"
      "  The telephone's window: the LCD at twice its size, the LEDs, the keys, hook and wheel.\n"
      "  --state DIR        the running telephone's state folder (default: state)\n"
      "  --socket PATH      its socket, in place of DIR/%s\n"
      "  --print-window-id  prints \"window 0x...\" once the window is shown\n"
      "  --check-display    only says (exit status 0 or 1) whether a display can be opened\n"
      "  Keys: digits, * and #, the arrows, Enter for OK, space for the hook.\n",
      wp::kSocketName);
}

}  // namespace

int main(int argc, char** argv) {
  std::string state = "state", socket_path;
  bool print_id = false, check = false;
  for (int i = 1; i < argc; ++i) {
    // An option that lacks its value falls through to the unknown-argument branch and exits with
    // 2.
    if (!std::strcmp(argv[i], "--state") && i + 1 < argc) state = argv[++i];
    else if (!std::strcmp(argv[i], "--socket") && i + 1 < argc) socket_path = argv[++i];
    else if (!std::strcmp(argv[i], "--print-window-id")) print_id = true;
    else if (!std::strcmp(argv[i], "--check-display")) check = true;
    else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      usage();
      return 0;
    } else {
      std::fprintf(stderr, "phone_window: unknown argument '%s'\n", argv[i]);
      usage();
      return 2;
    }
  }
  g_socket_path = socket_path.empty() ? state + "/" + wp::kSocketName : socket_path;
  // sizeof does not evaluate its operand, so the null pointer is never followed. A length equal to
  // the array is refused as well, to leave room for the null.
  if (g_socket_path.size() >= sizeof(((struct sockaddr_un*)nullptr)->sun_path)) {
    std::fprintf(stderr, "phone_window: the socket path '%s' is too long\n", g_socket_path.c_str());
    return 2;
  }
  // Opened here rather than by FLTK, which would end the program itself on failure, so that
  // --check-display can answer by exit status alone.
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    if (!check) {
      const char* d = std::getenv("DISPLAY");
      std::fprintf(stderr, "phone_window: cannot open the display '%s'\n", d ? d : "");
    }
    return 1;
  }
  if (check) {
    XCloseDisplay(dpy);
    return 0;
  }
  // Hands FLTK the connection already open, in place of a second one.
  fl_open_display(dpy);
  Fl::visible_focus(0);

  std::string title = "Desk telephone - " + state;
  // Widgets made from here to win.end() become children of this window.
  PhoneWindow win(title.c_str());
  g_window = &win;
  g_lamp_view = new Lamps;
  g_view = new LcdView;
  g_status = new Fl_Box(wl::kLcdX + 480, 0, wl::kWidth - wl::kLcdX - 480 - 10, wl::kLcdY);
  g_status->align(FL_ALIGN_INSIDE | FL_ALIGN_RIGHT);
  g_status->labelsize(11);
  for (const wl::Key& k : wl::kKeys) {
    auto* b = new KeyButton(k);
    b->labelsize(k.w >= 80 && std::strlen(k.label) > 8 ? 11 : 13);
    if (k.kind == wl::Kind::Hook) g_hook_button = b;
  }
  win.end();
  show_status("waiting for the telephone");
  refresh_hook_button();
  win.show();
  Fl::focus(&win);
  // The X window exists only after show(). The flush matters when stdout is a pipe, where the line
  // would otherwise sit in the buffer while Fl::run goes on.
  if (print_id) {
    std::printf("window 0x%lx\n", (unsigned long)fl_xid(&win));
    std::fflush(stdout);
  }
  // Called last, as it writes to the status box and a connection soon leads to messages that use
  // the views and the hook button.
  try_connect(nullptr);
  Fl::run();
  // leave without the toolkit's and the X library's tear-down
  std::_Exit(0);
}
