// The e-diary's world time: a map with a marker that Left and Right move
// across the 24 time zones (wrapping), and a panel below it with the chosen
// zone's city and time and the home city.
#pragma once
#include <FL/Fl_Box.H>

#include "gui/gui-widget/varesco/src/zn_progress.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

class Zn_Pixmap;

constexpr int ZN_WORLD_ZONES = 24;
// The zone's offset from UTC in hours (-11 to +12), 0 outside 0..23.
int zn_world_zone_offset(int zone);
// The string id of the zone's city.
int zn_world_zone_city_string(int zone);

class Zn_World_Time : public Zn_Progress {
 public:
  static constexpr int kText = 50;
  Zn_World_Time(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_World_Time() override;

  void set_timezone(int zone) { home_ = zone; }
  int get_timezone() const { return home_; }
  // The time of a zone into the time text, the city into the city name; 1,
  // or 0 for a zone outside 0..23.
  int convert_time(int zone);
  const char* time_text() const { return time_text_; }
  const char* city_name() const { return city_; }
  // The broken-down time of the zone last converted.
  const QTm& zone_time() const { return zone_tm_; }
  const char* first_line() const { return line1_; }
  const char* second_line() const { return line2_; }
  // Where the marker stands for the shown zone.
  int marker_x() const;

  void draw() override;
  int handle(int event) override;

 private:
  void _ini_strs();
  Zn_Pixmap* map_ = nullptr;
  Zn_Pixmap* bar_ = nullptr;
  int initial_ = 9;
  int home_ = 9;
  Fl_Box* bottom_ = nullptr;
  char time_text_[kText] = {};
  char* city_ = nullptr;
  char line1_[kText] = {};
  char line2_[kText] = {};
  char* cities_[ZN_WORLD_ZONES] = {};
  QTm zone_tm_{};
};
