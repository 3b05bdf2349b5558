// The two alternating task-trace files: records are appended to the current
// file until it counts 500 lines, then writing switches to the other file,
// which is emptied first. The boot-environment key SAVE_LOG_INDEX names the
// current one. Only the LOG task writes them.
#include <cstdio>
#include <cstring>
#include <new>

#include "bsp/flash/sys_env.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/main/log_internal.h"
#include "vx_fs.h"
#include "vx_io.h"
#include "vx_tftp.h"
#include "vxworks.h"

// Switching rests on a line count taken from the current file itself before each record, so the
// position in the file survives a restart without a stored counter. The saved index picks the file
// for writing, viewing and upload alike, and a switch stores the new index before the other file
// is opened. Writing, viewing and clearing first stop the background reclaim, then touch the
// files.
int log_count = 0;

namespace {

// Limits the directory check to the first record after start; clear_tt_msg makes its own check.
bool g_dir_made = false;

const char* index_text() {
  const char* v = sys_getenv("SAVE_LOG_INDEX");
  return v ? v : "1";
}

// Any value other than "2", including a missing key, selects the first file.
bool current_is_two() { return std::strcmp(index_text(), "2") == 0; }

const char* path_of(bool two) { return two ? TT_LOG_PATH_2 : TT_LOG_PATH_1; }

void default_index() {
  if (!sys_getenv("SAVE_LOG_INDEX")) sys_setenv("SAVE_LOG_INDEX", "1");
}

bool exists(const char* path) {
  vx::FileStat st;
  return vx::stat(path, &st) == 0;
}

void make_dir() {
  if (!exists(LOG_DIR)) vx::mkdir(LOG_DIR);
}

}  // namespace

// A missing or empty file gives 1, the line number its first record will carry.
int print_sizeof_save() {
  int lines = 0;
  vx::FILE* f = vx::fopen(path_of(current_is_two()), "r");
  if (f) {
    unsigned char buf[4096];
    bool end = false;
    while (!end) {
      size_t n = vx::fread(buf, 1, sizeof buf, f);
      if (n == 0) break;
      for (size_t i = 0; i < n; ++i) {
        if (buf[i] == 0xFF) { end = true; break; }  // erased flash reads as 0xFF
        if (buf[i] == '\n') ++lines;
      }
    }
    vx::fclose(f);
  }
  return lines + 1;
}

void save_tt_log(const char* text) {
  if (!text) text = "";
  stop_doreclaim_task();
  default_index();
  if (!g_dir_made) {
    make_dir();
    g_dir_made = true;
  }
  // A record adds five newlines plus those in its text. With one-line texts the counts run 1, 6,
  // 11 and so on; the 100th record is written at 496, and the next call finds 501 and switches.
  log_count = print_sizeof_save();
  vx::FILE* f;
  const char* path;
  if (log_count < TT_LOG_SWITCH_LINES) {
    path = path_of(current_is_two());
    f = vx::fopen(path, "a+");
  } else {
    bool two = !current_is_two();
    sys_setenv("SAVE_LOG_INDEX", two ? "2" : "1");
    // The "w" below empties the file, so its first record is numbered as in a new one.
    log_count = 1;
    path = path_of(two);
    f = vx::fopen(path, "w");
  }
  if (!f) {
    logMsg("___ Error : cannot open %s (errno 0x%x), trace record lost\n", reinterpret_cast<intptr_t>(path),
           errnoGet());
    return;
  }
  char stamp[32];
  // The time text is one shared static buffer that every call rewrites, so it is copied at once.
  std::snprintf(stamp, sizeof stamp, "%s", platform_cm().phone_get_time());
  if (vx::fprintf(f, "\n\n[%04d] %s %s", log_count, stamp, text) < 0 || vx::fputs("\n\n\n", f) < 0)
    logMsg("___ Error : cannot write %s (errno 0x%x)\n", reinterpret_cast<intptr_t>(path), errnoGet());
  vx::fclose(f);
}

void view_tt_msg() {
  stop_doreclaim_task();
  default_index();
  vx::FILE* f = vx::fopen(path_of(current_is_two()), "r");
  if (!f) return;
  char buf[1024];
  for (;;) {
    size_t n = vx::fread(buf, 1, sizeof buf - 1, f);
    if (n == 0) break;
    vx::write_console(buf, n);
  }
  vx::fclose(f);
}

void clear_tt_msg() {
  stop_doreclaim_task();
  make_dir();
  vx::unlink(TT_LOG_PATH_1);
  vx::unlink(TT_LOG_PATH_2);
  sys_setenv("SAVE_LOG_INDEX", "1");
  if (vx::FILE* f = vx::fopen(TT_LOG_PATH_1, "w")) vx::fclose(f);
  if (vx::FILE* f = vx::fopen(TT_LOG_PATH_2, "w")) vx::fclose(f);
}

// Returns 0 on success, 1 for a missing name or server, 2 when the file cannot be opened, 3
// without memory, 4 when the transfer cannot begin, 5 on a failed write and 6 on a failed end.
int tftp_log_get(const char* remote_name, const char* server, int current) {
  if (!remote_name || !*remote_name || !server || !*server) return 1;
  bool two = current_is_two();
  // A zero current asks for the file not being written, which holds the older records.
  if (!current) two = !two;
  const char* path = path_of(two);
  vx::FileStat st;
  vx::FILE* f = vx::fopen(path, "r");
  if (!f) return 2;
  if (vx::fstat(vx::fileno(f), &st) != 0) st.st_size = 0;
  size_t size = st.st_size > 0 ? (size_t)st.st_size : 0;
  // The extra byte keeps the allocation non-zero for an empty file.
  char* data = new (std::nothrow) char[size + 1];
  if (!data) {
    vx::fclose(f);
    return 3;
  }
  size_t have = 0;
  while (have < size) {
    size_t n = vx::fread(data + have, 1, size - have, f);
    if (n == 0) break;
    have += n;
  }
  vx::fclose(f);
  vx::printf("path_name = %s\n", path);
  vx::TftpTransfer* t = vx::tftp_put_begin(server, 0, remote_name, "ascii");
  if (!t) {
    vx::printf("cannot tftp server\n");
    delete[] data;
    return 4;
  }
  set_busy_by_user_flag();
  int result = 0;
  // Sends only what was read: 10,000 bytes go as 4096, 4096 and 1808.
  for (size_t off = 0; off < have;) {
    size_t piece = have - off > 4096 ? 4096 : have - off;
    if (vx::tftp_put_write(t, data + off, piece) != (int)piece) {
      vx::printf("error writing tftp file\n");
      result = 5;
      break;
    }
    vx::printf(".");
    off += piece;
  }
  delete[] data;
  // a transfer that could not take all the data is abandoned, not sent short
  if (vx::tftp_put_end(t, result == 0) != 0 && result == 0) {
    vx::printf("tftp transfer failed (errno 0x%x)\n", errnoGet());
    result = 6;
  }
  return result;
}
