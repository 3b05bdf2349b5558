// The idle backgrounds of the Sound & Screen menu: five built-in faces and
// three faces on the user's pictures (/configs/images/user/user_defined1.jpg
// to 3, loaded by the PC link's companion), browsed with their thumbnails and
// names, chosen as the setting BackGround (0..7); a user picture can be
// deleted or open the preview of its font colours. The user pictures' and
// ring tones' display names live in two list files of three 54-byte
// entries, which this side creates with default names when they are missing.
// Runs in the APP task; the PC link's deletion is handed over to it.
#pragma once

class Fl_Box;
class Fl_Window;

constexpr int Q_APP_BG_SLOTS = 8;
constexpr int Q_APP_BG_FIRST_USER = 5;   // BackGround of user picture 0

// Creates /configs/sound_ring/kv-userbell.dat and
// /configs/images/user/kv-userimage.dat when missing (names "User bell 1"
// or "Empty 1" by whether ring tone 101.. exists, and "Picture 1".. 3).
void q_app_sound_image_file_init();
// (Re)builds the background list: the built-in thumbnails once, the user
// pictures and their names from the files again.
void q_app_myphone_bg_init();
// The background window's factory.
Fl_Window* q_app_myphone_bg(void*);
// The window opens next at user picture k (the font-colour preview's return).
void set_bg_restrore_index(int k);
// Deletes the user picture of the slot shown (the background window).
void q_app_myphone_bg_del();
// For k 0..2: deletes user picture k; when it is the idle background
// (BackGround = k + 5), BackGround goes back to 0 at once and the idle
// window redraws ('chid' on "idle-win"). 0 for another k, 1 when the picture
// did not exist (the list file is the caller's). APP task.
int q_app_myphone_bg_del2(int k);
// Opens the font-colour preview of the user picture that is the idle
// background (BackGround 5..7); nothing for another background.
void _q_app_user_bg_color_cb();
// The picture box's drawing.
void Bg_OwnerDrawer(Fl_Box* box);
// Hands the PC link's deletion to the call manager: the file goes at once in
// the call manager's task, the rest of q_app_myphone_bg_del2 follows in the
// APP task.
void q_app_myphone_pclink_register();

// What the window shows now (tests): the slot, its name, whether its
// picture is there.
int q_app_myphone_bg_index();
const char* q_app_myphone_bg_name(int slot);
int q_app_myphone_bg_has_picture(int slot);
