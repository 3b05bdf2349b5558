// The call manager's handle: the one record _cm that holds all state of the
// call manager for the whole run, its start-up, the state getters other
// subsystems call, the process-wide protocol family and the shell dump.
// Sections that the PBX's messages fill are kept here by size; their layouts
// belong to the modules that read and write them.
#pragma once
#include <cstdint>

#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

// Results of the call manager's handlers and checks.
constexpr int Q_CM_OK = 1;
constexpr int Q_CM_ERR_MISSING = 500;
constexpr int Q_CM_ERR_LENGTH = 506;
constexpr int Q_CM_ERR_MAGIC = 507;
constexpr int Q_CM_ERR_ARGS = 511;
constexpr int Q_CM_ERR_UNREGISTERED = 1000;

// ---- call states (state) ----
enum : uint32_t {
  Q_CM_STATE_UNREGISTER = 0,
  Q_CM_STATE_IDLE = 1,
  Q_CM_STATE_ENBLOC_DIAL = 2,
  Q_CM_STATE_OVERLAP_DIAL = 3,
  Q_CM_STATE_CONNECTING = 4,
  Q_CM_STATE_CONNECTED = 5,
  Q_CM_STATE_RINGING = 6,
  Q_CM_STATE_DISCONNECTED = 7,
  Q_CM_STATE_CONFERENCE = 8,
  Q_CM_STATE_CONFERENCING = 9,
  Q_CM_STATE_MMC_MODE = 10,
  Q_CM_STATE_PCLINK = 11,
  Q_CM_STATE_PROG_CONF = 12,
};
constexpr uint32_t Q_CM_STATE_LAST = Q_CM_STATE_PROG_CONF;

// ---- the applications' states (WinState) ----
enum : uint32_t {
  Q_APP_STATE_IDLE = 0,
  Q_APP_STATE_CALL = 1,
  Q_APP_STATE_MAINMENU = 2,
  Q_APP_STATE_CONFERENCE = 3,
  Q_APP_STATE_PCLINK = 4,
  Q_APP_STATE_CALL_AOM = 5,
  Q_APP_STATE_SHORT = 6,
  Q_APP_STATE_ENBLOC = 7,
};

// ---- protocol families (get_protocol_type) ----
constexpr int Q_CM_PROTOCOL_IAP = 0;
constexpr int Q_CM_PROTOCOL_KP = 1;

// ---- section sizes ----
constexpr int Q_CM_PHONE_START_SIZE = 80;
constexpr int Q_CM_DB0_SIZE = 296;
constexpr int Q_CM_DB0_KP_FF_FROM = 131;  // its 132nd byte
constexpr int Q_CM_DB0_KP_FF_COUNT = 55;
constexpr int Q_CM_SOFT_MENU_SIZE = 4916;
constexpr int Q_CM_PROGRAM_KEY_SIZE = 1904;
constexpr int Q_CM_PROGRAM_MSG_SIZE = 340;
constexpr int Q_CM_TEXT_MSG_SIZE = 170;
constexpr int Q_CM_LCD_LINES = 2;
constexpr int Q_CM_LCD_CELLS = 25;
constexpr int Q_CM_FORWARD_SIZE = 148;
constexpr int Q_CM_EXEC_SECR_SIZE = 388;
constexpr int Q_CM_SPOT_CHOICE_SIZE = 824;
constexpr int Q_CM_IDLE_SCREEN_SIZE = 204;
constexpr int Q_CM_ONOFF_DISP_SIZE = 172;
constexpr int Q_CM_REQUEST_ITEMS = 14;
constexpr int Q_CM_ENBLOC_INFO_SIZE = 40;
// phone_start body byte 50 (counted from the class byte) is the forced flag;
// the record starts at body byte 2
constexpr int Q_CM_PHONE_START_FORCED = 48;

// The telephone's settings record, shared with the applications.
struct QCmPhoneSetup {
  char passwd[5];
  char my_name[23];
  uint32_t language, cid, dial_mode, answer_mode, ring_color, ring_vol;
  uint32_t ring_vol_table[8];
  uint32_t handset_vol, speaker_vol, keysound_vol, lock, prog_msg, dsskey_disp, server_msg_count,
      tolm_msg_count, dnd, sms_count, vdial_buf, boss_answer, boss_msg_count, bgm_vol, offring_vol, page_vol,
      idle_screen, exec_secr, auto_hold, auto_timer, headset_use, hot_keypad, page_rejoin, ring_pref, ame_pswd,
      auto_campon, disp_spdname, secure_ohva;
  uint32_t add_onoff[10];
  uint32_t screen_mode, idle_opt, aom_cursor, aom_soft;
  // the KP station record's display and video choices, after aom_soft
  uint32_t idle_display, video_codec, video_size, video_start, video_ring;
  uint8_t unused[4];
};
static_assert(sizeof(QCmPhoneSetup) == 276, "the settings record");

// The call-forward section (shared with the applications), as the station
// record fills it: the forward type (KP only; -1 none), one destination and
// one on flag for each type.
enum : int32_t {
  Q_CM_FORWARD_NONE = -1,
  Q_CM_FORWARD_ALL = 0,
  Q_CM_FORWARD_BUSY = 1,
  Q_CM_FORWARD_NOANSWER = 2,
  Q_CM_FORWARD_BUSY_NOANSWER = 3,
  Q_CM_FORWARD_DND = 4,
  Q_CM_FORWARD_FOLLOW_ME = 5,
};
constexpr int Q_CM_FORWARD_TYPES = 6;
struct QCmForward {
  int32_t type;
  char dest[Q_CM_FORWARD_TYPES][23];  // 22 digits and a NUL
  uint8_t on[Q_CM_FORWARD_TYPES];
};

// One soft-menu or program-key entry: id, a second byte kept as it came,
// a 16-byte EUC-KR label and a NUL.
struct QCmMenuEntry {
  uint8_t id;
  uint8_t second;
  char label[17];
};
static_assert(sizeof(QCmMenuEntry) == 19, "a menu entry is 19 bytes");

// The soft menus (shared with the applications).
struct QCmSoftMenu {
  uint32_t count;          // entries in data (0..256)
  uint32_t list_count;     // soft keys in list (0..18)
  uint8_t list[18];        // menu ids on the soft keys, in key order
  uint32_t idle_count;     // ids in the idle list
  uint8_t idle_list[18];
  QCmMenuEntry data[256];
};
static_assert(sizeof(QCmSoftMenu) == Q_CM_SOFT_MENU_SIZE, "the soft-menu section");

// The program (DSS) keys (shared with the applications).
struct QCmProgramKey {
  uint32_t count;          // 0..100
  QCmMenuEntry data[100];
};
static_assert(sizeof(QCmProgramKey) == Q_CM_PROGRAM_KEY_SIZE, "the program-key section");

// The executive/secretary section (shared with the applications).
constexpr int Q_CM_EXEC_PARTNERS = 4;
struct QCmExecSecr {
  uint32_t mode;             // 0 none, 1 executive telephone, 2 secretary telephone
  uint32_t partner_count;    // executives served (secretary mode)
  uint8_t reserved[16];
  char partner_tel[Q_CM_EXEC_PARTNERS][9];    // up to 8 digits and a NUL
  char partner_name[Q_CM_EXEC_PARTNERS][12];  // up to 11 characters and a NUL
  char fixed_msg[8][17];
  char status_text[8][17];   // partner i: entries 2i and 2i + 1
  uint8_t state[Q_CM_EXEC_PARTNERS];  // 0xFF = not yet received
  uint32_t states_received;
};
static_assert(sizeof(QCmExecSecr) == Q_CM_EXEC_SECR_SIZE, "the executive/secretary section");
// Items of the initial-data sequence that the executive/secretary data answer.
constexpr int Q_CM_ITEM_EXEC_STATE = 11;
constexpr int Q_CM_ITEM_EXEC_FIXED = 12;
constexpr int Q_CM_ITEM_EXEC_DATA = 13;

// The add-on module's set-up record as the boot set-up menu enters it.
struct QCmAomInfo {
  uint8_t addr_mode;   // 0 manual, 1 by DHCP
  uint8_t mode2;       // always 0 from the boot menu
  uint8_t ip[16];      // the address's four bytes, most significant first, then zeros
  uint8_t netmask[16];
  uint8_t gateway[16];
  uint8_t server[16];
  uint8_t user_id[16];
  uint8_t password[8];
  uint8_t port[8];
};

// One PBX display cell: attribute and character.
struct QCmLcdCell {
  uint8_t attr;
  uint8_t ch;
};

static_assert(sizeof(QCmForward) == Q_CM_FORWARD_SIZE, "the call-forward section");

struct _QCm {
  // states
  uint32_t state;
  uint32_t speaker;
  uint32_t hook;
  uint32_t WinState;
  uint32_t sys_status;
  uint32_t audio_path;
  // registration and station data
  uint8_t phone_start[Q_CM_PHONE_START_SIZE];
  uint8_t db0[Q_CM_DB0_SIZE];
  QCmSoftMenu soft_menu;
  QCmProgramKey program_key;
  QCmPhoneSetup phone_setup;
  uint8_t program_msg[Q_CM_PROGRAM_MSG_SIZE];
  uint8_t text_msg[Q_CM_TEXT_MSG_SIZE];
  QCmLcdCell lcd[Q_CM_LCD_LINES][Q_CM_LCD_CELLS];
  uint32_t lcd_flag;
  QCmForward forward;
  QCmExecSecr exec_secr;
  uint8_t spot_choice[Q_CM_SPOT_CHOICE_SIZE];
  uint8_t idle_screen[Q_CM_IDLE_SCREEN_SIZE];
  uint8_t onoff_disp[Q_CM_ONOFF_DISP_SIZE];
  // addresses and ports (IPv4 as host-order u32: first dotted byte most significant)
  uint32_t server_ip;
  uint32_t phone_ip;
  uint32_t tftp_ip;
  uint16_t server_port;
  uint16_t rtp_port;
  uint32_t phone_dsp;
  uint16_t id;
  char alias[9];
  uint8_t soft_menu_vers;
  uint8_t soft_menu_lang;
  // descriptors and locks
  int32_t sock_fd;
  int32_t req_ca_fd, ind_ca_fd, key_ca_fd;
  int32_t req_pclink_fd, ind_pclink_fd;
  int32_t request_data[Q_CM_REQUEST_ITEMS];
  // flags and counters
  int32_t ver_result;
  uint32_t is_req_data_end;
  uint32_t group_listen;
  uint32_t link_up;
  uint32_t ip_conflict;
  uint32_t regist_running;
  uint32_t bgm_state, broadcast_status, broadcast_volume_shown;
  uint32_t msg_mode;
  uint32_t is_vol_state, is_mmc_state, own_call_flag;
  uint32_t prog_busy;
  uint32_t manner_mode;
  uint32_t reg_mark;
  QMutex app_cm_mutex;
  int32_t link_test_count;
  void* upgrade_timer;  // a select-loop timer (tagQTimer*), cleared before an upgrade
  int32_t phone_start_count;
  uint32_t get_time;
  uint32_t restart_linktest;
  uint16_t ttl;
  uint8_t node_no;
  uint16_t v_port;
  uint32_t cm_ip;
  int32_t send_fd;
  uint32_t srtp_on;
  uint8_t srtp_key_byte;
  uint32_t is_upgrading;
  uint32_t codec;
  uint32_t place_mode;
  uint32_t enbloc_vmode;
  uint8_t mac[6];
  uint8_t bell_index;
  uint32_t aom_step, aom_setup, aom_mode, aom_answered;
  QCmAomInfo aom_info;
  const char* phone_ver;
  char system_ip[50];
  char phone_id[20];
  char phone_pass[20];
  uint32_t on_backup;
  uint32_t on_primary;
  uint8_t dtmf_send;
  uint32_t hotdesk_status_flag;
  uint32_t hotdesk_id, hotdesk_pw, hotdesk_lan_change;
};
typedef _QCm QCm;

// The global en-bloc record, cleared by the handle initialisation.
extern uint8_t enbloc_info[Q_CM_ENBLOC_INFO_SIZE];

// ---- start-up ----
// Fills the handle, sets up the application interface and starts both tasks;
// called once by the graphical side's start-up. Returns 0.
int q_cm_init();
int _q_cm_handle_init(QCm* cm);
QCm* q_cm_get_handle();
int q_cm_check_handle();

// ---- state getters (one word each, read without a lock) ----
uint32_t get_cm_current_state();
uint32_t get_cm_current_codec();
int is_cm_state_busy_for_doreclaim();
uint32_t get_cm_is_upgrading();

// ---- the protocol family: 0 IAP, 1 KP (the start value); a shell command sets it ----
int get_protocol_type();
void set_protocol_type(int type);

uint16_t conv_byte_order_short(uint16_t v);
// The local time as "%02d%02d%02d-%02d%02d%02d" (year modulo 100, month, day,
// hour, minute, second) in one static text that every call rewrites.
char* phone_get_time();

// ---- shell ----
// Dumps a section of the handle: "state", "speaker", "hook", "WinState",
// "phone_setup", "ttl" or "all"; the telephone password is never printed.
void print_qcm(const char* selector);
void tt_print();
// Registers print_qcm and the other call-manager shell aids by name.
void q_cm_shell_register();
