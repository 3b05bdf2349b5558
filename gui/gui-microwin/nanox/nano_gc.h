// The graphics server's drawing contexts: a foreground and a background
// colour, whether the background is filled behind text, and a font; text
// drawn with a context lands in the engine, clipped like every other
// drawing. Coordinates are the screen's.
#pragma once
#include <cstdint>

#include "gui/gui-microwin/nanox/nano_server.h"

typedef int GR_GC_ID;   // 0: none
typedef uint32_t GR_COLOR;   // 0xRRGGBB

constexpr int GR_TFTOP = 0x1000000;        // y is the top of the text, not its baseline
constexpr int GR_TFBASELINE = 0x2000000;

GR_GC_ID GrNewGC();
void GrDestroyGC(GR_GC_ID gc);
void GrSetGCForeground(GR_GC_ID gc, GR_COLOR colour);
void GrSetGCBackground(GR_GC_ID gc, GR_COLOR colour);
void GrSetGCUseBackground(GR_GC_ID gc, int on);
void GrSetGCFont(GR_GC_ID gc, GR_FONT_ID font);
// The context's fields (tests and the drawing): false for an unknown id.
bool GrGetGCInfo(GR_GC_ID gc, GR_COLOR* fg, GR_COLOR* bg, int* use_bg, GR_FONT_ID* font);
// Contexts made and not yet destroyed.
int GrGCCount();
// Text in the context's font and colours; count -1 runs to the terminator.
// With `ksx`, a byte pair of 0xA1 or more is one double-width glyph.
void GrText(GR_WINDOW_ID wid, GR_GC_ID gc, int x, int y, const void* text, int count, int flags, bool ksx = false);
