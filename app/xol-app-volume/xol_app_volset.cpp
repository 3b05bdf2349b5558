// The volume pop-up and its setters (see xol_app_volset.h).
#include "app/xol-app-volume/xol_app_volset.h"

#include <cstdio>
#include <cstring>

#include <FL/Fl.H>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/varesco/src/zn_volume_slider.h"
#include "ma_sound.h"
#include "pform/application/main/appmain.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "target/boot.h"
#include "vx_io.h"

namespace {
// Runs one volume pop-up at a time for two sources: a "cm-volume" record (kind 1, closing by
// itself) and the volume menu (kind 0, ended by a key). Either source gets a QVolInfo from
// q_app_vol_info_of and passes it to q_app_volume_popup, which copies it into g_open. The slider
// and key handlers then work through the store and preview functions of that copy. A store
// function writes the level into phone_setup and, where its path has one, sets the sound device.
// The dialog's destructor callback sends a kind 1 level and empties the shared state.
QVolInfo volset_info{};
Zn_App_Dialog* g_popup = nullptr;
Volume_Slider* g_slider = nullptr;
QVolInfo g_open{};   // the open pop-up's record
// The level last applied. The slider handler compares against it, and the destructor callback
// reports it.
int _vol_level = 0;
constexpr double kPopupSeconds = 1.0;   // a volume-key pop-up closes 1 s after the last key
constexpr int kEnter = 0xF806, kMenu = 0xF807, kEscape = 0xF809, kCallEnd = 0xF80A, kHold = 0xF817,
              kOnHook = 0xF820, kOffHook = 0xF821;

// The result may be null; q_app_vol_info_of then falls back to level 1, and store_level writes
// nothing.
QCmPhoneSetup* setup() { return q_app_get_handle()->phone_setup; }

// A level of the settings record, written under the call manager's lock.
void store_level(uint32_t QCmPhoneSetup::*field, int level) {
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup) return;
  // Before the lock exists the level is written without it.
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  app->phone_setup->*field = (uint32_t)level;
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
}

// The ring previewed from the menu.
bool menu_ring() { return g_open.kind == 0 && g_open.type == Q_APP_VOL_RING; }
void ring_preview(int level) {
  // The ring at the previous level is stopped before the new one starts.
  pm_music_play_stop();
  if (g_open.preview) g_open.preview(level);
}

// Levels here start at 1 and those of the DSP at 0: level 1 is sent as 0, level 16 as 15. A level
// of 0 would wrap to a huge unsigned value, so callers must pass 1 or more.
void dsp_volume(int path, int level) { cm_send_to_dsp_message(4, (uint32_t)path, (uint32_t)(level - 1)); }

// However the pop-up goes: the call manager hears the final level.
void q_app_volume_popup_destructor_cb(Fl_Widget*) {
  // Only a volume-key pop-up reports here; the menu's reports at ENTER, so a cancelled one sends
  // nothing. This and the ring test must come before g_open is emptied.
  if (g_open.kind == 1) q_app_cm_req_vol_set(q_app_get_handle(), g_open.user, _vol_level, 1);
  if (menu_ring()) pm_music_play_stop();
  // Counterpart of the pm_keytone_disable made when the pop-up was built.
  pm_keytone_enable();
  g_popup = nullptr;
  g_slider = nullptr;
  g_open = QVolInfo{};
}

// The slider's keys: the new level is applied at once, the key tone previewed.
void _q_app_vol_slider_handler(Fl_Widget* w, void*) {
  auto* s = static_cast<Volume_Slider*>(w);
  // A callback without a change of level applies nothing and does not restart the closing timer.
  if (s->get_value() == _vol_level) return;
  if (g_popup) g_popup->restart_auto_destroy();
  _vol_level = s->get_value();
  if (g_open.store) g_open.store(_vol_level);
  if (g_open.type == Q_APP_VOL_KEYTONE && g_open.preview) g_open.preview(_vol_level);
  if (menu_ring()) ring_preview(_vol_level);
}

void close_popup(void* dialog) {
  // The pointer is compared before use: if the pop-up has gone or been replaced by the time the
  // timeout runs, nothing is destroyed.
  if (dialog && dialog == g_popup) g_popup->destroy();
}

// The menu's pop-up: ENTER keeps the level tried, ESCAPE and the hook keys
// put back the level of the opening.
int menu_dialog_key(int key) {
  _QApp* app = q_app_get_handle();
  // Moving the slider changes _vol_level and not g_open.level, so the opening level is still at
  // hand for a cancel.
  const int opening = g_open.level;
  switch (key) {
    case kEnter:
      // Closing waits for the next turn of the event loop, because the destructor callback empties
      // g_open, which the lines below still need.
      Fl::add_timeout(0.0, close_popup, g_popup);
      if (g_open.store) {
        g_open.store(_vol_level);
        q_app_cm_req_vol_set(app, g_open.user, _vol_level, 1);
      }
      q_dialog_info(const_cast<char*>(_q_strs_get(8)), const_cast<char*>(_q_strs_get(23)), nullptr, 2,
                    DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
      return 1;
    case kMenu: return 1;
    case kEscape:
    case kHold:
    case kOnHook:
    case kOffHook:
      // With an opening at 5 and a trial at 8, the store function is called with 5 again, which
      // undoes both the record and the device.
      if (g_open.store) g_open.store(opening);
      _vol_level = opening;
      Fl::add_timeout(0.0, close_popup, g_popup);
      return 1;
    // The level is put back, but 0 lets the key go on to whoever handles the end of the call.
    case kCallEnd:
      if (g_open.store) g_open.store(opening);
      return 0;
    default: return 0;
  }
}

int _q_app_vol_dialog_handler(Fl_Widget*, void*) {
  // The callback can be entered for other events too. FLTK offers a key again as FL_SHORTCUT when
  // nobody took it as FL_KEYBOARD.
  if (Fl::event() != FL_KEYBOARD && Fl::event() != FL_SHORTCUT) return 0;
  int key = Fl::event_key();
  if (g_open.kind == 0) return menu_dialog_key(key);
  // Nothing is restored for a volume-key pop-up: its level was applied at once and is reported as
  // it closes.
  if (key == kEnter || key == kEscape || key == kCallEnd) {
    if (g_popup) g_popup->destroy();
    return 1;
  }
  return key == kMenu ? 1 : 0;
}

const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_popup = nullptr;
                             g_slider = nullptr;
                             g_open = QVolInfo{};
                           }),
                           true);
}  // namespace

int q_app_vol_set_init() {
  if (q_simplemsg_get_id("cm-volume") != Q_SIMPLEMSG_NO_ID) return 0;
  if (q_simplemsg_register("cm-volume", _q_app_vol_set_simple_cb, reinterpret_cast<intptr_t>(q_app_get_handle())) ==
      Q_SIMPLEMSG_NO_ID)
    q_assert_failed("id != Q_ERROR", __FILE__, __LINE__);
  return 0;
}

int32_t _q_app_vol_set_simple_cb(intptr_t, intptr_t app, uint32_t, void* payload, int32_t length) {
  _q_app_vol_set(reinterpret_cast<_QApp*>(app), static_cast<const uint8_t*>(payload), length);
  return 0;
}

// Step 124 is one down and 125 one up, held within 1 and top: level 1 with 124 stays 1, level 8
// with 125 and a top of 8 stays 8. Another step leaves the level alone.
int _q_app_vol_level_set(int step, int level, int top) {
  if (step == 124) return level - 1 < 1 ? 1 : level - 1;
  if (step == 125) return level + 1 > top ? top : level + 1;
  return level;
}

// Gives the level, range and functions of one path, and the text number of its title. An unknown
// type leaves the title at 0, which _q_app_vol_set uses to reject it.
QVolInfo q_app_vol_info_of(int type, int* title) {
  QCmPhoneSetup* s = setup();
  QVolInfo info{};
  int t = 0;
  // the levels are the call manager's too: read under its lock
  _QApp* app = q_app_get_handle();
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  switch (type) {
    case Q_APP_VOL_KEYTONE:
      info.top = 8; info.preview = volume_keysound_play; info.store = volume_keysound_set; t = 321; break;
    case Q_APP_VOL_RING:
      info.level = s ? (int)s->ring_vol : 1; info.top = 8; info.preview = volume_ring_play;
      info.store = volume_ring_set; t = 314; break;
    case Q_APP_VOL_HANDSET:
      info.level = s ? (int)s->handset_vol : 1; info.top = 8; info.store = volume_handset_set; t = 316; break;
    case Q_APP_VOL_SPEAKER:
      info.level = s ? (int)s->speaker_vol : 1; info.top = 16; info.store = volume_speaker_set; t = 317; break;
    case Q_APP_VOL_BGM:
      info.level = s ? (int)s->bgm_vol : 1; info.top = 16; info.preview = volume_bgm_play;
      info.store = volume_bgm_set; t = 318; break;
    case Q_APP_VOL_OFFHOOK:
      info.level = s ? (int)s->offring_vol : 1; info.top = 8; info.store = volume_offhook_set; t = 315; break;
    case Q_APP_VOL_BROADCAST:
      info.level = s ? (int)s->page_vol : 1; info.top = 16; info.store = volume_broadcast_set; t = 319; break;
    default: break;
  }
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  // The key tone's level comes from this getter and not from the settings record, and it is
  // fetched after the lock is released.
  if (type == Q_APP_VOL_KEYTONE) info.level = getKeyToneVolumelevel();
  info.user = info.type = type;
  if (title) *title = t;
  return info;
}

void _q_app_vol_set(_QApp* app, const uint8_t* record, int length) {
  QCmIndVolume v;
  if (!app || !record || !q_cm_decode_ind_volume(record, (size_t)length, &v)) {
    q_assert_failed("msg", __FILE__, __LINE__);
    return;
  }
  // The record's level field carries a step and not a level: 0 closes the pop-up, the rest goes to
  // _q_app_vol_level_set.
  int type = (int)v.type, step = (int)v.level;
  if (step == 0) {
    q_app_volume_dialog_destroy(type);
    return;
  }
  int title = 0;
  QVolInfo info = q_app_vol_info_of(type, &title);
  if (!title) {
    q_assert_failed("0", __FILE__, __LINE__);
    return;
  }
  const int current = info.level;
  // A speaker level of 15 with step 125 becomes 16, and the next such step leaves it at the top of
  // 16.
  info.level = _q_app_vol_level_set(step, current, info.top);
  info.kind = 1;
  info.user = type;
  info.type = type;
  volset_info = info;
  q_app_volume_popup(title, &volset_info);
}

Zn_App_Dialog* q_app_volume_popup(int title, const QVolInfo* info) {
  if (!info) return nullptr;
  // A pop-up of another type is not reused, since the slider's range and mute are set only when it
  // is built.
  if (g_popup && g_open.type != info->type) q_app_volume_dialog_destroy(g_open.type);
  if (g_popup && g_slider) {
    // the same path again: the slider moves to the new level
    g_open.store = info->store;
    g_open.user = info->user;
    g_open.level = info->level;
    g_open.kind = info->kind;
    _vol_level = info->level;
    g_slider->set_value(info->level);
    g_slider->redraw();
    // Each further volume key gives the pop-up its full second again.
    g_popup->restart_auto_destroy();
    if (g_open.store) g_open.store(_vol_level);
    return g_popup;
  }
  // The handlers use this copy, so the caller may rewrite its own record while the pop-up is up.
  g_open = *info;
  _vol_level = info->level;
  pm_keytone_disable();
  static char text[64];
  std::snprintf(text, sizeof text, "%s", _q_strs_get(title));
  g_popup = new Zn_App_Dialog(text, 14, 48, 292, 159);
  g_slider = new Volume_Slider();
  g_slider->max_level(info->top);
  // Only the key tone can be muted on the slider.
  g_slider->mute_enabled(info->user == Q_APP_VOL_KEYTONE);
  g_slider->set_value(info->level);
  g_slider->set_callback_enable(1);
  g_slider->callback(_q_app_vol_slider_handler, nullptr);
  g_popup->add_window_callback(_q_app_vol_dialog_handler, nullptr);
  g_popup->dialog_destructor_callback(q_app_volume_popup_destructor_cb);
  // The menu's pop-up gets no timer and waits for a key.
  if (info->kind == 1) {
    g_popup->auto_destroy(1);
    g_popup->auto_destroy_interval(kPopupSeconds);
  }
  g_popup->end();
  g_popup->show();
  // a volume key's level is applied as the pop-up comes up; the ring tried
  // from the menu sounds at once
  if (info->kind == 1 && g_open.store) g_open.store(_vol_level);
  if (menu_ring()) ring_preview(_vol_level);
  return g_popup;
}

void q_app_volume_dialog_destroy(int type) {
  // Type 255 closes whichever pop-up is open; another type closes only its own, so a late close
  // for one path leaves a different one up.
  if (g_popup && (type == 255 || g_open.type == type)) g_popup->destroy();
}

int q_app_volume_popup_type() { return g_popup ? g_open.type : -1; }
int q_app_volume_popup_level() { return g_popup && g_slider ? g_slider->get_value() : -1; }

// ---------------------------------------------------------------- previews and setters

void volume_keysound_play(int level) { maKeySoundPlay(pm_cnv_vol8(level)); }
void volume_ring_play(int level) {
  QCmPhoneSetup* s = setup();
  pm_music_ring_play(s ? (int)s->ring_color : 0, pm_cnv_vol8(level), 0);
}
// Fills the preview slot of the music path and makes no sound.
void volume_bgm_play(int) {}

void volume_ring_set(int level) {
  store_level(&QCmPhoneSetup::ring_vol, level);
  MaDevDrv_DeviceControl(4, pm_cnv_vol8(level) - 3, 0, 0);
  pm_music_volume(pm_cnv_vol8(level));
}

void volume_handset_set(int level) {
  store_level(&QCmPhoneSetup::handset_vol, level);
  dbg_cmPrint(__FILE__, __LINE__, 2, "volume_handset_set = %d", level);
  dsp_volume(1, level);
}

void volume_speaker_set(int level) {
  store_level(&QCmPhoneSetup::speaker_vol, level);
  dbg_cmPrint(__FILE__, __LINE__, 2, "volume_speaker_set = %d", level);
  dsp_volume(2, level);
}

void volume_keysound_set(int level) {
  store_level(&QCmPhoneSetup::keysound_vol, level);
  // The file and the running key tone both get the converted value, not the slider's level.
  save_keyvolume_data(pm_cnv_vol8(level));
  pm_keytone_volume(pm_cnv_vol8(level));
}

void volume_bgm_set(int level) {
  vx::printf("volume_bgm_set [%d]\n", level);
  _QApp* app = q_app_get_handle();
  store_level(&QCmPhoneSetup::bgm_vol, level);
  uint32_t path = 0;
  // The first four bytes are a big-endian number: 0, 0, 0, 2 gives 2. Without the record the path
  // stays 0.
  if (const uint8_t* p = app->phone_start)
    path = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
  // Value 1 sets the DSP path that the speaker uses, 2 and 3 the handset's. For other values the
  // level is only stored.
  if (path == 1) dsp_volume(2, level);
  else if (path == 2 || path == 3) dsp_volume(1, level);
}

void volume_offhook_set(int level) {
  vx::printf("volume_offhook_set [%d]\n", level);
  // No device is set here; the level is only kept in the record.
  store_level(&QCmPhoneSetup::offring_vol, level);
}

void volume_broadcast_set(int level) {
  vx::printf("volume_broadcast_set [%d]\n", level);
  store_level(&QCmPhoneSetup::page_vol, level);
  // The broadcast shares DSP path 2 with the speaker volume.
  dsp_volume(2, level);
}

int save_keyvolume_data(int value) {
  static const char kPath[] = "/configs/keytonevol.dat";
  static const char kNew[] = "/configs/keytonevol.new";
  // The zeroed buffer is written whole, so the file has 32 bytes whatever the value: 12 becomes
  // two digits and 30 NULs.
  char buf[32] = {};
  std::snprintf(buf, sizeof buf, "%d", value);
  // a new file renamed over the old one: a cut leaves the old or the new value
  int fd = q_io_fs_open(kNew, Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC | Q_IO_O_SYNC, 0644);
  if (fd < 0) {
    vx::printf("[KEY TONE VOL] cannot write %s\n", kNew);
    return -1;
  }
  int n = q_io_fs_write(fd, buf, (int)sizeof buf);
  q_io_fs_close(fd);
  // the volume's rename replaces no file: the old one goes first
  if (n == (int)sizeof buf && q_io_fs_rename(kNew, kPath) != 0) q_io_fs_unlink(kPath);
  // After a successful first rename the new file no longer exists under its own name and the
  // second rename is skipped; it is tried only when the first one failed. A short write is caught
  // by the length test before either rename, so the old file stays.
  if (n != (int)sizeof buf || (q_io_com_is_file(kNew) && q_io_fs_rename(kNew, kPath) != 0)) {
    q_io_fs_unlink(kNew);
    vx::printf("[KEY TONE VOL] cannot write %s\n", kPath);
    return -1;
  }
  return 0;
}
