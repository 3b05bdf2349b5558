// The idle backgrounds and the user list files (see xol_app_myphone_bg.h).
#include "app/xol-app-myphone/xol_app_myphone_bg.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/xol-app-idle/xol_app_cal_window.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "app/xol-app-myphone/xol_app_myphone_display.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_file.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "target/boot.h"
#include "vx_io.h"

namespace {

// Eight slots, five built-in pictures followed by three user pictures, are walked by one index
// that the key handler, the draw callback and the deletion share. The window factory runs
// q_app_myphone_bg_init first, since that fills the pixmaps, names and file flags the window
// reads. Choosing a slot stores it as the background setting and then messages the idle window;
// deleting the stored slot sets it back to 0. A deletion from the PC link unlinks the file in the
// caller's task and leaves a bit, so that pixmaps are touched later in the APP task.
constexpr int kUserImages = 3;
constexpr uint32_t kRedraw = Q_SIMPLEMSG_CMD('c', 'h', 'i', 'd');
constexpr int kStrError = 7, kStrInfo = 8, kStrDelete = 2, kStrSaved = 23, kStrDeleted = 27, kStrDeleteAsk = 33,
              kStrTitle = 325, kStrFont = 334, kStrUserBell = 355, kStrUserEmpty = 354, kStrPicture = 612,
              kStrNoPicture = 613;
constexpr int kDefaultNames[kUserImages] = {440, 443, 444};
constexpr Fl_Font kFont = 10;
constexpr int kPriority = 4;
constexpr char kBellList[] = "/configs/sound_ring/kv-userbell.dat";
constexpr char kImageList[] = "/configs/images/user/kv-userimage.dat";
// The position here is the slot number and so the value kept in the background setting; a new
// order would change what a saved setting shows.
const char* const kBuiltIn[Q_APP_BG_FIRST_USER] = {"07_myphone_idle01.jpg", "07_myphone_idle02a.jpg",
                                                   "07_myphone_idle02b.jpg", "07_myphone_idle03.jpg",
                                                   "07_myphone_idle04a.jpg"};

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

// Owned pixmaps. Slots 0 to 4 are made once and kept, slots 5 to 7 are freed and rebuilt by each
// init; null means there is nothing to draw.
Zn_Pixmap* g_bg_images[Q_APP_BG_SLOTS] = {};
// Borrowed texts: slots 0 to 4 point into the string database, slots 5 to 7 at the buffers in
// g_user_names.
const char* _sub_title[Q_APP_BG_SLOTS] = {};
// Allocated once and then overwritten in place, so a label that points here stays valid when the
// list is rebuilt.
char* g_user_names[kUserImages] = {};
int _is_file[kUserImages] = {};
// The picture list file as last read by q_app_myphone_bg_init; a deletion edits this copy and
// writes it back whole.
uint8_t p_image_file_list[MIREL_LIST_SIZE];
int _bg_index = 0;
// Slot to open at next time, 0 for none. Zero is free as a marker because user slots start at 5.
int restore_param = 0;
QAppPictureBrowser g_boxes{};
Fl_Window* g_window = nullptr;

void user_path(int k, char* out, size_t n) {
  std::snprintf(out, n, "/configs/images/user/user_defined%d.jpg", k + 1);
}

bool opens(const char* path) {
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
  if (fd < 0) return false;
  q_io_fs_close(fd);
  return true;
}

// One list entry: its name (cut on a character boundary) and its index.
void put_entry(uint8_t* list, int i, const char* name, uint32_t index) {
  char buf[MIREL_LIST_NAME];
  pbook_copy(buf, sizeof buf, name);
  // The whole name field is cleared first, so a shorter name leaves no bytes of a longer one
  // behind. The index follows the name field; entry 1 starts at byte 54.
  std::memset(list + i * MIREL_LIST_ENTRY, 0, MIREL_LIST_NAME);
  std::memcpy(list + i * MIREL_LIST_ENTRY, buf, std::strlen(buf));
  q_put_be32(list + i * MIREL_LIST_ENTRY + MIREL_LIST_NAME, index);
}

// The idle window takes the new face.
void background_gone(int slot) {
  // A slot that is not the stored background needs no change: deleting slot 6 while the setting is
  // 5 stops here. Otherwise the setting is written before the message, so the idle window finds 0
  // when it redraws.
  if (q_confs_get(Q_CONFS_BACKGROUND) != slot) return;
  q_confs_set(Q_CONFS_BACKGROUND, 0);
  xol_app_confs_flush(1);
  q_simplemsg_send_with_name(0, "idle-win", kRedraw, nullptr, 0);
}

void free_user_image(int slot) {
  delete g_bg_images[slot];
  g_bg_images[slot] = nullptr;
}

// ---------------------------------------------------------------- the PC link's deletion
// The pictures the PC link deleted in the call manager's task, whose
// graphical side the APP task has still to do (bit k: picture k).
std::atomic<unsigned> g_pclink_deleted{0};

void pclink_deleted_in_app() {
  // Takes all pending bits in one step, so a deletion arriving during the loop sets a bit for the
  // next call and is not lost. A value of 5 stands for pictures 0 and 2; a second queued call may
  // find 0 and do nothing.
  const unsigned bits = g_pclink_deleted.exchange(0);
  for (int k = 0; k < kUserImages; ++k) {
    if (!(bits & (1u << k))) continue;
    _is_file[k] = 0;
    free_user_image(Q_APP_BG_FIRST_USER + k);
    background_gone(Q_APP_BG_FIRST_USER + k);
  }
}

void pclink_delete(int k) {
  if (k < 0 || k >= kUserImages) return;
  // the file goes here, before the call manager rewrites its list or takes
  // a new picture into the slot
  char path[64];
  user_path(k, path, sizeof path);
  if (q_io_com_is_file(path)) q_io_fs_unlink(path);
  // The bit must be set before the call is queued, or the APP task could run first and find
  // nothing. If queuing fails the bit stays and the next successful call handles it.
  g_pclink_deleted.fetch_or(1u << k);
  if (q_app_call_in_app_task(pclink_deleted_in_app) != 0) vx::printf("[%s] the APP task is not there\n", __func__);
}

// ---------------------------------------------------------------- the window
void redraw() {
  // The boxes are empty when no window is open, as the window's destructor clears them.
  if (!g_boxes.name) return;
  g_boxes.name->label(_sub_title[_bg_index]);
  g_boxes.name->redraw();
  g_boxes.picture->redraw();
  if (auto* w = dynamic_cast<Zn_App_Window*>(g_window)) {
    // The same condition guards the MENU key, so the indicator shows just when that key opens
    // something.
    const bool user = _bg_index >= Q_APP_BG_FIRST_USER && _is_file[_bg_index - Q_APP_BG_FIRST_USER];
    w->menu_ind_enable(user ? 1 : 0, 7);
    w->redraw();
  }
}

// The slot at the moment ENTER was pressed, kept for chosen_cb, which stores it when the notice
// calls back.
int g_chosen = 0;
void chosen_cb(Fl_Widget*, void*) {
  q_confs_set(Q_CONFS_BACKGROUND, g_chosen);
  xol_app_confs_flush(1);
  q_simplemsg_send_with_name(0, "idle-win", kRedraw, nullptr, 0);
  wm_restore_window();
}

// The window has no focusable child: after a pop-up it takes the keys again.
void refocus(Fl_Widget* = nullptr, void* = nullptr) {
  // While another dialog is open the focus stays with it.
  if (g_window && Zn_Wmanager::get_dialog_num() == 0) Fl::focus(g_window);
}

void delete_cb(Fl_Widget*, void* choice) {
  // Choice 0 is the confirmation; another value leaves the picture alone.
  if ((intptr_t)choice != 0) {
    refocus();
    return;
  }
  q_app_myphone_bg_del();
  // Rebuilds names and flags from the files. The deletion emptied the name in the list, so the
  // slot gets its default name again.
  q_app_myphone_bg_init();
  redraw();
  q_dialog_info(str(kStrInfo), str(kStrDeleted), refocus, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

void open_font_preview(int k) {
  Fl_Window* w = wm_add_app_force(app_user_define_window, reinterpret_cast<void*>((intptr_t)k));
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
}

void menu_cb(Fl_Widget*, void* item) {
  // The numbers follow the order of items[] in the MENU case: 0 opens the font preview, 1 asks
  // about deletion.
  const int i = (int)(intptr_t)item;
  if (i == 0) {
    open_font_preview(_bg_index - Q_APP_BG_FIRST_USER);
  } else if (i == 1) {
    q_dialog_yes_no(str(kStrDelete), str(kStrDeleteAsk), nullptr, nullptr, 1, delete_cb, 0, kPriority, 0);
  } else {
    refocus();
  }
}

// Returns 1 for a key it has used up and 0 to let others handle it.
int _q_app_myhpone_bg_key_in_cb(Fl_Widget*, void*) {
  const int key = Fl::event_key();
  const bool user = _bg_index >= Q_APP_BG_FIRST_USER;
  switch (key) {
    case Q_KEY_LEFT:
    case Q_KEY_UP:
      // Browsing wraps around: from slot 0 back to 7, and below from 7 on to 0.
      _bg_index = _bg_index == 0 ? Q_APP_BG_SLOTS - 1 : _bg_index - 1;
      redraw();
      return 1;
    case Q_KEY_RIGHT:
    case Q_KEY_DOWN:
      _bg_index = _bg_index == Q_APP_BG_SLOTS - 1 ? 0 : _bg_index + 1;
      redraw();
      return 1;
    case Q_KEY_ENTER:
      // An empty user slot can be browsed but not chosen, so the setting is not pointed at a
      // missing picture.
      if (user && !_is_file[_bg_index - Q_APP_BG_FIRST_USER]) {
        q_dialog_info(str(kStrError), str(kStrNoPicture), refocus, 2, DIALOG_ICON_ALERT, 0, 0, kFont, kPriority, 0);
        return 1;
      }
      g_chosen = _bg_index;
      q_dialog_info(str(kStrInfo), str(kStrSaved), chosen_cb, 1, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
      return 1;
    case Q_KEY_MENU: {
      if (!user || !_is_file[_bg_index - Q_APP_BG_FIRST_USER]) return 1;
      // Static, so the array outlives this handler while the menu is open.
      static char* items[2];
      items[0] = str(kStrFont);
      items[1] = str(kStrDelete);
      q_dialog_menu(2, items, menu_cb, kPriority, 0);
      return 1;
    }
    default: return 0;
  }
}

class BgWindow : public Zn_App_Window {
 public:
  BgWindow() : Zn_App_Window(str(kStrTitle), 0) {}
  ~BgWindow() override {
    // A newer window may already have taken over the globals; then the old one must leave them as
    // they are.
    if (g_window == this) {
      g_window = nullptr;
      g_boxes = QAppPictureBrowser{};
    }
  }
  void show() override {
    Zn_App_Window::show();
    Fl::focus(this);   // no focusable child: the window takes the keys itself
  }
};

// The comma expression registers the hook during static initialisation; the bool itself carries no
// information.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             // the pictures belonged to the run that is gone
                             for (Zn_Pixmap*& p : g_bg_images) {
                               delete p;
                               p = nullptr;
                             }
                             g_window = nullptr;
                             g_boxes = QAppPictureBrowser{};
                             restore_param = 0;
                             g_pclink_deleted = 0;
                           }),
                           true);

}  // namespace

void q_app_sound_image_file_init() {
  uint8_t list[MIREL_LIST_SIZE];
  char name[MIREL_LIST_NAME + 16];
  // An existing list is left untouched, which keeps the names already stored in it.
  if (!opens(kBellList)) {
    std::memset(list, 0, sizeof list);
    for (int i = 0; i < kUserImages; ++i) {
      char ring[48];
      std::snprintf(ring, sizeof ring, "/configs/sound_ring/%d.mmf", (int)MIREL_RING_FIRST + i);
      std::snprintf(name, sizeof name, "%s %d", str(opens(ring) ? kStrUserBell : kStrUserEmpty), i + 1);
      put_entry(list, i, name, MIREL_RING_FIRST + (uint32_t)i);
    }
    if (mirel_set_ring_file_list(list) != 1) {
      vx::printf("[Init] Error:Cannot create %s file.\n", kBellList);
      return;
    }
  }
  if (opens(kImageList)) return;
  std::memset(list, 0, sizeof list);
  for (int i = 0; i < kUserImages; ++i) {
    std::snprintf(name, sizeof name, "%s%d", str(kStrPicture), i + 1);
    // Picture entries carry the index 0 to 2, while the ring entries above count from
    // MIREL_RING_FIRST.
    put_entry(list, i, name, (uint32_t)i);
  }
  if (mirel_set_image_file_list(list) != 1) vx::printf("[Init] Error:Cannot create %s file.\n", kImageList);
}

void q_app_myphone_bg_init() {
  // Static, so the path texts outlive this call as the pixmaps do.
  static std::string paths[Q_APP_BG_FIRST_USER];
  for (int i = 0; i < Q_APP_BG_FIRST_USER; ++i) {
    if (g_bg_images[i]) continue;
    paths[i] = std::string("/configs/images/korvane/app/myphone/") + kBuiltIn[i];
    g_bg_images[i] = new Zn_Pixmap(const_cast<char*>(paths[i].c_str()));
  }
  // User pixmaps are dropped even when loaded, because the file under the same name may have been
  // replaced or removed.
  for (int s = Q_APP_BG_FIRST_USER; s < Q_APP_BG_SLOTS; ++s) free_user_image(s);
  std::memset(p_image_file_list, 0, sizeof p_image_file_list);
  for (char*& n : g_user_names)
    if (!n) n = new char[MIREL_LIST_NAME]();
  bool read = false;
  int fd = q_io_fs_open(kImageList, Q_IO_O_RDONLY, 0);
  if (fd >= 0) {
    // A failed or empty read counts as no list. After a short read the rest stays zero, and those
    // entries fall back to default names.
    read = q_io_fs_read(fd, p_image_file_list, MIREL_LIST_SIZE) > 0;
    q_io_fs_close(fd);
  }
  for (int k = 0; k < kUserImages; ++k) {
    // The extra zero byte ends the text even when the stored name fills its whole field.
    char name[MIREL_LIST_NAME + 1] = {};
    if (read) std::memcpy(name, p_image_file_list + k * MIREL_LIST_ENTRY, MIREL_LIST_NAME);
    pbook_copy(g_user_names[k], MIREL_LIST_NAME, name[0] ? name : str(kDefaultNames[k]));
    _sub_title[Q_APP_BG_FIRST_USER + k] = g_user_names[k];
    char path[64];
    user_path(k, path, sizeof path);
    _is_file[k] = q_io_com_is_file(path) ? 1 : 0;
    if (_is_file[k]) g_bg_images[Q_APP_BG_FIRST_USER + k] = new Zn_Pixmap(path, GR_IMAGE_STRICT);
  }
}

Fl_Window* q_app_myphone_bg(void*) {
  for (int i = 0; i < Q_APP_BG_FIRST_USER; ++i) _sub_title[i] = str(607 + i);
  q_app_myphone_bg_init();
  // A slot left by set_bg_restrore_index wins over the setting and is used once; the next opening
  // starts at the stored background again.
  if (restore_param >= 1) {
    _bg_index = restore_param;
    restore_param = 0;
  } else {
    _bg_index = (int)q_confs_get(Q_CONFS_BACKGROUND);
  }
  // Guards the array accesses against a setting outside 0 to 7.
  if (_bg_index < 0 || _bg_index >= Q_APP_BG_SLOTS) _bg_index = 0;
  // Without this FLTK would add the new window as a child of whichever group is still open.
  Fl_Group::current(nullptr);
  auto* w = new BgWindow();
  if (w->title()) w->title()->use_icon_time_label(4, 1);
  w->color(60);
  g_window = w;
  g_boxes = q_app_picture_browser(w, Bg_OwnerDrawer);
  w->add_window_callback(_q_app_myhpone_bg_key_in_cb, nullptr);
  w->end();
  // Comes last because it needs g_window and g_boxes filled.
  redraw();
  return w;
}

// Picture 1 becomes slot 6.
void set_bg_restrore_index(int k) { restore_param = k + Q_APP_BG_FIRST_USER; }

void q_app_myphone_bg_del() {
  const int s = _bg_index, k = s - Q_APP_BG_FIRST_USER;
  // Built-in slots give a negative k, slot 3 for instance -2, and are never deleted.
  if (k < 0 || k >= kUserImages || !_is_file[k]) return;
  char path[64];
  user_path(k, path, sizeof path);
  if (q_io_fs_unlink(path) != 0) q_assert_text("unlink");
  free_user_image(s);
  background_gone(s);
  // Only the name is cleared, the index behind it stays. An empty name is what makes the next init
  // use the default one.
  std::memset(p_image_file_list + k * MIREL_LIST_ENTRY, 0, MIREL_LIST_NAME);
  mirel_set_image_file_list(p_image_file_list);
}

int q_app_myphone_bg_del2(int k) {
  if (k < 0 || k >= kUserImages) return 0;
  char path[64];
  user_path(k, path, sizeof path);
  // Looks at the disk again instead of relying on the flag from the last init.
  _is_file[k] = q_io_com_is_file(path) ? 1 : 0;
  if (!_is_file[k]) return 1;
  q_io_fs_unlink(path);
  _is_file[k] = 0;
  free_user_image(Q_APP_BG_FIRST_USER + k);
  background_gone(Q_APP_BG_FIRST_USER + k);
  return 1;
}

void _q_app_user_bg_color_cb() {
  const int k = (int)q_confs_get(Q_CONFS_BACKGROUND) - Q_APP_BG_FIRST_USER;
  if (k >= 0 && k < kUserImages) open_font_preview(k);
}

// An empty user slot passes null, which q_app_picture_draw answers with the box's plain drawing.
void Bg_OwnerDrawer(Fl_Box* box) { q_app_picture_draw(box, g_bg_images[_bg_index]); }

void q_app_myphone_pclink_register() {
  q_cm_mirel_register_image_delete(pclink_delete);
  // the font-colour preview returns to its picture
  QAppIdleHooks h{};
  h.set_bg_restore_index = set_bg_restrore_index;
  q_app_idle_register_hooks(&h);
}

int q_app_myphone_bg_index() { return g_window ? _bg_index : -1; }
const char* q_app_myphone_bg_name(int slot) { return slot >= 0 && slot < Q_APP_BG_SLOTS ? _sub_title[slot] : ""; }
int q_app_myphone_bg_has_picture(int slot) {
  // A pixmap object alone is not enough: one that holds no image also gives 0.
  return slot >= 0 && slot < Q_APP_BG_SLOTS && g_bg_images[slot] && g_bg_images[slot]->has_image() ? 1 : 0;
}
