// The project's graphics driver (see zn_gdriver.h).
#include "gui/gui-widget/fltk-ext/zn_gdriver.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

#include "gui/gui-microwin/drivers/gen_fonts.h"
#include "gui/gui-microwin/drivers/scr_veld.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"

// Turns FLTK drawing calls in window coordinates into engine calls in screen coordinates. A shape,
// text or image call normally goes through sync, which picks the window's origin and clip region,
// then adds ox_ and oy_ and passes the colour kept in rgb_. Clip regions are lists of
// non-overlapping screen rectangles: base_ is the window's visible part, and stack_ holds the
// pushed clips, each already cut to the one below. Between begin_window and end_window the window
// stays fixed; outside a flush, sync follows Fl_Window::current(). Path shapes collect vertices in
// FLTK's base class until an end_ call draws them.
const char* Zn_Graphics_Driver::class_id = "Zn_Graphics_Driver";

namespace {

// Right and bottom edges are exclusive, so rectangles that only touch do not overlap: x 0 width 10
// against x 10 gives x1 = x2 = 10 and false. out is left alone on false.
bool intersect(const GdRect& a, const GdRect& b, GdRect* out) {
  int x1 = std::max(a.x, b.x), y1 = std::max(a.y, b.y);
  int x2 = std::min(a.x + a.w, b.x + b.w), y2 = std::min(a.y + a.h, b.y + b.h);
  if (x2 <= x1 || y2 <= y1) return false;
  *out = {x1, y1, x2 - x1, y2 - y1};
  return true;
}

// Pieces that did not overlap before still do not, and the result is empty when r misses the
// region.
std::vector<GdRect> intersect(const std::vector<GdRect>& region, const GdRect& r) {
  std::vector<GdRect> out;
  GdRect part;
  for (const GdRect& a : region)
    if (intersect(a, r, &part)) out.push_back(part);
  return out;
}

// region less r, as at most four pieces of each rectangle
std::vector<GdRect> subtract(const std::vector<GdRect>& region, const GdRect& r) {
  std::vector<GdRect> out;
  for (const GdRect& a : region) {
    GdRect c;
    if (!intersect(a, r, &c)) {
      out.push_back(a);
      continue;
    }
    // Full-width strips above and below come first, then side pieces of the cut's height, so no
    // two pieces overlap. {0,0,10,10} less {2,3,4,5} leaves {0,0,10,3}, {0,8,10,2}, {0,3,2,5} and
    // {6,3,4,5}: 80 of 100 pixels.
    if (c.y > a.y) out.push_back({a.x, a.y, a.w, c.y - a.y});
    if (c.y + c.h < a.y + a.h) out.push_back({a.x, c.y + c.h, a.w, a.y + a.h - c.y - c.h});
    if (c.x > a.x) out.push_back({a.x, c.y, c.x - a.x, c.h});
    if (c.x + c.w < a.x + a.w) out.push_back({c.x + c.w, c.y, a.x + a.w - c.x - c.w, c.h});
  }
  return out;
}

// A subwindow's position is relative to its parent window, so the positions are summed up to the
// top-level window. A null window gives (0, 0).
void window_origin(Fl_Window* w, int* x, int* y) {
  *x = 0;
  *y = 0;
  for (Fl_Window* p = w; p; p = p->window()) {
    *x += p->x();
    *y += p->y();
  }
}

// the built-in font of an FLTK font number 8..21, or null
const char* font_name(int face) {
  // Indexed by face - 8, so the table's length and the range check below must change together.
  // Face 14, for example, takes entry 6, znp_number_bitmap_16x22.
  static const char* names[] = {"znp_linden16x16", "znp_linden16x16", "znp_linden18x18", "znp_linden18x18",
                                "znp_linden16x32", "znp_linden16x32", "znp_number_bitmap_16x22",
                                "qrm_number_bitmap_24x38", "znp_number_bitmap_24x40", "qrm_number_bitmap_27x45",
                                "qrm_number_bitmap_39x61", "qrm_number_bitmap_33x51", "qrm_number_bitmap_52x84",
                                "qrm_eng12x32"};
  if (face < 8 || face > 21) return nullptr;
  return names[face - 8];
}

// The widest glyph's width, which the driver uses as the advance of each character.
int font_maxwidth(const gen_font_entry* e) {
  gen_font_info info;
  e->procs->GetFontInfo(e, &info);
  return info.maxwidth;
}

}  // namespace

// Starting with a real font lets the metric calls work before font() has been called.
Zn_Graphics_Driver::Zn_Graphics_Driver() : font_entry_(gen_font_by_name("System")) {}

std::vector<GdRect> Zn_Graphics_Driver::visible_region(Fl_Window* w) {
  if (!w) return {};
  int ox, oy;
  window_origin(w, &ox, &oy);
  // A window partly off the screen keeps just its on-screen part; one wholly outside starts with
  // an empty region.
  std::vector<GdRect> region = intersect({{0, 0, SCR_WIDTH, SCR_HEIGHT}}, {ox, oy, w->w(), w->h()});
  // every shown top-level window above this one covers it
  Fl_Window* top = w->top_window();
  // FLTK lists its windows from the top down, so stopping at this window's own top-level window
  // leaves the ones above it. Subwindows and hidden windows are skipped, as they cover nothing on
  // their own.
  for (Fl_Window* o = Fl::first_window(); o && o != top; o = Fl::next_window(o)) {
    if (o->parent() || !o->visible()) continue;
    region = subtract(region, {o->x(), o->y(), o->w(), o->h()});
  }
  return region;
}

void Zn_Graphics_Driver::sync() {
  Fl_Window* cw = Fl_Window::current();
  // During a flush the window set by begin_window stays in force, otherwise its redraw area would
  // be lost here. Outside one, a change of window drops the pushed clips, because they were cut to
  // the previous window's region.
  if (cw != win_ && !in_flush_) {
    win_ = cw;
    stack_.clear();
    if (cw) {
      window_origin(cw, &ox_, &oy_);
      base_ = visible_region(cw);
    } else {
      // With no current window, coordinates are screen coordinates and the whole screen may be
      // drawn.
      ox_ = oy_ = 0;
      base_ = {{0, 0, SCR_WIDTH, SCR_HEIGHT}};
    }
  }
  // Set again even when the window is the same, since the engine has one clip that others may have
  // changed since the last call.
  GdSetClipRects(stack_.empty() ? base_ : stack_.back());
}

void Zn_Graphics_Driver::begin_window(Fl_Window* w, const GdRect* area) {
  win_ = w;
  in_flush_ = true;
  stack_.clear();
  window_origin(w, &ox_, &oy_);
  base_ = visible_region(w);
  // The area is moved to the screen before the cut: with the window at (20, 30), area {5,5,10,10}
  // becomes {25,35,10,10}.
  if (area) base_ = intersect(base_, {ox_ + area->x, oy_ + area->y, area->w, area->h});
  GdSetClipRects(base_);
}

void Zn_Graphics_Driver::end_window() {
  in_flush_ = false;
  win_ = nullptr;  // the next drawing works its window out again
  // Clips still pushed at the end of a flush are dropped, so they cannot reach the next window.
  stack_.clear();
  GdClipScreen();
}

// ---- fonts ----
void Zn_Graphics_Driver::font(Fl_Font face, Fl_Fontsize size) {
  // Asking again for the same face and size creates no new server font, so fonts_created_ counts
  // real changes.
  if (face == face_ && size == size_) return;
  face_ = face;
  size_ = size;
  Fl_Graphics_Driver::font(face, size);
  const char* name = font_name(face);
  if (!name) return;  // another number: the server's font stays
  font_entry_ = GrFontEntry(GrCreateFont(name, size, nullptr));
  ++fonts_created_;
}

// The string is not read: 5 characters in a font of maximum width 16 measure 80. Layout and
// right-to-left drawing both rest on this figure.
double Zn_Graphics_Driver::width(const char*, int n) { return (double)n * font_maxwidth(font_entry_); }
double Zn_Graphics_Driver::width(unsigned int) { return font_maxwidth(font_entry_); }

void Zn_Graphics_Driver::text_extents(const char* str, int n, int& dx, int& dy, int& w, int& h) {
  gen_font_info info;
  font_entry_->procs->GetFontInfo(font_entry_, &info);
  dx = 0;
  // FLTK wants the box's top relative to the baseline, hence the minus: a font of height 16 and
  // baseline 13 gives dy -13, h 16 and a descent of 3.
  dy = -info.baseline;
  w = (int)width(str, n);
  h = info.height;
}

int Zn_Graphics_Driver::height() {
  gen_font_info info;
  font_entry_->procs->GetFontInfo(font_entry_, &info);
  return info.height;
}

int Zn_Graphics_Driver::descent() {
  gen_font_info info;
  font_entry_->procs->GetFontInfo(font_entry_, &info);
  return info.height - info.baseline;
}

// ---- colour ----
void Zn_Graphics_Driver::color(Fl_Color c) {
  Fl_Graphics_Driver::color(c);
  // The scheme is applied here, not when drawing, so after a scheme change the colour must be set
  // again. Index 61 gives 0xE9F0F1 under scheme 0 and 0xFEFEF6 under scheme 1 once the tables are
  // loaded; the shift drops the low byte.
  rgb_ = ZnFl::get_color(c) >> 8;
}

void Zn_Graphics_Driver::color(uchar r, uchar g, uchar b) {
  Fl_Graphics_Driver::color(fl_rgb_color(r, g, b));
  // Packed straight from the components, so the colour scheme has no effect on it.
  rgb_ = (uint32_t)r << 16 | (uint32_t)g << 8 | b;
}

// ---- shapes ----
void Zn_Graphics_Driver::rectf(int x, int y, int w, int h) {
  sync();
  GdFillRect(ox_ + x, oy_ + y, w, h, rgb_);
}

void Zn_Graphics_Driver::rect(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  sync();
  GdFillRect(ox_ + x, oy_ + y, w, 1, rgb_);
  GdFillRect(ox_ + x, oy_ + y + h - 1, w, 1, rgb_);
  // The two rows already hold the corners, so the columns start one row down and are two shorter:
  // a 5 by 4 box is two rows of 5 and two columns of 2.
  GdFillRect(ox_ + x, oy_ + y + 1, 1, h - 2, rgb_);
  GdFillRect(ox_ + x + w - 1, oy_ + y + 1, 1, h - 2, rgb_);
}

// The caller must have called sync. Both ends are drawn, in either order: 7 to 3 starts at 3 and
// is 5 wide.
void Zn_Graphics_Driver::hline(int x1, int x2, int y) {
  GdFillRect(ox_ + std::min(x1, x2), oy_ + y, std::abs(x2 - x1) + 1, 1, rgb_);
}

void Zn_Graphics_Driver::xyline(int x, int y, int x1) {
  sync();
  hline(x, x1, y);
}
// Both legs include the corner (x1, y), so they join without a gap.
void Zn_Graphics_Driver::xyline(int x, int y, int x1, int y2) {
  xyline(x, y, x1);
  yxline(x1, y, y2);
}
void Zn_Graphics_Driver::xyline(int x, int y, int x1, int y2, int x3) {
  xyline(x, y, x1, y2);
  xyline(x1, y2, x3);
}
void Zn_Graphics_Driver::yxline(int x, int y, int y1) {
  sync();
  GdFillRect(ox_ + x, oy_ + std::min(y, y1), 1, std::abs(y1 - y) + 1, rgb_);
}
void Zn_Graphics_Driver::yxline(int x, int y, int y1, int x2) {
  yxline(x, y, y1);
  xyline(x, y1, x2);
}
void Zn_Graphics_Driver::yxline(int x, int y, int y1, int x2, int y3) {
  yxline(x, y, y1, x2);
  yxline(x2, y1, y3);
}

void Zn_Graphics_Driver::line(int x, int y, int x1, int y1) {
  sync();
  GdLine(ox_ + x, oy_ + y, ox_ + x1, oy_ + y1, rgb_);
}
void Zn_Graphics_Driver::line(int x, int y, int x1, int y1, int x2, int y2) {
  line(x, y, x1, y1);
  line(x1, y1, x2, y2);
}

void Zn_Graphics_Driver::point(int x, int y) {
  sync();
  GdPoint(ox_ + x, oy_ + y, rgb_);
}

void Zn_Graphics_Driver::loop(int x0, int y0, int x1, int y1, int x2, int y2) {
  line(x0, y0, x1, y1, x2, y2);
  line(x2, y2, x0, y0);
}
void Zn_Graphics_Driver::loop(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
  // The first call draws sides 0-1 and 1-2, the second 2-3 and the closing 3-0.
  line(x0, y0, x1, y1, x2, y2);
  line(x2, y2, x3, y3, x0, y0);
}

// Even-odd scan-line fill of a polygon in window coordinates.
void Zn_Graphics_Driver::fill_points(const std::vector<std::pair<double, double>>& pts) {
  if (pts.size() < 3) return;
  sync();
  double ymin = pts[0].second, ymax = ymin;
  for (auto& p : pts) {
    ymin = std::min(ymin, p.second);
    ymax = std::max(ymax, p.second);
  }
  // Row -oy_ of the window is the screen's top row, so a polygon reaching far off the screen costs
  // no extra rows.
  int y0 = std::max((int)std::floor(ymin), -oy_), y1 = std::min((int)std::ceil(ymax), SCR_HEIGHT - oy_);
  std::vector<double> xs;
  for (int y = y0; y <= y1; ++y) {
    // Sampling at the pixel's centre keeps the scan line off corners that have whole-number
    // coordinates.
    double sy = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
      auto a = pts[i], b = pts[(i + 1) % pts.size()];
      // One end of each edge counts and the other does not, so a corner shared by two edges is not
      // counted twice. A horizontal edge never passes the test, which also keeps the division
      // below from being by zero.
      if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy))
        xs.push_back(a.first + (sy - a.second) * (b.first - a.first) / (b.second - a.second));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // The right end is exclusive, so polygons sharing an edge do not overlap. For (0,0), (4,0),
      // (0,4) at y = 1 the crossings are 0 and 2.5, giving pixels 0 to 2; a span that rounds to
      // nothing is skipped.
      int xa = (int)std::lround(xs[i]), xb = (int)std::lround(xs[i + 1]) - 1;
      if (xb >= xa) GdFillRect(ox_ + xa, oy_ + y, xb - xa + 1, 1, rgb_);
    }
  }
}

void Zn_Graphics_Driver::polygon(int x0, int y0, int x1, int y1, int x2, int y2) {
  fill_points({{x0, y0}, {x1, y1}, {x2, y2}});
}
void Zn_Graphics_Driver::polygon(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
  fill_points({{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}});
}

// Copies the points gathered since the path began, already moved through FLTK's transformation
// matrix, so they are window coordinates.
std::vector<std::pair<double, double>> Zn_Graphics_Driver::vertex_list() {
  std::vector<std::pair<double, double>> out;
  XPOINT* p = vertices();
  for (int i = 0; i < vertex_no(); ++i) out.push_back({(double)p[i].x, (double)p[i].y});
  return out;
}

void Zn_Graphics_Driver::end_points() {
  for (auto& p : vertex_list()) point((int)p.first, (int)p.second);
}
void Zn_Graphics_Driver::end_line() {
  auto v = vertex_list();
  for (size_t i = 1; i < v.size(); ++i)
    line((int)v[i - 1].first, (int)v[i - 1].second, (int)v[i].first, (int)v[i].second);
}
void Zn_Graphics_Driver::end_loop() {
  auto v = vertex_list();
  end_line();
  // With two points the closing line would only repeat the one just drawn.
  if (v.size() > 2) line((int)v.back().first, (int)v.back().second, (int)v[0].first, (int)v[0].second);
}
void Zn_Graphics_Driver::end_polygon() { fill_points(vertex_list()); }
// The points are taken as one outline in the order given; where it overlaps itself an even number
// of times, the even-odd rule leaves a hole.
void Zn_Graphics_Driver::end_complex_polygon() { fill_points(vertex_list()); }

void Zn_Graphics_Driver::circle(double x, double y, double r) {
  double cx = transform_x(x, y), cy = transform_y(x, y);
  double rx = std::fabs(transform_dx(r, 0)), ry = std::fabs(transform_dy(0, r));
  // About one vertex for two pixels of the circumference, and at least 8: radius 20 gives 62.
  int n = std::max(8, (int)(2 * M_PI * std::max(rx, ry) / 2));
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    // The centre and radii are already transformed, so the point must bypass the matrix that
    // vertex() would apply again.
    transformed_vertex(cx + rx * std::cos(a), cy - ry * std::sin(a));
  }
}

void Zn_Graphics_Driver::arc(double x, double y, double r, double start, double end) {
  // Angles are in degrees, counter-clockwise from three o'clock. A quarter circle of radius 40
  // gets 31 segments; the loop adds one vertex more so that both ends are included.
  int n = std::max(4, (int)(std::fabs(end - start) / 360.0 * 2 * M_PI * r / 2));
  for (int i = 0; i <= n; ++i) {
    double a = (start + (end - start) * i / n) * M_PI / 180.0;
    vertex(x + r * std::cos(a), y - r * std::sin(a));
  }
}

namespace {
bool in_angle(double a, double a1, double a2) {
  // Must come before the reduction, which would turn 0 to 360 into the single angle 0.
  if (a2 - a1 >= 360) return true;
  double s = std::fmod(a1, 360.0), e = std::fmod(a2, 360.0);
  if (s < 0) s += 360;
  if (e < 0) e += 360;
  if (a < 0) a += 360;
  // A range that passes zero is accepted in two parts: 350 to 370 reduces to s = 350 and e = 10,
  // so 5 is inside and 20 is not.
  return s <= e ? (a >= s && a <= e) : (a >= s || a <= e);
}
}  // namespace

void Zn_Graphics_Driver::arc(int x, int y, int w, int h, double a1, double a2) {
  if (w <= 0 || h <= 0) return;
  double rx = w / 2.0, ry = h / 2.0, cx = x + rx, cy = y + ry;
  // About twice the circumference in steps, so neighbouring points leave no gaps on a full circle.
  int n = std::max(8, (int)(M_PI * (w + h)));
  for (int i = 0; i <= n; ++i) {
    double a = a1 + (a2 - a1) * i / n, t = a * M_PI / 180.0;
    // Half a pixel less radius keeps the points inside the box: with x = 0 and w = 10 they run
    // from column 0 to column 9.
    point((int)std::floor(cx + (rx - 0.5) * std::cos(t)), (int)std::floor(cy - (ry - 0.5) * std::sin(t)));
  }
}

void Zn_Graphics_Driver::pie(int x, int y, int w, int h, double a1, double a2) {
  if (w <= 0 || h <= 0) return;
  sync();
  double rx = w / 2.0, ry = h / 2.0, cx = x + rx, cy = y + ry;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // The pixel's centre is scaled so that the ellipse becomes the unit circle; the distance
      // test then works for any width and height.
      double dx = (x + i + 0.5 - cx) / rx, dy = (y + j + 0.5 - cy) / ry;
      if (dx * dx + dy * dy > 1.0) continue;
      // Screen y grows downwards, so dy is negated to make angles grow counter-clockwise. The
      // result lies in -180 to 180, which in_angle brings to 0 to 360.
      double a = std::atan2(-dy, dx) * 180.0 / M_PI;
      if (in_angle(a, a1, a2)) GdPoint(ox_ + x + i, oy_ + y + j, rgb_);
    }
}

// ---- text ----
void Zn_Graphics_Driver::draw(const char* str, int n, int x, int y) {
  if (!str || n <= 0) return;
  sync();
  // The language is read at each draw, so a change shows from the next drawing on.
  GdText(font_entry_, ox_ + x, oy_ + y, str, n, rgb_, ZnFl::language() == 1);
}
// The angle is ignored: text is drawn horizontally.
void Zn_Graphics_Driver::draw(int, const char* str, int n, int x, int y) { draw(str, n, x, y); }
// x is the right end of the text, so the start moves left by the measured width; the characters
// keep their order.
void Zn_Graphics_Driver::rtl_draw(const char* str, int n, int x, int y) { draw(str, n, x - (int)width(str, n), y); }

// ---- clipping ----
void Zn_Graphics_Driver::push_clip(int x, int y, int w, int h) {
  // Must come before top is taken, because sync may clear the stack that top refers to.
  sync();
  const std::vector<GdRect>& top = stack_.empty() ? base_ : stack_.back();
  // An empty box still pushes an empty region, so each push keeps its matching pop. top is read
  // before push_back can move the stack's storage, and must not be used after it.
  stack_.push_back(w > 0 && h > 0 ? intersect(top, {ox_ + x, oy_ + y, w, h}) : std::vector<GdRect>{});
  GdSetClipRects(stack_.back());
}

void Zn_Graphics_Driver::push_no_clip() {
  sync();
  // never beyond the window's visible part
  stack_.push_back(visible_region(win_));
  GdSetClipRects(stack_.back());
}

void Zn_Graphics_Driver::pop_clip() {
  // An extra pop is ignored, and base_ itself is never removed.
  if (!stack_.empty()) stack_.pop_back();
  GdSetClipRects(stack_.empty() ? base_ : stack_.back());
}

int Zn_Graphics_Driver::not_clipped(int x, int y, int w, int h) {
  sync();
  const std::vector<GdRect>& top = stack_.empty() ? base_ : stack_.back();
  // A partial overlap is enough for 1; an empty box gives 0.
  return !intersect(top, {ox_ + x, oy_ + y, w, h}).empty();
}

int Zn_Graphics_Driver::clip_box(int x, int y, int w, int h, int& X, int& Y, int& W, int& H) {
  sync();
  const std::vector<GdRect>& top = stack_.empty() ? base_ : stack_.back();
  std::vector<GdRect> parts = intersect(top, {ox_ + x, oy_ + y, w, h});
  if (parts.empty()) {
    X = x;
    Y = y;
    W = H = 0;
    return 1;
  }
  int x1 = parts[0].x, y1 = parts[0].y, x2 = x1 + parts[0].w, y2 = y1 + parts[0].h;
  // The result is the bounding box, which may include covered pixels: parts {0,0,10,3} and
  // {0,3,2,5} give {0,0,10,8}.
  for (const GdRect& r : parts) {
    x1 = std::min(x1, r.x);
    y1 = std::min(y1, r.y);
    x2 = std::max(x2, r.x + r.w);
    y2 = std::max(y2, r.y + r.h);
  }
  X = x1 - ox_;
  Y = y1 - oy_;
  W = x2 - x1;
  H = y2 - y1;
  // Nonzero tells the caller that the box was cut.
  return X != x || Y != y || W != w || H != h;
}

// ---- images ----
void Zn_Graphics_Driver::pixels(int X, int Y, int W, int, int D, const uchar* row, int r) {
  for (int i = 0; i < W; ++i) {
    const uchar* p = row + (size_t)i * (size_t)D;
    uint32_t c = D >= 3 ? (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2] : (uint32_t)p[0] * 0x010101u;
    GdPoint(ox_ + X + i, oy_ + Y + r, c);
  }
}

void Zn_Graphics_Driver::draw_image(const uchar* buf, int X, int Y, int W, int H, int D, int L) {
  if (!buf || W <= 0 || H <= 0 || D <= 0) return;
  sync();
  // L of 0 means packed rows. The signed row offset also lets L be negative, with buf then
  // pointing at the row drawn first.
  int line = L ? L : W * D;
  for (int r = 0; r < H; ++r) pixels(X, Y, W, H, D, buf + (ptrdiff_t)r * line, r);
}

void Zn_Graphics_Driver::draw_image_mono(const uchar* buf, int X, int Y, int W, int H, int D, int L) {
  if (!buf || W <= 0 || H <= 0 || D <= 0) return;
  sync();
  int line = L ? L : W * D;
  for (int r = 0; r < H; ++r)
    for (int i = 0; i < W; ++i) GdPoint(ox_ + X + i, oy_ + Y + r, buf[(ptrdiff_t)r * line + i * D] * 0x010101u);
}

void Zn_Graphics_Driver::draw_image(Fl_Draw_Image_Cb cb, void* data, int X, int Y, int W, int H, int D) {
  if (!cb || W <= 0 || H <= 0 || D <= 0) return;
  sync();
  std::vector<uchar> line((size_t)W * (size_t)D);
  for (int r = 0; r < H; ++r) {
    // The callback fills one full row at a time into the same buffer, so what it wrote for the
    // previous row is overwritten.
    cb(data, 0, r, W, line.data());
    pixels(X, Y, W, H, D, line.data(), r);
  }
}

void Zn_Graphics_Driver::draw_image_mono(Fl_Draw_Image_Cb cb, void* data, int X, int Y, int W, int H, int D) {
  if (!cb || W <= 0 || H <= 0 || D <= 0) return;
  sync();
  std::vector<uchar> line((size_t)W * (size_t)D);
  for (int r = 0; r < H; ++r) {
    cb(data, 0, r, W, line.data());
    for (int i = 0; i < W; ++i) GdPoint(ox_ + X + i, oy_ + Y + r, line[(size_t)i * D] * 0x010101u);
  }
}

void Zn_Graphics_Driver::draw(Fl_RGB_Image* img, int XP, int YP, int WP, int HP, int cx, int cy) {
  if (!img || !img->array || img->d() <= 0) return;
  // The whole image is walked and the clip keeps the wanted part: with XP 40 and cx 16, column 0
  // falls at 24 and column 16 at 40.
  push_clip(XP, YP, WP, HP);
  int D = img->d(), line = img->ld() ? img->ld() : img->w() * D;
  for (int r = 0; r < img->h(); ++r)
    pixels(XP - cx, YP - cy, img->w(), img->h(), D, img->array + (ptrdiff_t)r * line, r);
  pop_clip();
}

Zn_Graphics_Driver& zn_graphics_driver() {
  // Built at the first call, so the constructor's font lookup happens then and not during static
  // initialisation.
  static Zn_Graphics_Driver driver;
  return driver;
}

namespace {
class Zn_Surface : public Fl_Surface_Device {
 public:
  // FLTK's own constructor is protected; this one opens it to the function below.
  explicit Zn_Surface(Fl_Graphics_Driver* d) : Fl_Surface_Device(d) {}
};
}  // namespace

void zn_use_graphics_driver() {
  // Static because FLTK keeps a pointer to the current surface after this function returns.
  static Zn_Surface surface(&zn_graphics_driver());
  surface.set_current();
}
