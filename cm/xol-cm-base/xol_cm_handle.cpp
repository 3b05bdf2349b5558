// The call manager's handle: its one instance, the getters other subsystems
// read, the protocol family and the shell dump of the handle. The telephone
// password in the handle is never printed. Its start-up values are set by
// the call manager's start (cm/xol-cm-task/xol_cm_init.cpp).
#include "cm/xol-cm-base/xol_cm.h"

#include <atomic>
#include <cstring>

#include "vx_io.h"

// Keeps the single call-manager object and gives out its address, so whoever asks for the handle
// reads and changes the same memory. The state, codec and upgrade getters read single fields with
// relaxed atomic loads: each value comes whole, but nothing is promised about its order against
// other fields. The protocol type lives beside the handle in an atomic of its own. The dump picks
// sections by name and reads the live handle, taking no lock.
uint8_t enbloc_info[Q_CM_ENBLOC_INFO_SIZE];

namespace {
QCm _cm;
// Q_CM_PROTOCOL_KP holds until set_protocol_type is called.
std::atomic<int> g_protocol_type{Q_CM_PROTOCOL_KP};

// Indexed by the state's number, so the order must follow the Q_CM_STATE_ values. print_qcm checks
// against Q_CM_STATE_LAST before indexing; raising that constant needs a further name here.
const char* const kStateNames[] = {
    "Q_CM_STATE_UNREGISTER", "Q_CM_STATE_IDLE",         "Q_CM_STATE_ENBLOC_DIAL", "Q_CM_STATE_OVERLAP_DIAL",
    "Q_CM_STATE_CONNECTING", "Q_CM_STATE_CONNECTED",    "Q_CM_STATE_RINGING",     "Q_CM_STATE_DISCONNECTED",
    "Q_CM_STATE_CONFERENCE", "Q_CM_STATE_CONFERENCING", "Q_CM_STATE_MMC_MODE",    "Q_CM_STATE_PCLINK",
    "Q_CM_STATE_PROG_CONF"};
// Indexed by WinState in the same way, with Q_APP_STATE_ENBLOC as the last valid index.
const char* const kWinStateNames[] = {"Q_APP_STATE_IDLE",       "Q_APP_STATE_CALL",     "Q_APP_STATE_MAINMENU",
                                      "Q_APP_STATE_CONFERENCE", "Q_APP_STATE_PCLINK",   "Q_APP_STATE_CALL_AOM",
                                      "Q_APP_STATE_SHORT",      "Q_APP_STATE_ENBLOC"};

void print_phone_setup(const QCmPhoneSetup& s) {
  // the password (passwd) is a secret of the user: never printed
  vx::printf("my_name      = %s \n", s.my_name);
  vx::printf("language     = %d \n", (int)s.language);
  vx::printf("cid          = %d \n", (int)s.cid);
  vx::printf("dial_mode    = %d \n", (int)s.dial_mode);
  vx::printf("answer_mode  = %d \n", (int)s.answer_mode);
  vx::printf("ring_color   = %d \n", (int)s.ring_color);
  vx::printf("ring_vol     = %d \n", (int)s.ring_vol);
  vx::printf("ring_vol_table[8] = %d %d %d %d %d %d %d %d \n", (int)s.ring_vol_table[0], (int)s.ring_vol_table[1],
             (int)s.ring_vol_table[2], (int)s.ring_vol_table[3], (int)s.ring_vol_table[4],
             (int)s.ring_vol_table[5], (int)s.ring_vol_table[6], (int)s.ring_vol_table[7]);
  // Holding each value as uint32_t lets fields of different widths share one table and one print
  // loop.
  struct Row { const char* name; uint32_t v; };
  const Row rows[] = {
      {"handset_vol", s.handset_vol},   {"speaker_vol", s.speaker_vol},   {"keysound_vol", s.keysound_vol},
      {"lock", s.lock},                 {"prog_msg", s.prog_msg},         {"dsskey_disp", s.dsskey_disp},
      {"server_msg_count", s.server_msg_count}, {"tolm_msg_count", s.tolm_msg_count}, {"dnd", s.dnd},
      {"sms_count", s.sms_count},       {"vdial_buf", s.vdial_buf},       {"boss_answer", s.boss_answer},
      {"boss_msg_count", s.boss_msg_count}, {"bgm_vol", s.bgm_vol},       {"offring_vol", s.offring_vol},
      {"page_vol", s.page_vol},         {"idle_screen", s.idle_screen},   {"exec_secr", s.exec_secr},
      {"auto_hold", s.auto_hold},       {"auto_timer", s.auto_timer},     {"headset_use", s.headset_use},
      {"hot_keypad", s.hot_keypad},     {"page_rejoin", s.page_rejoin},   {"ring_pref", s.ring_pref},
      {"ame_pswd", s.ame_pswd},         {"auto_campon", s.auto_campon},   {"disp_spdname", s.disp_spdname},
      {"secure_ohva", s.secure_ohva},
  };
  // Names are padded to 12 characters; a longer one, such as server_msg_count, is printed whole
  // and moves its equals sign to the right.
  for (const Row& r : rows) vx::printf("%-12s = %d \n", r.name, (int)r.v);
  vx::printf("add_onoff[10]\t = %d %d %d %d %d %d %d %d %d %d \n", (int)s.add_onoff[0], (int)s.add_onoff[1],
             (int)s.add_onoff[2], (int)s.add_onoff[3], (int)s.add_onoff[4], (int)s.add_onoff[5],
             (int)s.add_onoff[6], (int)s.add_onoff[7], (int)s.add_onoff[8], (int)s.add_onoff[9]);
  vx::printf("screen_mode\t\t = %d \n", (int)s.screen_mode);
  vx::printf("idle_opt\t\t = %d \n", (int)s.idle_opt);
  vx::printf("aom_cursor\t\t = %d \n", (int)s.aom_cursor);
  vx::printf("aom_soft\t\t = %d \n", (int)s.aom_soft);
}
}  // namespace

// Never null: the object is static and lives as long as the program, so callers must not free it.
QCm* q_cm_get_handle() { return &_cm; }
// A constant answer, as the static handle cannot be absent.
int q_cm_check_handle() { return 1; }

uint32_t get_cm_current_state() { return __atomic_load_n(&_cm.state, __ATOMIC_RELAXED); }
uint32_t get_cm_current_codec() { return __atomic_load_n(&_cm.codec, __ATOMIC_RELAXED); }
uint32_t get_cm_is_upgrading() { return __atomic_load_n(&_cm.is_upgrading, __ATOMIC_RELAXED); }

// Busy is a numeric range, so the order of the state constants matters: a new state placed between
// Q_CM_STATE_OVERLAP_DIAL and Q_CM_STATE_PROG_CONF counts as busy. A prog_busy of exactly 1 makes
// any state busy. The two fields are loaded one after the other, not as one snapshot.
int is_cm_state_busy_for_doreclaim() {
  uint32_t s = get_cm_current_state();
  return (s >= Q_CM_STATE_OVERLAP_DIAL && s <= Q_CM_STATE_PROG_CONF) ||
         __atomic_load_n(&_cm.prog_busy, __ATOMIC_RELAXED) == 1;
}

// Relaxed order is enough for the number itself, but a reader may not conclude from it that other
// data written before is visible.
int get_protocol_type() { return g_protocol_type.load(std::memory_order_relaxed); }
void set_protocol_type(int type) { g_protocol_type.store(type, std::memory_order_relaxed); }

// Swaps on every host, whatever its own byte order: 0x1234 gives 0x3412, and a second call
// restores the value.
uint16_t conv_byte_order_short(uint16_t v) { return (uint16_t)((v >> 8) | (v << 8)); }

void print_qcm(const char* selector) {
  if (!selector) return;
  const QCm& cm = _cm;
  // "all" turns on each section below; another selector must match a section's name exactly, upper
  // and lower case included.
  bool all = !std::strcmp(selector, "all");
  if (all || !std::strcmp(selector, "state"))
    vx::printf("p_cm->state = %s, %d \n", cm.state <= Q_CM_STATE_LAST ? kStateNames[cm.state] : "???",
               (int)cm.state);
  if (all || !std::strcmp(selector, "speaker"))
    vx::printf("p_cm->speaker = %s, %d \n", cm.speaker ? "Q_CM_STATE_SPEAKER_ON" : "Q_CM_STATE_SPEAKER_OFF",
               (int)cm.speaker);
  if (all || !std::strcmp(selector, "hook"))
    vx::printf("p_cm->hook = %s, %d \n", cm.hook ? "Q_CM_STATE_HOOK_OFF" : "Q_CM_STATE_HOOK_ON", (int)cm.hook);
  if (all || !std::strcmp(selector, "WinState"))
    vx::printf("p_cm->WinState = %s, %d \n", cm.WinState <= Q_APP_STATE_ENBLOC ? kWinStateNames[cm.WinState] : "???",
               (int)cm.WinState);
  if (all || !std::strcmp(selector, "phone_setup")) print_phone_setup(cm.phone_setup);
  if (all || !std::strcmp(selector, "ttl")) vx::printf("ttl = %d\n", (int)cm.ttl);
  // every other section name is accepted and prints nothing
}

void tt_print() { vx::printf("Hello?\n"); }

