// The error log of the last 100 lines and the in-memory log of the last 500
// messages the call manager did not understand.
//
// The error log's file is the block's exact image (8,080 bytes). It is
// rewritten through a copy: the file is renamed to log_err_msg.bak, written
// anew, and the copy deleted. A power cut in between leaves the new file
// missing or short; the load then takes the .bak copy, so no line is lost.
#include <cstdio>
#include <cstring>

#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/main/log_internal.h"
#include "pform/application/main/syslog.h"
#include "pform/application/prov/upgrade_state.h"
#include "vx_fs.h"
#include "vx_io.h"
#include "vxworks.h"

unsigned char save_log_block[ERRLOG_FILE_BYTES];
uint32_t save_rec_index = 0;
char save_unknown_msg_block[UNKNOWN_SLOTS][80];
uint32_t save_unknown_msg_index = 0;

namespace {

bool g_loaded = false;
SEM_ID g_errlog_lock = nullptr;
SEM_ID g_unknown_lock = nullptr;

SEM_ID lock_of(SEM_ID* s) {
  // made on first use; a race between two first users is harmless here,
  // since every caller before the LOG task exists is the start-up task
  if (!*s) *s = semMCreate(SEM_Q_PRIORITY | SEM_INVERSION_SAFE);
  return *s;
}

struct Hold {
  SEM_ID s;
  explicit Hold(SEM_ID sem) : s(sem) { semTake(s, WAIT_FOREVER); }
  ~Hold() { semGive(s); }
};

void put_index(uint32_t v) {
  save_log_block[ERRLOG_INDEX_OFFSET + 0] = (unsigned char)(v >> 24);
  save_log_block[ERRLOG_INDEX_OFFSET + 1] = (unsigned char)(v >> 16);
  save_log_block[ERRLOG_INDEX_OFFSET + 2] = (unsigned char)(v >> 8);
  save_log_block[ERRLOG_INDEX_OFFSET + 3] = (unsigned char)v;
}

uint32_t get_index() {
  const unsigned char* p = save_log_block + ERRLOG_INDEX_OFFSET;
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

char* slot(int i) { return reinterpret_cast<char*>(save_log_block + i * ERRLOG_SLOT_BYTES); }

void rule() { logMsg("===============================================\n"); }

// Reads a whole block image from a file: 1 when 8,080 bytes came (a longer
// file gives its first 8,080), 0 when the file is short, -1 when it cannot
// be opened.
int read_image(const char* path, unsigned char* out) {
  int fd = vx::open(path, vx::VX_O_RDONLY, 0);
  if (fd < 0) return -1;
  size_t got = 0;
  while (got < ERRLOG_FILE_BYTES) {
    int n = vx::read(fd, out + got, ERRLOG_FILE_BYTES - got);
    if (n <= 0) break;
    got += (size_t)n;
  }
  vx::fs_close(fd);
  return got == ERRLOG_FILE_BYTES ? 1 : 0;
}

bool exists(const char* path) {
  vx::FileStat st;
  return vx::stat(path, &st) == 0;
}

void load_locked() {
  save_rec_index = 0;
  std::memset(save_log_block, 0, sizeof save_log_block);
  static unsigned char image[ERRLOG_FILE_BYTES];
  int main_file = read_image(ERRLOG_PATH, image);
  if (main_file == 0) vx::unlink(ERRLOG_PATH);  // short: deleted, as an empty log
  if (main_file != 1) {
    // a rewrite cut short by a restart: the copy made before it holds the log
    if (read_image(ERRLOG_BAK_PATH, image) == 1) {
      logMsg("___ Init dbg_log_message from %s\n", reinterpret_cast<intptr_t>(ERRLOG_BAK_PATH));
      main_file = 1;
    }
  }
  if (main_file < 0) {
    logMsg("___Error : Init dbg_log_message by NULL (next index:%d)\n", 0);
    return;
  }
  if (main_file == 1) {
    std::memcpy(save_log_block, image, sizeof save_log_block);
    save_rec_index = get_index();
  } else {
    std::memset(save_log_block, 0, sizeof save_log_block);
    save_rec_index = 0;
  }
  rule();
  logMsg("OK : Init dbg_log_message from file (next index:%d)\n", (intptr_t)save_rec_index);
  rule();
}

// Writes the block through the .bak copy; the copy goes only once the new
// file is complete.
void save_file_locked() {
  if (!exists(LOG_DIR)) vx::mkdir(LOG_DIR);
  if (exists(ERRLOG_PATH)) {
    // a .bak left by a cut after a complete write is older than the file
    if (exists(ERRLOG_BAK_PATH)) vx::unlink(ERRLOG_BAK_PATH);
    vx::rename(ERRLOG_PATH, ERRLOG_BAK_PATH);
  }
  int fd = vx::open(ERRLOG_PATH, vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0644);
  if (fd < 0) {
    logMsg("___ Error : cannot create %s (errno 0x%x)\n", reinterpret_cast<intptr_t>(ERRLOG_PATH), errnoGet());
    return;
  }
  size_t done = 0;
  while (done < ERRLOG_FILE_BYTES) {
    int n = vx::write(fd, save_log_block + done, ERRLOG_FILE_BYTES - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  vx::fs_close(fd);
  if (done != ERRLOG_FILE_BYTES) {
    // keep the .bak: the load takes it while this file is short
    logMsg("___ Error : Write error_log_message to file (%d of %d bytes)\n", (intptr_t)done,
           ERRLOG_FILE_BYTES);
    return;
  }
  vx::unlink(ERRLOG_BAK_PATH);
  logMsg("___ OK : Write error_log_message to file (next index:%d)\n", (intptr_t)save_rec_index);
}

}  // namespace

void errlog_forget() {
  {
    Hold h(lock_of(&g_errlog_lock));
    g_loaded = false;
  }
  Hold h(lock_of(&g_unknown_lock));
  std::memset(save_unknown_msg_block, 0, sizeof save_unknown_msg_block);
  save_unknown_msg_index = 0;
}

void initErrLog() {
  Hold h(lock_of(&g_errlog_lock));
  load_locked();
  g_loaded = true;
}

void errlog_load_once() {
  Hold h(lock_of(&g_errlog_lock));
  if (!g_loaded) {
    load_locked();
    g_loaded = true;
  }
}

void save_error_log(const char* text) {
  if (!text) text = "";
  Hold h(lock_of(&g_errlog_lock));
  if (!g_loaded) {
    load_locked();
    g_loaded = true;
  }
  char line[128];
  std::snprintf(line, sizeof line, "%03u %s %s", (unsigned)save_rec_index, platform_cm().phone_get_time(), text);
  send_log_to_outside(text);
  if (get_upgrade_running()) return;
  if (save_rec_index >= ERRLOG_SLOTS) {
    logMsg("___ Error : save_rec_index (%d)\n", (intptr_t)save_rec_index);
    save_rec_index = 0;
    return;
  }
  line[ERRLOG_SLOT_BYTES - 1] = '\0';
  char* s = slot((int)save_rec_index);
  std::memset(s, 0, ERRLOG_SLOT_BYTES);
  std::memcpy(s, line, std::strlen(line));
  save_rec_index = (save_rec_index + 1) % ERRLOG_SLOTS;
  put_index(save_rec_index);
  if (is_doreclaim_task_exist()) {
    send_syslog_error("Pending save log_msg !!");
    vx::printf("___Pending save log_msg!!\n");
    return;
  }
  save_file_locked();
}

void view_log_msg() {
  Hold h(lock_of(&g_errlog_lock));
  int shown = 0;
  for (int i = 0; i < ERRLOG_SLOTS; ++i) {
    char* s = slot(i);
    if (!s[0]) continue;
    char line[ERRLOG_SLOT_BYTES];
    std::memcpy(line, s, ERRLOG_SLOT_BYTES - 1);
    line[ERRLOG_SLOT_BYTES - 1] = '\0';
    vx::printf("%s\n", line);
    ++shown;
  }
  if (!shown) vx::printf("___ There is no saved log message !!\n");
}

void clear_log_msg() {
  Hold h(lock_of(&g_errlog_lock));
  std::memset(save_log_block, 0, sizeof save_log_block);
  if (is_doreclaim_task_exist()) {
    vx::printf("___Pending clear log_msg as doreclaim task running!!\n");
    return;
  }
  vx::unlink(ERRLOG_PATH);
  save_rec_index = 0;
  vx::printf("___ clear_log_message  (rec_index:%d)\n", 0);
}

void save_unknown_msg_log(const char* text) {
  if (!text) text = "";
  Hold h(lock_of(&g_unknown_lock));
  char line[128];
  std::snprintf(line, sizeof line, "%03u %s %s", (unsigned)save_unknown_msg_index, platform_cm().phone_get_time(), text);
  send_log_to_outside(text);
  if (!text[0]) {
    logMsg("___ Error : NULL unknown_msg\n");
    return;
  }
  if (save_unknown_msg_index >= UNKNOWN_SLOTS) {
    logMsg("___ Error : Save unknown_msg (index:%d)\n", (intptr_t)save_unknown_msg_index);
    return;
  }
  char* s = save_unknown_msg_block[save_unknown_msg_index];
  std::memset(s, 0, 80);
  std::memcpy(s, line, strnlen(line, 79));
  save_unknown_msg_index = (save_unknown_msg_index + 1) % UNKNOWN_SLOTS;
  logMsg("___ OK : Save unknown_msg  (next index:%d)\n", (intptr_t)save_unknown_msg_index);
}

void view_unknown_msg() {
  Hold h(lock_of(&g_unknown_lock));
  int shown = 0;
  for (int i = 0; i < UNKNOWN_SLOTS; ++i) {
    if (!save_unknown_msg_block[i][0]) continue;
    vx::printf("%.79s\n", save_unknown_msg_block[i]);
    ++shown;
  }
  if (!shown) vx::printf("___ There is no saved unknown message !!\n");
}

void clear_unknown_msg() {
  Hold h(lock_of(&g_unknown_lock));
  std::memset(save_unknown_msg_block, 0, sizeof save_unknown_msg_block);
  save_unknown_msg_index = 0;
  vx::printf("___ clear unknown_msg_block  (rec_index:%d)\n", 0);
}
