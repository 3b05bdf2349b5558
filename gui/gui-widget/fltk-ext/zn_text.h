// Text layout of the toolkit: the nominal sizes of the built-in fonts, the
// line splitter fl_expand that label drawing and the text widgets use, and
// the multi-line text drawing in a box (the normal label type of every
// widget draws through it). Alignment bits are FLTK's (1 top, 2 bottom,
// 4 left, 8 right, 0x80 wrap) plus two of the toolkit's own, kept out of
// FLTK's align() where 0x100 and 0x200 place images.
#pragma once

constexpr int ZN_ALIGN_WRAP = 0x80;
constexpr int ZN_ALIGN_WRAP_SPACE = 0x100;   // wrap at the last space
constexpr int ZN_ALIGN_WIDE_PITCH = 0x200;   // 10 more pixels between wrapped lines
constexpr int ZN_LINE_MAX = 327;             // bytes a line holds, without its NUL

// Nominal width and height of fonts 8..21 for layout; 0 for any other number.
int fl_font_width(int font);
int fl_font_height(int font);

// Produces one line of `from` into buf (at most bufsize - 1 bytes and the
// NUL, and never more than ZN_LINE_MAX) no wider than maxw, and returns
// where the next line begins; n is the line's length and width its width.
// Without wrapping (0x80) and without a wrap-at-spaces break, the end of the
// line in buf is returned: the caller then stops after this first line. A
// two-byte character is never split: when its second byte does not fit, it
// goes whole to the next line.
const char* fl_expand(const char* from, char* buf, int bufsize, double maxw, int& n, double& width, int align);
// The output offset of the shortcut underline of the last fl_expand, or -1.
int fl_expand_underline();

// Draws the text in the box, line by line, as the alignment places it.
void zn_draw_text(const char* text, int x, int y, int w, int h, int align);
// The size the text needs at the width w (0: no limit).
void zn_measure_text(const char* text, int& w, int& h, int align);

// The toolkit's own alignment bits (0x100, 0x200) added to every label drawn
// while set; the widget layer sets them around a widget's drawing.
void zn_label_extra_align(int bits);
int zn_label_extra_align();
// Installs the label drawing above as FLTK's normal label type.
void zn_install_label_types();
