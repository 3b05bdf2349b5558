// The handle dump: one description of the dumped sections (visit) serves
// both the writer and the reader, so the two cannot disagree on the layout.
// The telephone password of the settings and of the station record is not
// dumped; a load keeps the passwords the handle holds.
#include "cm/xol-cm-recv-msg-cb/xol_cm_backup.h"

#include <cstring>
#include <memory>

#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "pform/application/main/main_mcb.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "target/shell.h"
#include "vx_io.h"

namespace {
#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

constexpr char kMark[4] = {'C', 'M', 'B', 'K'};
// A load compares the mark, this number and the size. A change in visit that keeps the total size,
// such as two sections swapped, would pass unnoticed unless this number changes too.
constexpr uint16_t kFormat = 1;
constexpr int kHead = 10;  // mark, format (u16), data size (u32)
// Must be at least the sum of all sections in visit, because the dry run counts only what fits
// into a buffer of this size.
constexpr int kMaxData = 16384;

// Writes into or reads from a byte buffer, high byte first.
struct Codec {
  // A cursor over a caller's buffer, which it does not own. The same calls move data either way
  // depending on reading, and at ends up as the number of bytes passed.
  uint8_t* buf;
  int size;
  int at = 0;
  bool reading;
  bool ok = true;
  void bytes(void* p, int n) {
    // A piece that does not fit is left out whole: ok drops and the cursor stays, so nothing is
    // touched beyond the buffer.
    if (at + n > size) {
      ok = false;
      return;
    }
    if (reading) std::memcpy(p, buf + at, (size_t)n);
    else std::memcpy(buf + at, p, (size_t)n);
    at += n;
  }
  void u32(uint32_t& v) {
    uint8_t b[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
    bytes(b, 4);
    // When reading, bytes has replaced b with the file's bytes. The value changes only while ok
    // holds, so a failed read keeps the old one. The bytes 00 00 01 02 give 258.
    if (reading && ok) v = (uint32_t)b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
  }
  // Goes through the unsigned form, which keeps the sign: -1 travels as four bytes of 0xFF and
  // comes back as -1.
  void i32(int32_t& v) {
    uint32_t u = (uint32_t)v;
    u32(u);
    v = (int32_t)u;
  }
  void words(uint32_t* v, int n) {
    for (int i = 0; i < n; ++i) u32(v[i]);
  }
  // Skips n bytes: written as zeros, left as they are when read.
  void blank(int n, uint8_t fill = 0) {
    if (at + n > size) {
      ok = false;
      return;
    }
    // When reading, only the cursor moves, so whatever the handle holds in that place survives the
    // load.
    if (!reading) std::memset(buf + at, fill, (size_t)n);
    at += n;
  }
};

// Goes member by member, so padding in the structure never reaches the file. Each entry takes 1 +
// 1 + 17 = 19 bytes, which makes 4864 for the 256 soft menu entries.
void entries(Codec& c, QCmMenuEntry* e, int n) {
  for (int i = 0; i < n; ++i) {
    c.bytes(&e[i].id, 1);
    c.bytes(&e[i].second, 1);
    c.bytes(e[i].label, 17);
  }
}

// The dumped sections, in file order.
void visit(Codec& c, QCm* cm) {
  // the station record, its passwords left out
  uint8_t* iap = cm->db0;
  // The second station record lies in the same array as the first. Its password is its first four
  // bytes, so its dump starts with the blank.
  uint8_t* kp = cm->db0 + Q_CM_DB0_KP_AT;
  c.bytes(iap, DB0_PSWD);
  c.blank(4, 0xFF);
  c.bytes(iap + DB0_PSWD + 4, Q_CM_DB0_IAP_SIZE - DB0_PSWD - 4);
  c.blank(4, 0xFF);
  c.bytes(kp + 4, Q_CM_DB0_KP_SIZE - 4);
  c.bytes(cm->alias, sizeof cm->alias);
  // the settings, the telephone password left out
  QCmPhoneSetup& s = cm->phone_setup;
  c.blank(sizeof s.passwd);
  c.bytes(s.my_name, sizeof s.my_name);
  // Takes the members from language up to unused as one run of 32-bit words. A member added
  // between them must be a 32-bit word too, and it changes the dump size, so older dumps are then
  // refused.
  constexpr int kWords = (int)((offsetof(QCmPhoneSetup, unused) - offsetof(QCmPhoneSetup, language)) / 4);
  c.words(&s.language, kWords);
  // soft menus and program keys
  QCmSoftMenu& m = cm->soft_menu;
  c.u32(m.count);
  c.u32(m.list_count);
  c.bytes(m.list, sizeof m.list);
  c.u32(m.idle_count);
  c.bytes(m.idle_list, sizeof m.idle_list);
  // The whole table goes out, whatever count says. Since every section has a fixed length, the
  // dump size does not depend on the contents, and a load can compare it with the size computed
  // from the current handle.
  entries(c, m.data, 256);
  c.u32(cm->program_key.count);
  entries(c, cm->program_key.data, 100);
  c.bytes(cm->program_msg, sizeof cm->program_msg);
  c.bytes(cm->text_msg, sizeof cm->text_msg);
  // forwarding
  c.i32(cm->forward.type);
  c.bytes(cm->forward.dest, sizeof cm->forward.dest);
  c.bytes(cm->forward.on, sizeof cm->forward.on);
  // executive/secretary
  QCmExecSecr& e = cm->exec_secr;
  c.u32(e.mode);
  c.u32(e.partner_count);
  c.bytes(e.partner_tel, sizeof e.partner_tel);
  c.bytes(e.partner_name, sizeof e.partner_name);
  c.bytes(e.fixed_msg, sizeof e.fixed_msg);
  c.bytes(e.status_text, sizeof e.status_text);
  c.bytes(e.state, sizeof e.state);
  c.u32(e.states_received);
  c.bytes(cm->spot_choice, sizeof cm->spot_choice);
  c.bytes(cm->idle_screen, sizeof cm->idle_screen);
  c.bytes(cm->onoff_disp, sizeof cm->onoff_disp);
}

// Runs visit as a writer and keeps just the cursor. A section added to visit is counted here
// without further change.
int data_size(QCm* cm) {
  Codec c{nullptr, kMaxData};
  c.reading = false;
  // a dry run on a scratch buffer counts the bytes
  std::unique_ptr<uint8_t[]> scratch(new uint8_t[kMaxData]);
  c.buf = scratch.get();
  visit(c, cm);
  return c.at;
}

void trace_station(QCm* cm) {
  const uint8_t* r = cm->db0;
  CM_TRACE(5, "     cm->db0.stn_tel: %02x %02x %02x %02x", r[0], r[1], r[2], r[3]);
  CM_TRACE(5, "   cm->db0.dial_mode: %d", r[DB0_DIAL_MODE]);
  CM_TRACE(5, "cm->db0.stn_language: %d", r[DB0_LANGUAGE]);
  CM_TRACE(5, " cm->db0.dsskey_disp: %d", r[DB0_DSSKEY_DISP]);
  CM_TRACE(5, "    cm->db0.cid_disp: %d", r[DB0_CID_DISP]);
  CM_TRACE(5, " cm->db0.answer_mode: %d", r[DB0_ANSWER_MODE]);
  CM_TRACE(5, "  cm->db0.ring_color: %d", r[DB0_RING_COLOR]);
  CM_TRACE(5, "    cm->db0.ring_vol: %d", r[DB0_RING_VOL]);
  CM_TRACE(5, " cm->db0.handset_vol: %d", r[DB0_HANDSET_VOL]);
  CM_TRACE(5, " cm->db0.speaker_vol: %d", r[DB0_SPEAKER_VOL]);
  // One byte longer than the name field and zeroed, so a name that fills all 11 bytes still ends
  // properly.
  char name[12] = {0};
  std::memcpy(name, r + DB0_STN_NAME, 11);
  CM_TRACE(5, "    cm->db0.stn_name: %s", name);
  CM_TRACE(5, "    cm->db0.stn_lock: %d", r[DB0_STN_LOCK]);
  CM_TRACE(5, "     cm->db0.pgm_msg: %d", r[DB0_PGM_MSG]);
}
}  // namespace

// Builds the complete file in memory, header first, and writes it in one call. The result is 0, or
// -1 when memory, the open or the write fails.
int copy_cm_data() {
  vx::printf("copy_cm_data called...\n");
  QCm* cm = q_cm_get_handle();
  int size = data_size(cm);
  std::unique_ptr<uint8_t[]> f(new (std::nothrow) uint8_t[kHead + size]);
  if (!f) {
    vx::printf("No memory for cm_backup!!\n");
    return -1;
  }
  std::memcpy(f.get(), kMark, 4);
  f[4] = (uint8_t)(kFormat >> 8);
  f[5] = (uint8_t)kFormat;
  q_put_be32(f.get() + 6, (uint32_t)size);
  // The codec starts behind the 10 header bytes and is bounded by the data size alone.
  Codec c{f.get() + kHead, size};
  c.reading = false;
  visit(c, cm);
  int fd = q_io_fs_fopen(Q_CM_BACKUP_FILE, "w");
  if (fd <= 0) {
    q_assert_failed("fd > 0", __FILE__, __LINE__);
    return -1;
  }
  int n = q_io_fs_write(fd, f.get(), kHead + size);
  q_io_fs_close(fd);
  // A short write counts as a failure. The partial file stays behind, but load_cm_data refuses it
  // because its length does not match.
  if (n != kHead + size) {
    q_assert_failed("write == size", __FILE__, __LINE__);
    return -1;
  }
  vx::printf("copy_cm_data: file write success!!\n");
  trace_station(cm);
  return 0;
}

// Reads and checks the whole file before the handle is touched, so a refused dump changes nothing.
// The size it expects comes from the same dry run that the writer uses.
int load_cm_data() {
  vx::printf("load_cm_data called...\n");
  QCm* cm = q_cm_get_handle();
  int size = data_size(cm);
  int fd = q_io_fs_fopen(Q_CM_BACKUP_FILE, "r");
  if (fd <= 0) {
    q_assert_failed("fd > 0", __FILE__, __LINE__);
    vx::printf("load_cm_data: %s cannot be opened; the handle is unchanged\n", Q_CM_BACKUP_FILE);
    return -1;
  }
  // The extra byte exposes a file that is too long: it would give kHead + size + 1 bytes, which
  // the last check refuses.
  std::unique_ptr<uint8_t[]> f(new uint8_t[kHead + size + 1]);
  int n = q_io_fs_read(fd, f.get(), kHead + size + 1);
  q_io_fs_close(fd);
  const char* why = nullptr;
  // The length is tested first, so the header bytes are examined only when all ten were read.
  if (n < kHead || std::memcmp(f.get(), kMark, 4) != 0) why = "it is not a dump of the call manager";
  else if ((f[4] << 8 | f[5]) != kFormat ||
           ((uint32_t)f[6] << 24 | f[7] << 16 | f[8] << 8 | f[9]) != (uint32_t)size)
    why = "it is of another format";
  else if (n != kHead + size) why = "its size is not that of the dump";
  if (why) {
    vx::printf("load_cm_data: %s: %s; the handle is unchanged\n", Q_CM_BACKUP_FILE, why);
    return -1;
  }
  // the passwords the handle holds stay
  char passwd[sizeof cm->phone_setup.passwd];
  uint8_t pswd_iap[4], pswd_kp[4];
  std::memcpy(passwd, cm->phone_setup.passwd, sizeof passwd);
  std::memcpy(pswd_iap, cm->db0 + DB0_PSWD, 4);
  std::memcpy(pswd_kp, cm->db0 + Q_CM_DB0_KP_AT + DB0KP_PSWD, 4);
  {
    // Held over the whole copy, so no other holder of this mutex meets a half-loaded handle. The
    // slow file access is already over by then.
    q_vxworks_mutex_lock(cm->app_cm_mutex);
    Codec c{f.get() + kHead, size};
    c.reading = true;
    visit(c, cm);
    // The blanks in visit already leave these bytes alone on a read. Putting the saved copies back
    // keeps the passwords even if a section should come to cover them.
    std::memcpy(cm->phone_setup.passwd, passwd, sizeof passwd);
    std::memcpy(cm->db0 + DB0_PSWD, pswd_iap, 4);
    std::memcpy(cm->db0 + Q_CM_DB0_KP_AT + DB0KP_PSWD, pswd_kp, 4);
    // The name comes from the file at its full width and may lack an end, so one is forced.
    cm->alias[sizeof cm->alias - 1] = 0;
    q_vxworks_mutex_unlock(cm->app_cm_mutex);
  }
  vx::printf("load_cm_data: file open success!!\n");
  trace_station(cm);
  return 0;
}

// Sets the handle and the voice side together. The value is cut to one byte, so 256 counts as off.
// It does not outlast the call: an audio stop clears the handle's flag, and outside IAP an audio
// start replaces it with the message's value.
void set_dtmf(int on) {
  QCm* cm = q_cm_get_handle();
  cm->dtmf_send = (uint8_t)on;
  vx::printf(cm->dtmf_send ? "DTMF send set !!!!\n" : "DTMF send unset !!!!\n");
  set_dtmf_use(cm->dtmf_send);
}

void q_cm_backup_shell_register() {
  sim::shell_add_symbol("copy_cm_data", &copy_cm_data);
  sim::shell_add_symbol("load_cm_data", &load_cm_data);
  sim::shell_add_symbol("set_dtmf", &set_dtmf);
}
