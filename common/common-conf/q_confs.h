// The configuration tree of the graphical applications and the call
// manager: 48 typed entries in 6 sections (integer or string, each with a
// default, a current value and a state saying whether the current value is
// in force), addressed by uid, by (section id, entry id) or by names, and
// the INI files that carry it: /configs/internal.ini, the tree's own file,
// and the one-shot files system.ini and user.ini merged into it at start-up.
//
// The applications and the call manager read entries straight from
// confs_ent, so the record layout and the state rule are part of the
// interface: the effective value is `cur` in states 1 and 2, else `def`.
// The tree has no lock: writers of different tasks serialise their changes
// and saves under a lock of their own.
#pragma once
#include <cstdarg>
#include <cstdint>

constexpr int Q_CONFS_MAX_UID = 48;   // entries
constexpr int Q_CONFS_MAX_SID = 6;    // sections
constexpr int Q_CONFS_MAX_EID = 48;   // entry names

// flags: the state in the low 8 bits, and two kind bits
constexpr uint32_t Q_CONFS_F_SETTABLE = 0x100;
constexpr uint32_t Q_CONFS_F_STRING = 0x200;
constexpr uint32_t Q_CONFS_STATE_MASK = 0xFF;
enum QConfsState {
  Q_CONFS_ST_DEFAULT = 0,      // at its default
  Q_CONFS_ST_CHANGED = 1,      // changed
  Q_CONFS_ST_FLUSH_DUE = 2,    // changed, flush callback still due
  Q_CONFS_ST_RESET_DUE = 3,    // reset to default, flush callback still due
};

// flush options (bits)
constexpr uint32_t Q_CONFS_CB_AT_ONCE = 1;    // flush at once
constexpr uint32_t Q_CONFS_CB_EXPLICIT = 2;   // flush on q_confs_flush
constexpr uint32_t Q_CONFS_CB_DEFERRED = 4;   // deferred flush
constexpr uint32_t Q_CONFS_CB_MULTI = 8;      // several flush callbacks (registration only)

// validate(uid, new value, argument): negative refuses the value
typedef int (*QConfsValidate)(int uid, intptr_t value, void* argument);
// flush(uid, argument)
typedef void (*QConfsFlush)(int uid, void* argument);

struct tagQConfsCb {
  QConfsValidate pfnValidate;
  QConfsFlush pfnFlush;
  uint32_t cbopt;
  void* arg;
};

struct tagQConfsEnt {
  int32_t sid;          // section id, 0 to 5
  int32_t eid;          // entry id: index of the name in confs_ent_name
  int32_t uid;          // own index in confs_ent
  intptr_t def;         // integer default, or const char* default text
  uint32_t flags;       // Q_CONFS_F_* and the state
  tagQConfsCb cbTbl;    // validate, flush, options, argument
  int32_t min;          // integer: range when min != max; string: unused
  int32_t max;          // integer: see min; string: maximum text length
  intptr_t cur;         // integer value, or char* to the entry's buffer of max + 1 bytes
};

struct tagQConfsSec {
  int32_t sid;
  int32_t count;
  tagQConfsEnt* ent;    // the section's first entry; its entries are consecutive
};

extern tagQConfsEnt confs_ent[Q_CONFS_MAX_UID];
extern tagQConfsSec confs_sec[Q_CONFS_MAX_SID];
extern const char* const confs_sec_name[Q_CONFS_MAX_SID];
extern const char* const confs_ent_name[Q_CONFS_MAX_EID];
extern uint32_t confs_changed;

// The effective value by the state rule.
inline intptr_t q_confs_effective(const tagQConfsEnt* e) {
  uint32_t st = e->flags & Q_CONFS_STATE_MASK;
  return (st == Q_CONFS_ST_CHANGED || st == Q_CONFS_ST_FLUSH_DUE) ? e->cur : e->def;
}

// uids of the entries
enum QConfsUid {
  Q_CONFS_LANGUAGE = 0, Q_CONFS_ADMIN_PW, Q_CONFS_USER_PW_MAX, Q_CONFS_USER_PW_MODE,
  Q_CONFS_USER_PASSWORD, Q_CONFS_CONFERENCE_MODEL, Q_CONFS_RING_TYPE, Q_CONFS_PORT,
  Q_CONFS_RTP_PORT, Q_CONFS_CODEC, Q_CONFS_LOG_SERV_IP, Q_CONFS_LOG_SERV_PORT, Q_CONFS_TIME_ZONE,
  Q_CONFS_NAT_PRV_NETWORK, Q_CONFS_NAT_PRV_NETRANGE, Q_CONFS_NAT_PRV_NETMASK, Q_CONFS_DHCP_SID,
  Q_CONFS_DHCP_NETMASK, Q_CONFS_DHCP_LEASE, Q_CONFS_DHCP_BROADCAST, Q_CONFS_DHCP_IPPOOL_START,
  Q_CONFS_DHCP_IPPOOL_MAX, Q_CONFS_DHCP_TTL, Q_CONFS_DHCP_MTU, Q_CONFS_DHCP_RENEWAL_TIME,
  Q_CONFS_DHCP_REBIND_TIME,
  Q_CONFS_REFRESH = 26, Q_CONFS_SERVER1, Q_CONFS_SERVER2, Q_CONFS_GMT_OFFSET,
  Q_CONFS_BACKGROUND = 30, Q_CONFS_MENU_TYPE, Q_CONFS_BRIGHTNESS, Q_CONFS_KEY_SOUND,
  Q_CONFS_COLOR_SCHEME, Q_CONFS_SOFT_MENU_VERSION,
  Q_CONFS_MSG_BELL = 36, Q_CONFS_MSG_CONTENT, Q_CONFS_MSG_INTERVAL,
  Q_CONFS_MYPHONE_SCREEN = 39, Q_CONFS_MYPHONE_ENBLOC, Q_CONFS_MYPHONE_PROTECT,
  Q_CONFS_MYPHONE_BACKLIGHT_TIMEOUT, Q_CONFS_SETUP_AOM_PAGE, Q_CONFS_BACKLIGHT_TIME_START,
  Q_CONFS_BACKLIGHT_TIME_END, Q_CONFS_USER_DEFINED_FONT_COLOR,
  Q_CONFS_SIP_PORT = 47,
};

// ---- the tree ----
// The effective value (integer, or const char* for a string entry); -1 for a bad uid.
intptr_t q_confs_get(int uid);
// 1 changed, 0 unchanged, -1 refused. A string entry takes a const char*.
int q_confs_set(int uid, intptr_t value);
inline int q_confs_set(int uid, const char* text) {
  return q_confs_set(uid, reinterpret_cast<intptr_t>(text));
}
inline int q_confs_set(int uid, int value) { return q_confs_set(uid, intptr_t(value)); }
// Resets the entry (a negative uid: all entries); the number reset.
int q_confs_del(int uid);
intptr_t q_confs_get_std(int sid, int eid);
int q_confs_set_std(int sid, int eid, intptr_t value);
int q_confs_del_std(int sid, int eid);
// Look-ups by name: the format is the caller's own; pass names read from a
// file as "%s", never as the format.
int q_confs_get_sid(const char* format, ...) __attribute__((format(printf, 1, 2)));
int q_confs_get_eid(const char* format, ...) __attribute__((format(printf, 1, 2)));
// mode 1: id is a section id and the name an entry name; mode 0: id is an
// entry id and the name a section name. The uid, or -1.
int q_confs_get_uid(int mode, int id, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
intptr_t q_confs_gets(int eid, const char* section_format, ...)
    __attribute__((format(printf, 2, 3)));
intptr_t q_confs_gete(int sid, const char* entry_format, ...)
    __attribute__((format(printf, 2, 3)));
// The change counter (cleared first when reset is set).
int q_confs_is_changed(int reset);
// Runs the flush callbacks that are due and share a bit with opt | 2; 0.
int q_confs_flush(int opt);

struct tagQConfsCbRow {
  int uid;
  QConfsValidate pfnValidate;
  QConfsFlush pfnFlush;
  uint32_t cbopt;
  void* arg;
};
int q_confs_reg_cb(const tagQConfsCbRow* cbTbl, int count);

// ---- the INI files ----
int q_confs_init();                                   // the start-up sequence, once; 0
int q_confs_file_flush();                             // q_confs_save("internal", "ini")
// Saves the tree in /configs/<name>.<extension> through <path>_b; the bytes
// written, 0 when nothing had changed, -1 on failure (the old file stays).
int q_confs_save(const char* name, const char* extension);
int q_confs_write_ini(int fd, char* buffer, int size);
// The writer: exactly one of fd (not -1) and buffer; the bytes produced.
int q_confs_get_ini(int fd, char* buffer, int size);
int q_confs_load_internal(const char* name, const char* extension, int mode);
int q_confs_load_file(const char* file_name, int mode);
int q_confs_read_open(const char* name, const char* extension);
int q_confs_read_close(int fd);
// Parses the file (from its start) or the text buffer (modified); 0, or -1
// unless exactly one source is given. Mode 0 applies every line, 1 only to
// entries at their default when first met, other modes nothing.
int q_confs_load(int fd, char* buffer, int mode);
int q_confs_del_file(const char* file_name);

// Back to the power-on state (every entry at its default, no callbacks, the
// start-up sequence not yet run), for a reboot of the simulated target
// inside one process and for tests.
void q_confs_power_on_reset();
