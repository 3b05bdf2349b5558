// The graphics server's client, event queue and select-loop wait (see
// nano_server.h).
#include "gui/gui-microwin/nanox/nano_server.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/core/q_sel.h"
#include "gui/gui-microwin/drivers/gen_fonts.h"
#include "gui/gui-microwin/drivers/kbd_veld.h"
#include "gui/gui-microwin/drivers/scr_veld.h"
#include "gui/gui-microwin/engine/gr_engine.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/boot.h"
#include "vxworks.h"

// Runs the graphics server inside the graphical task: it opens the screen, keeps a list of clients
// and turns select-loop callbacks into queued events. GrOpen must come first, since it builds the
// event pool, opens the screen and adds the first client. Keys, timers and ready descriptors then
// go through alloc_event to the current client's queue, and the GrGetNextEvent family takes them
// out in order, running the select loop when the queue is empty. Nodes move between one fixed pool
// and the queues; GrClose returns them and, unless the server is persistent, ends the task with
// the last client.
Q_TRACE_UNIT(0);

namespace {

// A node is in the free list or in one client's queue, linked through next in both.
struct EventNode {
  GR_EVENT ev;
  EventNode* next;
};

struct Client {
  int fd;
  EventNode* head;
  EventNode* tail;
  Client* next;
};

struct RootWindow {
  int x, y, w, h;
};

struct Server {
  int connections = 0;
  Client* root_client = nullptr;
  // The client that receives new events and whose queue is read.
  Client* current = nullptr;
  RootWindow* root = nullptr;
  GR_WINDOW_ID focus = GR_ROOT_WINDOW_ID;
  uint32_t start_tick = 0;
  const gen_font_entry* system_font = nullptr;
  int cursor_x = -1, cursor_y = -1;
  EventNode pool[GR_EVENT_POOL];
  EventNode* free_list = nullptr;
  // When set, GsClose leaves the screen and the task running after the last client.
  bool persistent = false;
};
Server g;

void reset_pool() {
  g.free_list = nullptr;
  // Linked from the back so that pool[0] is handed out first. Clients' queues are not emptied
  // here, so this belongs before any client is added.
  for (int i = GR_EVENT_POOL - 1; i >= 0; --i) {
    g.pool[i].next = g.free_list;
    g.free_list = &g.pool[i];
  }
}

// A record for the current client's queue, or null when none can be had.
GR_EVENT* alloc_event() {
  Client* c = g.current;
  if (!c || !g.free_list) return nullptr;
  EventNode* n = g.free_list;
  g.free_list = n->next;
  std::memset(&n->ev, 0, sizeof n->ev);
  n->next = nullptr;
  // The node is queued before the caller fills it in, so the caller must set its type before the
  // queue is read.
  if (c->tail) c->tail->next = n; else c->head = n;
  c->tail = n;
  return &n->ev;
}

}  // namespace

int GdError(const char* format, ...) {
  char text[513];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // Passed through "%s" so that percent signs in the finished text are not taken as formats.
  q_trace("%s", text);
  q_assert_failed("0", "gui/gui-microwin/engine/error", 34);
  return -1;
}

int GdErrorNull(const char*, ...) { return -1; }

uint32_t GsGetTickCount() { return q_vxworks_tick_get(); }
int GsConnectionCount() { return g.connections; }

int GsInitialize() {
  q_sel_create();
  reset_pool();
  g.root = new (std::nothrow) RootWindow;
  if (!g.root) {
    GdError("Cannot allocate root window\n");
    return -1;
  }
  g.start_tick = GsGetTickCount();
  if (!scrdev.Open(&scrdev)) {
    GdError("Cannot initialise screen\n");
    VELD_Close();
    delete g.root;
    g.root = nullptr;
    return -1;
  }
  // not rotated; the null mouse always opens
  g.system_font = gen_font_by_name("System");
  *g.root = {0, 0, SCR_WIDTH, SCR_HEIGHT};
  g.focus = GR_ROOT_WINDOW_ID;
  g.cursor_x = SCR_WIDTH / 2;
  g.cursor_y = SCR_HEIGHT / 2;
  GdClipScreen();
  GdFillRect(0, 0, SCR_WIDTH, SCR_HEIGHT, 0x000000);
  g.connections = 0;
  return 0;
}

void GsAcceptClientFd(int fd) {
  Client* c = new (std::nothrow) Client{fd, nullptr, nullptr, nullptr};
  if (!c) return;  // the descriptor is no real one: nothing to close
  ++g.connections;
  if (!g.root_client) {
    g.root_client = c;
  } else {
    Client* last = g.root_client;
    while (last->next) last = last->next;
    last->next = c;
  }
  g.current = c;
}

int GrOpen() {
  // A repeated open adds no client, so a single GrClose undoes any number of them.
  if (g.connections > 0) return 1;
  if (GsInitialize() < 0) return -1;
  GsAcceptClientFd(GR_CLIENT_FD);
  return 1;
}

void GsDropClient() {
  Client* c = g.current;
  if (!c) return;
  // p points at the link itself, so removing the first client needs no special case.
  Client** p = &g.root_client;
  while (*p && *p != c) p = &(*p)->next;
  if (*p) *p = c->next;
  // The pool is shared and fixed in size: nodes not handed back here would be lost to the
  // remaining clients.
  while (c->head) {
    EventNode* n = c->head;
    c->head = n->next;
    n->next = g.free_list;
    g.free_list = n;
  }
  delete c;
  g.current = g.root_client;
  if (g.connections > 0) --g.connections;
}

void GsTerminate() {
  scrdev.Close(&scrdev);
  VELD_Close();
  delete g.root;
  g.root = nullptr;
  // The task's select loop stays: the core library's q_sel_destroy marks the
  // whole module uninitialised, which would take every task's loop with it.
  // ends the graphical task; a thread outside the kernel's tasks just returns
  taskDelete(taskIdSelf());
}

void GsClose() {
  GsDropClient();
  if (g.connections == 0 && !g.persistent) GsTerminate();
}

void GrClose() { GsClose(); }

namespace {
// A restart of the target (the board reset of a test that reboots the
// telephone in its own process) forgets the clients and the screen as a
// power-on does; the tasks that held them are gone, and the next
// graphical task opens the server afresh.
void power_off() {
  // GsDropClient removes g.current, so the head is made current on each pass until the list is
  // empty.
  while (g.root_client) {
    g.current = g.root_client;
    GsDropClient();
  }
  g.current = nullptr;
  g.connections = 0;
  // A null root means the screen is not open, as after GsTerminate.
  if (g.root) {
    scrdev.Close(&scrdev);
    VELD_Close();
    delete g.root;
    g.root = nullptr;
  }
}
// The comma expression registers the hook during static initialisation; true merely gives the
// constant a value.
const bool g_reset_hook = (sim::add_reset_hook(power_off), true);
}  // namespace

void CheckNextEvent(GR_EVENT* ev, int poll) {
  if (poll) q_sel_run(0);
  Client* c = g.current;
  if (!c || !c->head) {
    ev->type = GR_EVENT_TYPE_NONE;
    return;
  }
  EventNode* n = c->head;
  *ev = n->ev;
  c->head = n->next;
  // A stale tail would make alloc_event append to a node already back in the free list.
  if (!c->head) c->tail = nullptr;
  n->next = g.free_list;
  g.free_list = n;
}

void GrCheckNextEvent(GR_EVENT* ev) { CheckNextEvent(ev, 1); }

void GrGetNextEventTimeout(GR_EVENT* ev, GR_TIMEOUT timeout_ms) {
  Client* c = g.current;
  // The loop is run once, and only when nothing is queued; a timeout of 0 becomes -1, the value
  // GrPeekWaitEvent waits with. A run that queues nothing yields GR_EVENT_TYPE_NONE.
  if (!c || !c->head) q_sel_run(timeout_ms == 0 ? -1 : timeout_ms);
  CheckNextEvent(ev, 0);
}

void GrGetNextEvent(GR_EVENT* ev) { GrGetNextEventTimeout(ev, 0); }

void GrPeekWaitEvent(GR_EVENT* ev) {
  while (g.current && !g.current->head)
    if (q_sel_run(-1) < 0) break;
  // Copies the event without removing it, so the next read returns it again.
  if (g.current && g.current->head) *ev = g.current->head->ev;
  else ev->type = GR_EVENT_TYPE_NONE;
}

void GrMainLoop(void (*handler)(GR_EVENT*)) {
  for (;;) {
    GR_EVENT ev;
    GrGetNextEvent(&ev);
    handler(&ev);
  }
}

int GrQueueLength() {
  int n = 0;
  for (EventNode* e = g.current ? g.current->head : nullptr; e; e = e->next) ++n;
  return n;
}

int ZnpFdHandler(int fd, int, int, void*) {
  // The descriptor is not read here, just reported; with no client or an exhausted pool the event
  // is dropped.
  GR_EVENT* ev = alloc_event();
  if (!ev) return 0;
  ev->type = GR_EVENT_TYPE_FDINPUT;
  ev->fd = fd;
  return 0;
}

void GrRegisterInput(int fd) { q_sel_register(fd, Q_IO_READ, ZnpFdHandler, nullptr); }
void GrUnregisterInput(int fd) { q_sel_register(fd, 0, nullptr, nullptr); }

void GsDeliverTimerEvent(GR_WINDOW_ID wid, tagQTimer* timer) {
  GR_EVENT* ev = alloc_event();
  if (!ev) return;
  ev->type = GR_EVENT_TYPE_TIMER;
  ev->wid = wid;
  ev->tid = timer;
}

int ZnpTimerHandler(void* window, tagQTimer* timer) {
  // GrCreateTimer packed the window id into the pointer argument.
  GsDeliverTimerEvent((GR_WINDOW_ID)(uintptr_t)window, timer);
  return 0;
}

tagQTimer* GrCreateTimer(GR_WINDOW_ID wid, int period_ms) {
  return q_sel_timer_set(ZnpTimerHandler, (void*)(uintptr_t)wid, period_ms);
}
void GrDestroyTimer(tagQTimer* timer) { q_sel_timer_clear(timer); }

void GrFlush() {}
void GrBell() {}
void GrReqShmCmds(long) {}
void GrDelay(int ms) { q_vxworks_task_delay((uint32_t)(ms < 0 ? 0 : ms)); }

void ZnpCheckKeyboard() {
  uint32_t key = 0, mods = 0, scan = 0;
  if (VELD_Read(&key, &mods, &scan) == 1 && key)
    GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, key, mods, scan);
}

void GsDeliverKeyboardEvent(GR_WINDOW_ID wid, int type, uint32_t keyvalue, uint32_t modifiers, uint32_t scancode) {
  GR_EVENT* ev = alloc_event();
  if (!ev) return;
  ev->type = type;
  // A wid of 0, as ZnpCheckKeyboard passes, sends the key to the focus window.
  ev->wid = wid ? wid : g.focus;
  ev->ch = keyvalue & 0xFFFF;
  ev->modifiers = modifiers;
  ev->scancode = scancode;
}

GR_WINDOW_ID GrGetFocus() { return g.focus; }
void GrSetFocus(GR_WINDOW_ID wid) { g.focus = wid ? wid : GR_ROOT_WINDOW_ID; }

GR_FONT_ID GrCreateFont(const char* name, int, void*) {
  const gen_font_entry* e = gen_font_by_name(name);
  if (!e) e = &gen_fonts[0];
  // Ids are the table index plus one, so 0 stays free; an unknown name gets id 1, the first font.
  return (GR_FONT_ID)(e - gen_fonts) + 1;
}

const gen_font_entry* GrFontEntry(GR_FONT_ID id) {
  if (id < 1 || id > GEN_FONT_COUNT) return &gen_fonts[0];
  return &gen_fonts[id - 1];
}

void GrDestroyFont(GR_FONT_ID) {}
