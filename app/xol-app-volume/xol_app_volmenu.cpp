// The volume menu of Sound & Screen (see xol_app_volset.h).
#include <FL/Fl.H>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app/xol-app-volume/xol_app_volset.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"

namespace {

// Builds the volume menu from kRowTypes: one index selects a row's label, its callback argument
// and its volume type, so the arrays must keep the same order. The number of rows is set at each
// opening from the protocol type, and the callback checks against that same number. A press
// fetches a fresh record, opens the pop-up with it and then sends the volume-open request.
constexpr int kItems = 7;
// rows: ring, handset, speaker, key tone, off-hook ring, music, broadcast
constexpr int kRowTypes[kItems] = {Q_APP_VOL_RING,    Q_APP_VOL_HANDSET, Q_APP_VOL_SPEAKER,  Q_APP_VOL_KEYTONE,
                                   Q_APP_VOL_OFFHOOK, Q_APP_VOL_BGM,     Q_APP_VOL_BROADCAST};
constexpr int kStrTitle = 322;

char* sound_menu[kItems];
int Q_APP_SOUND_MENU_MAX_ENTRY = kItems;
QVolInfo vol_info{};

}  // namespace

void q_app_sound_main_init() {
  // All seven labels are filled even when fewer rows are shown; only the title's text number is
  // used here.
  for (int i = 0; i < kItems; ++i) {
    int title = 0;
    q_app_vol_info_of(kRowTypes[i], &title);
    sound_menu[i] = const_cast<char*>(_q_strs_get(title));
  }
}

Fl_Window* app_volume_window(void*) {
  // Protocol type 0 shows the first four rows only, ring to key tone, so the order of kRowTypes
  // decides what it offers.
  Q_APP_SOUND_MENU_MAX_ENTRY = get_protocol_type() == 0 ? 4 : kItems;
  q_app_sound_main_init();
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(const_cast<char*>(_q_strs_get(kStrTitle)), 1,
                                                 Q_APP_SOUND_MENU_MAX_ENTRY, 0);
  w->set_label(sound_menu, Q_APP_SOUND_MENU_MAX_ENTRY);
  if (w->title()) w->title()->use_icon_time_label(4, 1);
  w->set_common_callback(app_sound_main_callback, Q_APP_SOUND_MENU_MAX_ENTRY, nullptr);
  if (w->scroll()) w->scroll()->add_window_callback(app_volume_window_cb, nullptr);
  w->end();
  return w;
}

void app_sound_main_callback(Fl_Widget*, void* item) {
  const int i = (int)(intptr_t)item;
  if (i < 0 || i >= Q_APP_SOUND_MENU_MAX_ENTRY) return;
  int title = 0;
  vol_info = q_app_vol_info_of(kRowTypes[i], &title);
  // Kind 0 makes the pop-up stay until a key ends it and lets Escape restore the old level.
  vol_info.kind = 0;
  vol_info.unused = 8;
  q_app_volume_popup(title, &vol_info);
  q_app_cm_req_vol_open(q_app_get_handle(), 1);
}

int app_volume_window_cb(Fl_Widget*, void*) { return 0; }
