// The display opening and the event round of the graphical task (ZnFl's
// open_display, wait and deliver_key; see zn_fl.h). FLTK's windows and
// events live on the process's private X server; every input event X sends
// on its own (pointer, focus, keys) is dropped: the telephone's keys come
// only through the graphics server, injected as FLTK keyboard events.
// the window record of FLTK (its damage region and expose wait) is internal
#define FL_INTERNALS 1
#include <FL/x.H>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "common/common-debug/q_mesgs.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/fltk-ext/zn_boxtypes.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_gdriver.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "target/shell.h"
#include "target/xdisplay.h"
#include "vx_io.h"
#include "vxworks.h"

Q_TRACE_UNIT(0);

namespace {
bool g_injecting = false;
int g_x_fd = -1;

int dispatch(int event, Fl_Window* window) {
  if (!g_injecting) {
    switch (event) {
      case FL_PUSH: case FL_RELEASE: case FL_DRAG: case FL_MOVE: case FL_ENTER: case FL_LEAVE:
      case FL_MOUSEWHEEL: case FL_KEYBOARD: case FL_KEYUP: case FL_SHORTCUT: case FL_FOCUS:
      case FL_UNFOCUS: case FL_DND_ENTER: case FL_DND_DRAG: case FL_DND_LEAVE: case FL_DND_RELEASE:
      case FL_PASTE:
        return 0;
      default:
        break;
    }
  }
  return Fl::handle_(event, window);
}

bool open_window_system() {
  if (fl_display) return true;
  const char* name = xdisplay_name();
  if (!name) return false;
  Display* d = XOpenDisplay(name);
  if (!d) {
    vx::printf("[gui] cannot connect to the window system at %s\n", name);
    return false;
  }
  fl_open_display(d);
  return true;
}
}  // namespace

int ZnFl::open_display() {
  LoadGuiColorTable();
  if (GrOpen() < 0 && GrOpen() < 0) {
    q_trace("cannot open Nano-X graphics,Please run 'nano-X -p' first.\n");
    vx::printf("cannot open Nano-X graphics,Please run 'nano-X -p' first.\n");
    taskDelete(taskIdSelf());
    return -1;
  }
  if (!open_window_system()) return -1;
  zn_use_graphics_driver();
  Fl::event_dispatch(dispatch);
  zn_install_label_types();
  zn_install_box_types();
  Fl::visible_focus(1);
  // the select loop wakes for the window system's traffic
  g_x_fd = ConnectionNumber(fl_display);
  GrRegisterInput(g_x_fd);
  // the shell's look at the toolkit's timeouts
  sim::shell_add_symbol("tovrin_get_numtimeouts", &tovrin_get_numtimeouts);
  sim::shell_add_symbol("tovrin_dump_timeouts", &tovrin_dump_timeouts);
  return 1;
}

void ZnFl::deliver_key(uint32_t code, uint32_t state) {
  if (code == ZN_KEY_SCHEME_BLUE || code == ZN_KEY_SCHEME_ORANGE) {
    bool orange = code == ZN_KEY_SCHEME_ORANGE;
    vx::printf(orange ? "SetGuiColorScheme(FL_GUI_COLOR_SCHEME_ORANGE)\n"
                      : "SetGuiColorScheme(FL_GUI_COLOR_SCHEME_BLUE)\n");
    SetGuiColorScheme(orange ? FL_GUI_COLOR_SCHEME_ORANGE : FL_GUI_COLOR_SCHEME_BLUE);
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) w->redraw();
  }
  Fl_Window* target = nullptr;
  if (Fl_Widget* f = Fl::focus()) target = f->as_window() ? f->as_window() : f->window();
  if (target && target->window()) target = target->top_window();
  if (!target) target = Fl::first_window();
  if (!target) return;
  key_status_ = (int)state;
  Fl::e_keysym = (int)(code & 0xFFFF);
  Fl::e_text = const_cast<char*>("");
  Fl::e_length = 0;
  Fl::e_state = 0;
  g_injecting = true;
  Fl::handle(FL_KEYBOARD, target);
  g_injecting = false;
}

int ZnFl::wait(bool block) {
  GR_EVENT ev;
  if (block) {
    double next = next_timeout();
    // no limit without a timeout; else a tenth of the time to it, at least 100 ms
    int ms = next < 0 ? 0 : std::max(100, (int)(next * 100));
    GrGetNextEventTimeout(&ev, ms);
  } else {
    CheckNextEvent(&ev, 1);
  }
  if (ev.type == GR_EVENT_TYPE_KEY_DOWN) deliver_key(ev.ch, ev.modifiers);
  run_timeouts();
  // the window system's own events, FLTK's timeouts and every pending redraw
  if (fl_display) Fl::check();
  return ev.type;
}
