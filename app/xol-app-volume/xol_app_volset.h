// The volume pop-up and its setters: the mailbox "cm-volume" receives the
// call manager's volume-key indication and opens (or moves, or closes) the
// pop-up of that sound path; the level finally chosen is stored in the
// shared phone_setup record and sent to the DSP, the synthesizer or the
// key-tone player; the key-tone level is also kept in /configs/keytonevol.dat.
#pragma once
#include <cstdint>

#include "app/xol-app-main/xol_app.h"

class Zn_App_Dialog;
class Fl_Widget;
class Fl_Window;

// The volume types of the indication.
enum {
  Q_APP_VOL_KEYTONE = 0, Q_APP_VOL_RING = 1, Q_APP_VOL_HANDSET = 2, Q_APP_VOL_SPEAKER = 3,
  Q_APP_VOL_BGM = 4, Q_APP_VOL_OFFHOOK = 5, Q_APP_VOL_BROADCAST = 6,
};

// The pop-up's record.
struct _QVolInfo {
  int level;                  // current level
  int top;                    // 8 or 16
  void (*preview)(int level); // while the level changes, or null
  void (*store)(int level);   // with the level finally chosen
  int user;
  int kind;                   // 0 opened from the volume menu, 1 by a volume key
  int unused;
  int type;                   // Q_APP_VOL_*
};
typedef _QVolInfo QVolInfo;

// Registers "cm-volume"; 0.
int q_app_vol_set_init();
int32_t _q_app_vol_set_simple_cb(intptr_t source, intptr_t app, uint32_t code, void* payload, int32_t length);
// Handles one VOL_SET record (as it came on the pipe).
void _q_app_vol_set(_QApp* app, const uint8_t* record, int length);
int _q_app_vol_level_set(int step, int level, int top);

// The record of a volume type as its pop-up starts (its stored level, range,
// preview and setter) and, through title, its string id (0: no such type).
QVolInfo q_app_vol_info_of(int type, int* title);

// The volume menu of Sound & Screen: one row per level (four on an IAP
// system); a row opens the pop-up of kind 0, whose level is tried live and
// kept with ENTER (VOL_SET to the call manager) or put back with ESCAPE.
Fl_Window* app_volume_window(void*);
void q_app_sound_main_init();
void app_sound_main_callback(Fl_Widget* widget, void* item);
int app_volume_window_cb(Fl_Widget*, void*);

// Opens the pop-up, or moves the open one of the same type to the new level.
Zn_App_Dialog* q_app_volume_popup(int title, const QVolInfo* info);
// Closes the pop-up of that type (storing its level).
void q_app_volume_dialog_destroy(int type);
// The open pop-up's type and level (-1 for none), for the tests.
int q_app_volume_popup_type();
int q_app_volume_popup_level();

void volume_keysound_play(int level);
void volume_ring_play(int level);
void volume_bgm_play(int level);
void volume_ring_set(int level);
void volume_handset_set(int level);
void volume_speaker_set(int level);
void volume_keysound_set(int level);
void volume_bgm_set(int level);
void volume_offhook_set(int level);
void volume_broadcast_set(int level);
// Writes /configs/keytonevol.dat: the value as decimal text, NUL-padded to 32 bytes.
int save_keyvolume_data(int value);
