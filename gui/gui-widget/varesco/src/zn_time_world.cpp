// The world time (see zn_time_world.h).
#include "gui/gui-widget/varesco/src/zn_time_world.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_time.h"

namespace {
// Shows the present time in a chosen time zone over a world map. The progress value selects the
// zone, and a change of it leads to a redraw, where convert_time() shifts the system clock from
// the home zone to the chosen one and leaves the text, city and broken-down time in members.
// draw() then builds its two lines from these and places the marker. The getters for them are
// therefore current only after a conversion, while the home zone can be set at any time before it.
constexpr int kTimeString = 56, kHomeString = 308;
constexpr const char* kDefaultTime = "%H:%M";
const char* const kDir = "/configs/images/korvane/app/ediary/";

// entry i = (zone + 1) mod 24 is UTC + i - 11
int entry_of(int zone) { return (zone + 1) % ZN_WORLD_ZONES; }
}  // namespace

int zn_world_zone_offset(int zone) {
  if (zone < 0 || zone >= ZN_WORLD_ZONES) return 0;
  return entry_of(zone) - 11;
}

// A zone outside 0..23 is taken as zone 0. The city ids lie in two runs: entries 0..9 give
// 298..307 and entries 10..23 give 284..297, so zone 9 is entry 10 and gives 284.
int zn_world_zone_city_string(int zone) {
  int i = entry_of(zone < 0 || zone >= ZN_WORLD_ZONES ? 0 : zone);
  return i < 10 ? 298 + i : 284 + (i - 10);
}

Zn_World_Time::Zn_World_Time(int x, int y, int w, int h, char* label) : Zn_Progress(x, y, w, h, label) {
  widget_type(ZN_TYPE_WORLD_TIME);
  int s = ZnFl::GuiColorScheme() == FL_GUI_COLOR_SCHEME_ORANGE ? 1 : 0;
  std::string d = std::string(kDir) + std::to_string(s) + "/";
  map_ = new Zn_Pixmap(const_cast<char*>((d + "05_ediary_worldmap_western.jpg").c_str()));
  bar_ = new Zn_Pixmap(const_cast<char*>((d + "05_ediary_worldmap_bar.bmp").c_str()));
  bottom_ = new Zn_Box_Base(0, 186, 320, 54);
  box(FL_FLAT_BOX);
  color(60);
  callback([](Fl_Widget* wd, void*) { wd->redraw(); });
  range(0, 23);
  step(1);
  value(9);
  initial_ = 9;
  home_ = 9;
  set_value_round(1);
  _ini_strs();
  align((Fl_Align)128);
}

Zn_World_Time::~Zn_World_Time() {
  if (!map_) q_assert_failed("map_", __FILE__, __LINE__);
  delete map_;
  delete bar_;
}

void Zn_World_Time::_ini_strs() {
  for (int z = 0; z < ZN_WORLD_ZONES; ++z) cities_[z] = const_cast<char*>(_q_strs_get(zn_world_zone_city_string(z)));
}

int Zn_World_Time::convert_time(int zone) {
  if (zone < 0 || zone >= ZN_WORLD_ZONES) return 0;
  long long now = (long long)q_os_time();
  // The system clock is read as the home zone's time, so the home offset is taken off before the
  // other is added. With home 9 (-1) and zone 12 (+2) the result is three hours later than the
  // clock.
  long long t = now - 3600LL * zn_world_zone_offset(home_) + 3600LL * zn_world_zone_offset(zone);
  if (t < 0) t = 0;  // before 1970 the calendar has no day to show
  uint32_t u = (uint32_t)t;
  q_os_localtime(&u, &zone_tm_);
  city_ = cities_[zone];
  zn_strftime(time_text_, sizeof time_text_, _q_strs_get(kTimeString), zone_tm_, kDefaultTime);
  // a 12-hour time shows its hour without a leading zero (" 9:05 AM", "PM 9:05"):
  // the first digit of the text is dropped when it is a '0' before another digit
  size_t n = strnlen(time_text_, sizeof time_text_);
  for (size_t i = 0; i + 1 < n; ++i) {
    if (!std::isdigit((unsigned char)time_text_[i])) continue;
    if (time_text_[i] == '0' && std::isdigit((unsigned char)time_text_[i + 1]) && std::strstr(_q_strs_get(kTimeString), "%I"))
      std::memmove(time_text_ + i, time_text_ + i + 1, n - i);  // the terminator moves too
    // Only the first digit found is looked at; otherwise the zero of the minutes could go too.
    break;
  }
  return 1;
}

int Zn_World_Time::marker_x() const {
  // Zones stand 13 pixels apart, from 14 for zone 0 to 300 for zone 22. Zone 23 is UTC-11, the
  // westernmost, so it goes to the left edge.
  int v = value();
  return v == 23 ? 1 : 13 * v + 14;
}

void Zn_World_Time::draw() {
  int v = value();
  int mx = marker_x();
  // The conversion comes first because the line built next reads city_ and time_text_.
  convert_time(v);
  std::snprintf(line1_, sizeof line1_, "[%s] %s", city_ ? city_ : "", time_text_);
  std::snprintf(line2_, sizeof line2_, "[%s] %s", _q_strs_get(kHomeString), cities_[home_ >= 0 && home_ < 24 ? home_ : 9]);
  if (map_) map_->draw(x(), y(), w(), h());
  fl_draw_box(box(), x(), 185, 320, 1, 66);
  fl_draw_box(FL_FLAT_BOX, x(), 186, 320, 54, color());
  fl_font(8, 0);
  fl_color(77);
  fl_draw(line1_, x(), 190, 320, 23, FL_ALIGN_INSIDE);
  fl_color(68);
  fl_draw(line2_, x(), 214, 320, 23, FL_ALIGN_INSIDE);
  if (bar_) bar_->draw(mx + 4, 45);
}

int Zn_World_Time::handle(int event) { return Zn_Progress::handle(event); }
