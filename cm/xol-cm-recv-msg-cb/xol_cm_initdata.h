// The initial data: after the version check the telephone fetches its
// station data from the PBX item by item (DATA_REQ, one answer each, in the
// family's table order), keeps every initial message in a cache, and can
// register later from that cache alone (self-registration). Also the
// handlers of the items that this sequence asks for.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

// ---- the items ----
constexpr int Q_CM_ITEMS_IAP = 5;
constexpr int Q_CM_ITEMS_KP = 14;
// The sid of item i in the current family, 255 past its end.
uint8_t _q_cm_get_req_data_sid(int index);
// The item number of a sid in the current family, or -1.
int _q_cm_get_req_data_index(uint8_t sid);
// The item count of the current family.
int q_cm_req_data_items();

// ---- the sequence ----
int q_cm_send_req_data(QCm* cm);
int q_cm_send_recv_success(QCm* cm, int request, uint8_t sid, int unused);
int q_cm_send_initial_end(QCm* cm);
int q_cm_msg_large_initial_end(QCm* cm, const uint8_t* body, int length);
// Marks an item received (by its item number) and asks for the next one
// unless the cache is being replayed; the data request's result.
int q_cm_item_received(QCm* cm, int item);
// A data request whose answer has not come within five seconds is sent
// again, up to three times; then the registration starts over. Run by the
// one-second tick.
void q_cm_req_data_watch(QCm* cm);
constexpr int Q_CM_REQ_DATA_WAIT_S = 5;
constexpr int Q_CM_REQ_DATA_RETRIES = 3;

// ---- the cache ----
constexpr int Q_CM_INIT_DATA_SIZE = 9616;
constexpr const char* Q_CM_INIT_DATA_FILE = "/configs/cm-init-data-file.dat";
// Section offsets and sizes in the cache.
enum : int {
  Q_CM_IDC_VERS = 0, Q_CM_IDC_VERS_SIZE = 68,
  Q_CM_IDC_DB0 = 68, Q_CM_IDC_DB0_SIZE = 94,
  Q_CM_IDC_SOFT_MENU = 162, Q_CM_IDC_PAGE_SIZE = 290, Q_CM_IDC_SOFT_MENU_SLOTS = 20,
  Q_CM_IDC_SOFT_MENU_LAST = 5964,
  Q_CM_IDC_SOFT_LIST = 5968, Q_CM_IDC_LIST_SIZE = 20,
  Q_CM_IDC_PROG_KEY = 5988, Q_CM_IDC_PROG_KEY_SLOTS = 10,
  Q_CM_IDC_PROG_KEY_LAST = 8888,
  Q_CM_IDC_PMSG = 8892, Q_CM_IDC_PMSG_SIZE = 162,
  Q_CM_IDC_SOFT_IDLE = 9216,
  Q_CM_IDC_DGP_LCD = 9236, Q_CM_IDC_DGP_LCD_SIZE = 81,
  Q_CM_IDC_LED_DATA = 9317, Q_CM_IDC_LED_DATA_SIZE = 2,
  Q_CM_IDC_IDLE_STATUS = 9319, Q_CM_IDC_IDLE_STATUS_SIZE = 6,
  Q_CM_IDC_DISP_INFO = 9325, Q_CM_IDC_DISP_INFO_SIZE = 5,
  Q_CM_IDC_DGP_MSG = 9335, Q_CM_IDC_DGP_MSG_SIZE = 10,
  Q_CM_IDC_DGPINST = 9345, Q_CM_IDC_DGPINST_SIZE = 190,
  Q_CM_IDC_DSP_VALUE = 9535, Q_CM_IDC_DSP_VALUE_SIZE = 58,
  Q_CM_IDC_DGP_VOL = 9593, Q_CM_IDC_DGP_VOL_SIZE = 4,
};
// 1 while the cache is being replayed: the handlers then neither store into
// the cache nor ask the PBX for anything.
extern volatile uint32_t load_initial_Data_Msg;
// Stores `size` bytes of a message's data (from body byte 2) at `offset`
// unless replaying; a section that would not fit is not stored.
void q_cm_cache_store(int offset, const uint8_t* data, int size);
// The cache slot of a DGP_VOL volume kind: kinds 0-4 their own, kind 6
// that of kind 4; -1 for every other kind, which is not cached at all (a
// slot of its own would lie beyond the five).
int q_cm_cache_volume_slot(int kind);
// Stores a DGP_VOL message's data (body bytes 2-5) in its kind's slot,
// unless replaying; nothing for a kind without a slot.
void q_cm_cache_store_volume(int kind, const uint8_t* data);
constexpr int Q_CM_IDC_DGP_VOL_SLOTS = 5;
// The in-memory cache (for the tests and the benchmark).
const uint8_t* q_cm_cache_image();
void initialize_Data_Msg_index();
// Writes the cache file: a header (mark, format version, data size) and the
// data sections; 0 written, -1 not.
int save_initial_data();
// Replays the cache file into the handlers and registers from it; a file
// that is missing, short, of another format or damaged falls back to a
// normal registration with a console line. 1 replayed, 0 fell back.
int load_initial_data();

// ---- the item handlers ----
int q_cm_msg_large_soft_menu(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_soft_list(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_prog_key(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_prog_msg(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_idle_soft_list(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_onoff_disp(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_idle_screen(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_vdial_number(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_text_msg(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_conf_group(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_exec_state(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_exec_fixed(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_exec_data(QCm* cm, const uint8_t* body, int length);

// Puts the handlers of registration and of the initial data into the LARGE
// table of the dispatch.
void q_cm_regist_handlers_install();
