// The ring type and the key-tone set of the Sound & Screen menu: the ring
// type (0..4 basic bells, 5..19 melodies, 20..22 user bells loaded from a PC)
// is kept in the call manager's settings record and in the boot-environment
// key BELL_INDEX; the key-tone set (0..6) in the setting KeySound. Both
// choosers preview the sound on the synthesizer while the user browses.
// Runs in the APP task.
#pragma once

class Fl_Widget;
class Fl_Window;
class Zn_Choice;

constexpr int Q_APP_RING_TYPES = 23;
constexpr int Q_APP_KEYTONE_SETS = 7;
// The first ring type of each group (basic bells, melodies, user bells).
constexpr int Q_APP_BELL_FIRST[3] = {0, 5, 20};

// Stores the ring type: ring_color under the lock, BELL_INDEX as its low
// byte in decimal, then the settings record to the PBX.
void bell_type(int type);

// The ring-type menu (three groups) and its labels.
Fl_Window* app_sound_window(void*);
void app_sound_init();
void app_sound_main_cb(Fl_Widget* widget, void* group);
// A group's chooser (argument: the group 0..2).
Fl_Window* app_basic_bell_window(void* group);
void app_bell_basic_callback(Fl_Widget* chooser, void* group);
void app_bell_play_cb(Fl_Widget* widget, void* type);
// The key-tone chooser.
Fl_Window* app_keytone_select_window(void*);
void app_keytone_select_callback(Fl_Widget* chooser, void*);
void app_keytone_play_cb(Fl_Widget* widget, void* set);

// The user bell names from /configs/sound_ring/kv-userbell.dat (k 0..2).
const char* get_my_bell_data(int k);
// The ring-type menu's label of a group as built last; the chooser open now.
const char* q_app_sound_entry(int group);
Zn_Choice* q_app_sound_choice();
