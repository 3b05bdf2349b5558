// The server's drawing contexts and their text (see nano_gc.h).
#include "gui/gui-microwin/nanox/nano_gc.h"

#include <cstring>
#include <map>

#include "gui/gui-microwin/drivers/gen_fonts.h"
#include "gui/gui-microwin/engine/gr_engine.h"

namespace {
// Keeps drawing contexts in a map under integer ids and draws text with them. The setters and
// GrGetGCInfo look the id up on each call, so an unknown or destroyed id changes nothing. GrText
// resolves the context's font, fills the background if wanted, and then hands the baseline
// position to GdText, which clips.
struct Gc {
  GR_COLOR fg = 0x000000;
  GR_COLOR bg = 0xFFFFFF;
  int use_bg = 1;
  GR_FONT_ID font = 0;
};
std::map<GR_GC_ID, Gc> g_gcs;
GR_GC_ID g_next = 1;

Gc* find(GR_GC_ID id) {
  auto it = g_gcs.find(id);
  return it == g_gcs.end() ? nullptr : &it->second;
}
}  // namespace

GR_GC_ID GrNewGC() {
  GR_GC_ID id = g_next++;
  if (g_next <= 0) g_next = 1;
  g_gcs[id] = Gc{};
  return id;
}

void GrDestroyGC(GR_GC_ID gc) { g_gcs.erase(gc); }

void GrSetGCForeground(GR_GC_ID gc, GR_COLOR c) {
  if (Gc* g = find(gc)) g->fg = c & 0xFFFFFF;
}
void GrSetGCBackground(GR_GC_ID gc, GR_COLOR c) {
  if (Gc* g = find(gc)) g->bg = c & 0xFFFFFF;
}
void GrSetGCUseBackground(GR_GC_ID gc, int on) {
  if (Gc* g = find(gc)) g->use_bg = on ? 1 : 0;
}
void GrSetGCFont(GR_GC_ID gc, GR_FONT_ID font) {
  if (Gc* g = find(gc)) g->font = font;
}

bool GrGetGCInfo(GR_GC_ID gc, GR_COLOR* fg, GR_COLOR* bg, int* use_bg, GR_FONT_ID* font) {
  Gc* g = find(gc);
  if (!g) return false;
  if (fg) *fg = g->fg;
  if (bg) *bg = g->bg;
  if (use_bg) *use_bg = g->use_bg;
  if (font) *font = g->font;
  return true;
}

int GrGCCount() { return (int)g_gcs.size(); }

void GrText(GR_WINDOW_ID, GR_GC_ID gc, int x, int y, const void* text, int count, int flags, bool ksx) {
  Gc* g = find(gc);
  if (!g || !text) return;
  const char* s = static_cast<const char*>(text);
  int n = count < 0 ? (int)std::strlen(s) : count;
  if (n <= 0) return;
  // GrFontEntry answers an id out of range, such as the initial 0, with the first built-in font,
  // so f is not null.
  const gen_font_entry* f = GrFontEntry(g->font);
  gen_font_info info;
  f->procs->GetFontInfo(f, &info);
  // GdText expects a baseline: with y = 10 and a baseline of 12, GR_TFTOP text goes to 22.
  int base = (flags & GR_TFTOP) ? y + info.baseline : y;
  if (g->use_bg) {
    int w = 0, h = 0, b = 0;
    f->procs->GetTextSize(f, s, n, 0, &w, &h, &b);
    // Filled before the glyphs, since GdText leaves their clear pixels untouched.
    GdFillRect(x, base - info.baseline, w, info.height, g->bg);
  }
  GdText(f, x, base, s, n, g->fg, ksx);
}
