// What the telephone's toolkit adds to FLTK as a whole (FLTK's class Fl
// cannot be reopened, so these are the project's own statics): the language
// of the screens, the two colour schemes over FLTK's colour map, the key
// state of the last key, the drawing mode, the toolkit's timeouts (kept in a
// list of our own so that the select loop knows how long it may wait and the
// shell can list them), the empty screen saver, and one round of the
// graphical task's event loop.
#pragma once
#include <FL/Enumerations.H>
#include <FL/Fl.H>

#include <cstdint>

enum _FL_GUI_COLOR_SCHEME { FL_GUI_COLOR_SCHEME_BLUE = 0, FL_GUI_COLOR_SCHEME_ORANGE = 1 };

constexpr Fl_Color FL_GUI_COLOR0 = 56;      // the first colour of a scheme
constexpr int FL_GUI_COLORS = 53;           // colours a scheme
constexpr int FL_GUI_SCHEME_STRIDE = 100;   // scheme 1's copy lies this much higher

// The two key codes that switch the colour scheme.
constexpr uint32_t ZN_KEY_SCHEME_BLUE = 0xF910;
constexpr uint32_t ZN_KEY_SCHEME_ORANGE = 0xF920;

// Drawing modes (the engine's): copy, and invert the destination (cursors).
constexpr int ZN_DRAW_COPY = 0;
constexpr int ZN_DRAW_INVERT = 9;

class ZnFl {
 public:
  // ---- language of the screens: 0 English, 1 Korean (hangul input), 2..10 ----
  static int language() { return language_; }
  static void language(int l) { language_ = l; }

  // ---- colour schemes ----
  // Copies both schemes' 53 colours into FLTK's map at 56.. and 156...
  static void LoadGuiColorTable();
  // Sets the current scheme (redraws nothing itself).
  static void SetGuiColorScheme(_FL_GUI_COLOR_SCHEME scheme);
  static _FL_GUI_COLOR_SCHEME GuiColorScheme();
  // 0xRRGGBB00 of a colour: an index under the current scheme (56..108 read
  // 100 higher under scheme 1), or an RGB colour (256 and above) unchanged.
  static unsigned get_color(Fl_Color c);
  // Only indexes below 56: a GUI colour is refused with a failed check.
  static void set_color(Fl_Color i, unsigned rgb);
  // The map index a colour reads under the current scheme.
  static Fl_Color scheme_index(Fl_Color c);

  // ---- the key of the current keyboard event ----
  // 0 a normal press, 3 a long one, 4 a continuous one.
  static int event_key_status() { return key_status_; }
  static void event_key_status(int s) { key_status_ = s; }

  // ---- drawing mode of the engine (ZN_DRAW_*); returns the old one ----
  static int draw_mode(int mode);

  // ---- the toolkit's timeouts, on the target's clock ----
  static void add_timeout(double seconds, Fl_Timeout_Handler cb, void* arg = nullptr);
  static void repeat_timeout(double seconds, Fl_Timeout_Handler cb, void* arg = nullptr);
  static void remove_timeout(Fl_Timeout_Handler cb, void* arg = nullptr);
  static int has_timeout(Fl_Timeout_Handler cb, void* arg = nullptr);
  // Seconds until the earliest pending timeout, or -1 when none is pending.
  static double next_timeout();
  static int timeout_count();
  // Runs the timeouts that are due, earliest first.
  static void run_timeouts();

  // ---- screen saver: the toolkit runs none ----
  static void set_screensaver(double seconds, void (*cb)(void*), void* arg);
  static void clear_screensaver();
  static void screensaver_timeout(void*);
  // The fired flag the applications mark (an alarm clears it while it rings).
  static void screensaver_timeout_called(int fired);
  static int screensaver_timeout_called();

  // ---- display and event loop ----
  // Opens the display: colour tables, the graphics server (a second try when
  // the first fails), the window system, the project's graphics driver,
  // label and box types. 1, or -1 (traced) when the server cannot open.
  static int open_display();
  // One round of the graphical task's wait: one round of the select loop (as
  // long as the next timeout allows), the key it brought, then FLTK's own
  // events, due timeouts and redraws. Returns the server event type. With
  // block false the round does not wait (what is ready is served).
  static int wait(bool block = true);
  // A telephone key as FLTK's keyboard event to the focus (the colour-scheme
  // keys switch the scheme first).
  static void deliver_key(uint32_t code, uint32_t state);

 private:
  static int language_;
  static int key_status_;
};

// Shell commands: pending timeouts, and their list on the console.
int tovrin_get_numtimeouts();
void tovrin_dump_timeouts();
