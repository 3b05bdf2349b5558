// The in-process graphics server of the graphical task: one client, its event
// queue, start-up and shutdown, the event wait over the task's select loop,
// descriptors and timers mapped onto that loop, the key injection of the
// telephone's keys, and the server's error report. The server never reads a
// keyboard: keys arrive by GsDeliverKeyboardEvent.
#pragma once
#include <cstdint>

struct tagQTimer;

typedef uint32_t GR_WINDOW_ID;
typedef int GR_TIMEOUT;

constexpr int GR_EVENT_TYPE_NONE = 0;
constexpr int GR_EVENT_TYPE_KEY_DOWN = 8;
constexpr int GR_EVENT_TYPE_FDINPUT = 12;
constexpr int GR_EVENT_TYPE_TIMER = 25;
constexpr int GR_CLIENT_FD = 999;        // the one client; no real descriptor stands behind it
constexpr GR_WINDOW_ID GR_ROOT_WINDOW_ID = 1;
constexpr int GR_EVENT_POOL = 64;        // event records the server can hold at once

// The server's event record (44 bytes on the target, copied whole).
struct GR_EVENT {
  int type;
  GR_WINDOW_ID wid;
  uint32_t ch;          // key value
  uint32_t modifiers;   // the key state: 0 normal, 3 long, 4 continuous
  uint32_t scancode;
  int fd;               // descriptor input
  tagQTimer* tid;       // timer
};

int GrOpen();
void GrClose();
int GsInitialize();
void GsClose();
void GsTerminate();
void GsAcceptClientFd(int fd);
void GsDropClient();
uint32_t GsGetTickCount();
// Open connections (0 when closed).
int GsConnectionCount();

void GrGetNextEventTimeout(GR_EVENT* ev, GR_TIMEOUT timeout_ms);
void GrGetNextEvent(GR_EVENT* ev);
void CheckNextEvent(GR_EVENT* ev, int poll);
void GrCheckNextEvent(GR_EVENT* ev);
void GrPeekWaitEvent(GR_EVENT* ev);
void GrMainLoop(void (*handler)(GR_EVENT*));
// Events queued for the client.
int GrQueueLength();

void GrRegisterInput(int fd);
void GrUnregisterInput(int fd);
int ZnpFdHandler(int fd, int event, int flag, void* argument);
tagQTimer* GrCreateTimer(GR_WINDOW_ID wid, int period_ms);
void GrDestroyTimer(tagQTimer* timer);
int ZnpTimerHandler(void* window, tagQTimer* timer);
void GsDeliverTimerEvent(GR_WINDOW_ID wid, tagQTimer* timer);
void GrFlush();
void GrBell();
void GrReqShmCmds(long size);
void GrDelay(int ms);
void ZnpCheckKeyboard();

// Queues a key event for the focus window (window 0 = the focus window).
void GsDeliverKeyboardEvent(GR_WINDOW_ID wid, int type, uint32_t keyvalue, uint32_t modifiers, uint32_t scancode);
GR_WINDOW_ID GrGetFocus();
void GrSetFocus(GR_WINDOW_ID wid);

// Fonts: a built-in font by name (a name not built in gives "System"); the
// size does not change a built-in font. The font id, never 0.
typedef int GR_FONT_ID;
GR_FONT_ID GrCreateFont(const char* name, int height, void* logfont);
const struct gen_font_entry* GrFontEntry(GR_FONT_ID id);
void GrDestroyFont(GR_FONT_ID id);

// Formats (at most 512 characters), traces and reports the failed check; -1.
int GdError(const char* format, ...) __attribute__((format(printf, 1, 2)));
int GdErrorNull(const char* format, ...);
