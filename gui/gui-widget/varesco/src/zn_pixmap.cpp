// Zn_Pixmap and Jw_Zn_Pixmap (see zn_pixmap.h).
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_gdriver.h"
#include "pform/application/main/log_service.h"
#include "vx_io.h"

// Loads and draws pictures, either file images held by the graphics server or built-in bitmaps. A
// pixmap can also serve as a widget's label: its pointer travels in the label's text field, and
// two functions registered with FLTK cast it back to measure and draw it. Jw_Zn_Pixmap puts off
// loading until a draw and swaps its Zn_Pixmap when the colour scheme has changed.
Q_TRACE_UNIT(0);

namespace {
void pixmap_label_draw(const Fl_Label* o, int x, int y, int w, int h, Fl_Align) {
  Zn_Pixmap* p = reinterpret_cast<Zn_Pixmap*>(const_cast<char*>(o->value));
  if (!p) return;
  // A bitmap's width stays -1 until its size is taken, and draw() returns at once for such a
  // width.
  p->take_bitmap_size();
  p->draw(x, y, w, h);
}

void pixmap_label_measure(const Fl_Label* o, int& w, int& h) {
  Zn_Pixmap* p = reinterpret_cast<Zn_Pixmap*>(const_cast<char*>(o->value));
  if (!p) {
    w = h = 0;
    return;
  }
  p->take_bitmap_size();
  w = p->width();
  h = p->height();
}
}  // namespace

Zn_Pixmap::Zn_Pixmap(char* path) : Zn_Pixmap(path, 0) {}

Zn_Pixmap::Zn_Pixmap(char* path, int flags) : pixmap_type_(PIXMAP_GRIMAGE) {
  if (!path) {
    vx::printf("Zn_Pixmap:fail!, path is null\n");
    save_log_msg("Zn_Pixmap:fail!, path is null");
    return;
  }
  image_ = GrLoadImageFromFile(path, flags);
  // Returning here leaves width_ at -1 and image_ at 0, which the draw methods test before they
  // use the image.
  if (!image_) {
    vx::printf("Zn_Pixmap:Load Fail!(%s)\n", path);
    save_log_msg("Zn_Pixmap:Load Fail!");
    q_assert_text("image_id_");
    return;
  }
  GR_IMAGE_INFO info;
  GrGetImageInfo(image_, &info);
  width_ = info.width;
  height_ = info.height;
  pitch_ = info.pitch;
  bytes_per_pixel_ = info.bytesperpixel;
  bits_ = GrGetImageBits(image_);
}

Zn_Pixmap::Zn_Pixmap(const _QBitmap16* bitmap) : bitmap_(bitmap) {}
Zn_Pixmap::Zn_Pixmap(const _QBitmap16& bitmap) : bitmap_(&bitmap) {}

Zn_Pixmap::~Zn_Pixmap() {
  if (image_) GrFreeImage(image_);
}

void Zn_Pixmap::take_bitmap_size() {
  if (width_ < 0 && bitmap_) {
    width_ = (int)bitmap_->width;
    height_ = (int)bitmap_->height;
  }
}

void Zn_Pixmap::draw(int x, int y, int w, int h) {
  if (width_ <= 0) return;
  int X, Y, W, H;
  fl_clip_box(x, y, w, h, X, Y, W, H);
  // For a file image the clipped box only decides whether to draw; the scaling below uses the full
  // box, so a partly covered picture keeps its proportions.
  if (W <= 0 || H <= 0) return;
  Zn_Graphics_Driver& d = zn_graphics_driver();
  int ox = d.origin_x(), oy = d.origin_y();
  if (pixmap_type_ == PIXMAP_GRIMAGE) {
    if (!image_) {
      q_assert_text("image_id_");
      return;
    }
    GrDrawImageToFit(ox + x, oy + y, w, h, image_);
    return;
  }
  if (!bitmap_ || !bitmap_->pixels) return;
  // the clipped box white first, then the levels at the bitmap's own size
  GdFillRect(ox + X, oy + Y, W, H, 0xFFFFFF);
  GrAreaPalette(ox + x, oy + y, (int)bitmap_->width, (int)bitmap_->height, bitmap_->pixels);
}

void Zn_Pixmap::draw(int x, int y) { draw(x, y, width_, height_); }

void Zn_Pixmap::draw(int x, int y, int w, int h, int src_x, int src_y) {
  if (pixmap_type_ != PIXMAP_GRIMAGE) {
    q_assert_text("pixmap_type_ == PIXMAP_GRIMAGE");
    return;
  }
  if (!image_ || width_ <= 0) return;
  Zn_Graphics_Driver& d = zn_graphics_driver();
  GrImageBlit(d.origin_x() + x, d.origin_y() + y, w, h, image_, src_x, src_y);
}

void Zn_Pixmap::label(Fl_Widget* widget) {
  if (!widget) return;
  // FLTK needs the type's functions before it can measure or draw such a label. Registering them
  // again on a later call just sets the same pair.
  Fl::set_labeltype(ZN_PIXMAP_LABEL, pixmap_label_draw, pixmap_label_measure);
  if (widget->labeltype() == ZN_PIXMAP_LABEL) {
    Zn_Pixmap* old = reinterpret_cast<Zn_Pixmap*>(const_cast<char*>(widget->label()));
    // A replaced pixmap is deleted here, so one given to label() must come from new. The test
    // against this keeps a repeated call with the same pixmap from deleting it.
    if (old && old != this) {
      q_trace("Previous Pixmap Delete\n");
      delete old;
    }
  }
  widget->label(ZN_PIXMAP_LABEL, reinterpret_cast<const char*>(this));
}

// ---------------------------------------------------------------- per scheme
Jw_Zn_Pixmap::Jw_Zn_Pixmap(char* scheme0, char* scheme1) : path_{scheme0, scheme0, scheme1, scheme1} {}
Jw_Zn_Pixmap::Jw_Zn_Pixmap(char* p0, char* p1, char* p2, char* p3) : path_{p0, p1, p2, p3} {}
Jw_Zn_Pixmap::~Jw_Zn_Pixmap() { delete image_; }

void Jw_Zn_Pixmap::load() {
  bool orange = ZnFl::GuiColorScheme() == FL_GUI_COLOR_SCHEME_ORANGE;
  int bit = orange ? JW_PIXMAP_SCHEME1 : JW_PIXMAP_SCHEME0;
  if ((state_ & JW_PIXMAP_CHOSEN) && (state_ & bit)) return;
  // The path index used before must be worked out before state_ is overwritten. A state of 0x9
  // gives 1; changing to the orange scheme then sets 0xA and selects path 3.
  int before = state_ & JW_PIXMAP_CHOSEN ? ((state_ & JW_PIXMAP_SCHEME1) ? 3 : 1) : -1;
  state_ = bit | JW_PIXMAP_CHOSEN;
  int now = orange ? 3 : 1;
  if (image_) {
    const char* a = path_[now];
    const char* b = before >= 0 ? path_[before] : nullptr;
    bool same = a && b && std::strcmp(a, b) == 0;
    // Both schemes may name the same file; the loaded image then stays, and state_ already records
    // the new scheme, so the next call returns early.
    if (same) return;
    delete image_;
  }
  image_ = new Zn_Pixmap(path_[now]);
}

void Jw_Zn_Pixmap::draw(int x, int y) {
  load();
  if (!image_) {
    q_assert_text("image_");
    return;
  }
  image_->draw(x, y);
}

void Jw_Zn_Pixmap::draw(int x, int y, int w, int h) {
  load();
  if (!image_) {
    q_assert_text("image_");
    return;
  }
  image_->draw(x, y, w, h);
}
