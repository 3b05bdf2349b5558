// The ring type and the key-tone set (see xol_app_myphone_sound.h).
#include "app/xol-app-myphone/xol_app_myphone_sound.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_file.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_animate_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "target/boot.h"

namespace {

constexpr int kStrError = 7, kStrInfo = 8, kStrSaved = 23, kStrRingTitle = 313, kStrKeyTitle = 320,
              kStrBasic = 337, kStrMelody = 357, kStrUser = 355, kStrUserEmpty = 354, kStrUserNone = 356;
// Ring types are numbered through the groups: 0 to 4 basic, 5 to 19 melody, 20 to 22 user, the
// same borders group_of uses.
constexpr int kGroupSize[3] = {5, 15, 3};
constexpr int kGroupLabel[3] = {kStrBasic, kStrMelody, kStrUser};
constexpr Fl_Font kFont = 10;
constexpr int kPriority = 4;
constexpr int kName = 50;

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

char* basic_bell_kind[5];
char* melody_bell_kind[15];
// The user names are built at run time from the ring file, so they need storage of their own; the
// other two groups point at the string table.
char user_bell_kind[3][kName];
char sound_entry[3][kName];
char* keysound_kind[Q_APP_KEYTONE_SETS];
// The choice of the open chooser, or null. The factories set it and ChooserWindow's destructor
// clears it.
Zn_Choice* bellChoice = nullptr;
Zn_Choice* keySoundlChoice = nullptr;

// The user names are an array of rows, not of pointers, so a static pointer table gives them the
// same shape as the other groups.
char** group_names(int g) {
  static char* user[3] = {user_bell_kind[0], user_bell_kind[1], user_bell_kind[2]};
  return g == 0 ? basic_bell_kind : g == 1 ? melody_bell_kind : user;
}

// Reads the type under the mutex; 0 without a phone_setup record. The value is not checked against
// the range, which is left to the callers.
int current_ring_type() {
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup) return 0;
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  const int t = (int)app->phone_setup->ring_color;
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  return t;
}

int ring_volume() {
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup) return 3;
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  const int v = (int)app->phone_setup->ring_vol;
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  return v;
}

// Has no range check: a negative type falls into group 0 and one above 22 into group 2.
int group_of(int type) { return type >= 20 ? 2 : type >= 5 ? 1 : 0; }

void back_cb(Fl_Widget*, void*) { wm_restore_window(); }

void saved_notice() {
  q_dialog_info(str(kStrInfo), str(kStrSaved), back_cb, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

// The animation of the choosers, in the colour scheme's directory.
void add_animation() {
  auto* a = new Zn_Animate_Pixmap(15, 58, 290, 100);
  // Five pictures in seven steps, up and back down, so that the repeat runs on smoothly from 3
  // through 2 to 1.
  static const int kFrames[7] = {1, 2, 3, 4, 5, 4, 3};
  // One set of paths per colour scheme in static storage, so the strings outlive this call.
  static char paths[2][7][96];
  const int s = ZnFl::GuiColorScheme() ? 1 : 0;
  for (int i = 0; i < 7; ++i) {
    std::snprintf(paths[s][i], sizeof paths[s][i], "/configs/images/korvane/app/sound/%d/01_ringtype_ani_%d.jpg", s,
                  kFrames[i]);
    a->add_pixmap(paths[s][i]);
  }
  a->set_animate_interval(0.5);
  a->set_animate_enable(1);
}

Zn_Choice* add_choice(Fl_Color colour) {
  auto* c = new Zn_Choice(65, 185, 190, 24);
  c->color(colour);
  c->align(FL_ALIGN_CENTER);
  c->volume_key_enable(1);
  c->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
  return c;
}

// A chooser window: while it is shown the key tones are off and the
// current item is previewed; leaving it stops the preview.
class ChooserWindow : public Zn_App_Window {
 public:
  // Takes the address of the global pointer, not its value, because the factory creates the choice
  // after the window.
  ChooserWindow(char* title, Zn_Choice** slot) : Zn_App_Window(title, 0), slot_(slot) {}
  ~ChooserWindow() override {
    if (shown_) left();
    // The slot may already belong to a newer window, so it is cleared just when its choice lies in
    // this one.
    if (*slot_ && contains(*slot_)) *slot_ = nullptr;
  }
  // on_show runs once per showing: a repeated show() does not restart the preview and just gives
  // the focus back to the choice.
  void show() override {
    Zn_App_Window::show();
    if (!shown_) {
      shown_ = true;
      if (on_show) on_show();
    }
    if (*slot_) (*slot_)->take_focus();
  }
  void hide() override {
    if (shown_) left();
    Zn_App_Window::hide();
  }
  void (*on_show)() = nullptr;

 private:
  // Turns the key tones, switched off by the on_show routines, back on. Clearing shown_ first
  // means that a hide followed by the destructor does this once.
  void left() {
    shown_ = false;
    pm_music_play_stop();
    pm_keytone_enable();
  }
  Zn_Choice** slot_;
  bool shown_ = false;
};

// The group of the bell chooser, kept here because on_show takes no argument.
int g_group = 0;

// Puts the focus on the stored type and plays it. Type 7 lies in group 1, whose first type is 5,
// so item 2 gets the focus. A stored type of another group or out of range gives the group's first
// item.
void bell_shown() {
  if (!bellChoice) return;
  const int first = Q_APP_BELL_FIRST[g_group];
  int t = current_ring_type();
  if (group_of(t) != g_group || t >= Q_APP_RING_TYPES || t < 0) t = first;
  pm_music_play_stop();
  pm_keytone_disable();
  bellChoice->set_item_focus(t - first, 0);
  app_bell_play_cb(bellChoice, reinterpret_cast<void*>((intptr_t)t));
}

void keytone_shown() {
  if (!keySoundlChoice) return;
  int s = (int)q_confs_get(Q_CONFS_KEY_SOUND);
  // An invalid setting is reported and the first set is shown; the setting itself is not rewritten
  // here.
  if (s < 0 || s >= Q_APP_KEYTONE_SETS) {
    q_assert_text("KeySound");
    s = 0;
  }
  pm_music_play_stop();
  pm_keytone_disable();
  keySoundlChoice->set_item_focus(s, 0);
  app_keytone_play_cb(keySoundlChoice, reinterpret_cast<void*>((intptr_t)s));
}

const bool g_reset_hook = (sim::add_reset_hook([] {
                             bellChoice = nullptr;
                             keySoundlChoice = nullptr;
                           }),
                           true);

}  // namespace

// Stores the type in the record, if there is one, and in the BELL_INDEX variable, then sends the
// record to the call manager.
void bell_type(int type) {
  _QApp* app = q_app_get_handle();
  if (app->phone_setup) {
    if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
    app->phone_setup->ring_color = (uint32_t)type;
    if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  }
  char text[8];
  // The mask keeps the number within 0 to 255, at most three digits, which fits the buffer.
  std::snprintf(text, sizeof text, "%d", type & 0xFF);
  sys_setenv("BELL_INDEX", text);
  q_app_cm_req_phone_setup(app);
}

// Refreshes the name of user slot k and returns it. An empty or "Undefined" name, or a ring file
// that is absent or cannot be read, gives the empty-slot text with the slot number from 1, so k =
// 1 ends in 2. A k outside 0 to 2 gives an empty string.
const char* get_my_bell_data(int k) {
  if (k < 0 || k > 2) return "";
  uint8_t list[MIREL_LIST_SIZE] = {};
  const bool read = q_io_com_is_file("/configs/sound_ring/kv-userbell.dat") && mirel_get_ring_file_list(list) == 1;
  // One byte longer than the name field and zeroed, so a name that fills the field is still
  // terminated.
  char name[MIREL_LIST_NAME + 1] = {};
  if (read) std::memcpy(name, list + k * MIREL_LIST_ENTRY, MIREL_LIST_NAME);
  if (name[0] && std::strncmp(name, "Undefined", 9) != 0) pbook_copy(user_bell_kind[k], kName, name);
  else std::snprintf(user_bell_kind[k], kName, "%s %d", str(kStrUserEmpty), k + 1);
  return user_bell_kind[k];
}

void app_sound_init() {
  for (int i = 0; i < 5; ++i) basic_bell_kind[i] = str(338 + i);
  for (int i = 0; i < 15; ++i) melody_bell_kind[i] = str(358 + i);
  for (int k = 0; k < 3; ++k) get_my_bell_data(k);
  // All three entries get their plain label first, which removes the ring name shown before; then
  // the current type's group alone gets its name in brackets. With a type out of range the entries
  // stay plain.
  for (int g = 0; g < 3; ++g) pbook_copy(sound_entry[g], kName, str(kGroupLabel[g]));
  const int t = current_ring_type();
  if (t < 0 || t >= Q_APP_RING_TYPES) {
    q_assert_text("ring type");
    return;
  }
  const int g = group_of(t);
  char line[3 * kName];
  std::snprintf(line, sizeof line, "%s [%s]", str(kGroupLabel[g]), group_names(g)[t - Q_APP_BELL_FIRST[g]]);
  pbook_copy(sound_entry[g], kName, line);
}

Fl_Window* app_sound_window(void*) {
  // Must come first: the labels handed to the menu are the sound_entry texts it fills.
  app_sound_init();
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(str(kStrRingTitle), 0, 3, 0);
  char* labels[3] = {sound_entry[0], sound_entry[1], sound_entry[2]};
  w->set_label(labels, 3);
  if (w->title()) w->title()->use_icon_time_label(4, 1);
  w->set_common_callback(app_sound_main_cb, 3, nullptr);
  w->end();
  return w;
}

void app_sound_main_cb(Fl_Widget*, void* group) {
  Fl_Window* w = wm_add_app_force(app_basic_bell_window, group);
  // The factory returns null for a group outside 0 to 2, and there is then no window to set up.
  if (!w) return;
  wm_add_app_attr(w, 0, 1, app_sound_window);
  wm_set_focus(w);
}

Fl_Window* app_basic_bell_window(void* group) {
  const int g = (int)(intptr_t)group;
  if (g < 0 || g > 2) return nullptr;
  g_group = g;
  Fl_Group::current(nullptr);
  auto* w = new ChooserWindow(sound_entry[g], &bellChoice);
  if (w->title()) w->title()->use_icon_time_label(4, 0);
  add_animation();
  bellChoice = add_choice(w->color());
  // Each item carries its absolute ring type, not its place in the list: item 2 of the melodies
  // passes 7 to app_bell_play_cb.
  for (int i = 0; i < kGroupSize[g]; ++i)
    bellChoice->add(group_names(g)[i], nullptr, nullptr, app_bell_play_cb,
                    reinterpret_cast<void*>((intptr_t)(Q_APP_BELL_FIRST[g] + i)));
  bellChoice->callback(app_bell_basic_callback, group);
  w->on_show = bell_shown;
  w->end();
  return w;
}

// Stops the ring being played before starting the next, at the ring volume read from the record
// now.
void app_bell_play_cb(Fl_Widget*, void* type) {
  pm_music_play_stop();
  pm_music_ring_play((int)(intptr_t)type, pm_cnv_vol8(ring_volume()), 0);
}

// Saves the focused item on Enter; other keys leave the stored type alone.
void app_bell_basic_callback(Fl_Widget*, void* group) {
  if (!bellChoice || Fl::event_key() != (int)Q_KEY_ENTER) return;
  const int g = (int)(intptr_t)group;
  const int item = bellChoice->get_item_focus();
  // An unfilled user slot is recognised by the text get_my_bell_data puts at the start of its
  // name. It is refused with a notice, and the chooser stays open.
  if (g == 2 && std::strncmp(user_bell_kind[item], str(kStrUserEmpty), 4) == 0) {
    q_dialog_info(str(kStrError), str(kStrUserNone), nullptr, 2, DIALOG_ICON_ALERT, 0, 0, kFont, kPriority, 0);
    return;
  }
  bell_type(Q_APP_BELL_FIRST[g] + item);
  pm_music_play_stop();
  // The notice's callback leaves the chooser when it closes.
  saved_notice();
}

Fl_Window* app_keytone_select_window(void*) {
  for (int i = 0; i < Q_APP_KEYTONE_SETS; ++i) keysound_kind[i] = str(374 + i);
  Fl_Group::current(nullptr);
  auto* w = new ChooserWindow(str(kStrKeyTitle), &keySoundlChoice);
  if (w->title()) w->title()->use_icon_time_label(4, 1);
  add_animation();
  keySoundlChoice = add_choice(w->color());
  // The item number is the set number itself, so it serves both for the preview and as the stored
  // setting.
  for (int i = 0; i < Q_APP_KEYTONE_SETS; ++i)
    keySoundlChoice->add(keysound_kind[i], nullptr, nullptr, app_keytone_play_cb, reinterpret_cast<void*>((intptr_t)i));
  keySoundlChoice->callback(app_keytone_select_callback, nullptr);
  w->on_show = keytone_shown;
  w->end();
  return w;
}

void app_keytone_play_cb(Fl_Widget*, void* set) {
  pm_music_play_stop();
  pm_music_keytone_play((int)(intptr_t)set, getKeyToneVolume(), 1);
}

void app_keytone_select_callback(Fl_Widget*, void*) {
  if (!keySoundlChoice || Fl::event_key() != (int)Q_KEY_ENTER) return;
  const int item = keySoundlChoice->get_item_focus();
  q_confs_set(Q_CONFS_KEY_SOUND, item);
  pm_music_play_stop();
  saved_notice();
  // Hands the current on/off state along with the new set, because keytone_shown has switched the
  // tones off for the time the chooser is shown.
  pm_keytone_set(item, getKeyToneVolume(), pm_is_keytone_enable());
}

const char* q_app_sound_entry(int group) { return group >= 0 && group < 3 ? sound_entry[group] : nullptr; }
// The bell chooser's choice goes first if both exist; null when neither does.
Zn_Choice* q_app_sound_choice() { return bellChoice ? bellChoice : keySoundlChoice; }
