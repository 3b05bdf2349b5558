// Whole-file fetches into memory by TFTP, by FTP, or from the flash's fixed
// DSP area, for the DSP loader and the VLAN command file.
#include "pform/application/net/netutl_retrieve.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bsp/flash/flash_hw.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/sys_env.h"
#include "vx_fs.h"
#include "vx_ftplib.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vx_tftp.h"
#include "vxworks.h"

namespace {

// Loads whole files into heap memory described by an hwu_image_desc. hwu_retrieve_image releases
// the previous buffer, resets the descriptor but for its kind, and goes to TFTP or flash; the FTP
// path is entered by its own function. TFTP grows the buffer as pieces arrive, while FTP first
// finds the size in a directory listing, allocates once and then transfers. Results are 1 or 0,
// and a failed transfer may leave a partial buffer in the descriptor, which its owner still has to
// free.
void reset(hwu_image_desc* d, uint32_t method) {
  uint32_t kind = d->kind;
  *d = hwu_image_desc{};
  d->kind = kind;
  d->method = method;
}

// Splits at the last "/" or "\": false when the path holds no separator.
bool split_path(const char* path, std::string* dir, std::string* file) {
  const char* s = nullptr;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') s = p;
  if (!s) {
    *file = path;
    return false;
  }
  dir->assign(path, size_t(s - path));
  *file = s + 1;
  return true;
}

// Sets the caller's variable to -1, so a second close of the same descriptor does nothing.
void close_fd(int& fd) {
  if (fd >= 0) vx::close(fd);
  fd = -1;
}

}  // namespace

// A size of 0 still asks for one byte, so null means only that memory ran out.
void* hwu_malloc(uint32_t size) { return std::malloc(size ? size : 1); }
void hwu_free(void* p) {
  if (p) std::free(p);
}

uint32_t hwu_get_retrieval_method(uint32_t, char* name) {
  // The caller's buffer must hold at least 6 bytes.
  if (name) std::strcpy(name, "flash");
  return HWU_METHOD_FLASH;
}

int hwu_retrieve_image(uint32_t method, hwu_image_desc* d, const char* name) {
  if (!d) return 0;
  // Any method but HWU_METHOD_NONE means the descriptor may own a buffer, which is freed here. A
  // descriptor with uninitialised contents must therefore not be passed in.
  if (d->method != HWU_METHOD_NONE) hwu_free(d->buffer);
  reset(d, method);
  if (!name) name = "";
  switch (method) {
    case HWU_METHOD_TFTP:
      vx::printf("Source: TFTP server, file: %s\n", name);
      return hwu_retrieve_tftp_image(d, name);
    case HWU_METHOD_FLASH:
      vx::printf("[BOOTMSG] Source: Fixed Flash Area, file: %s\n", name);
      return hwu_retrieve_flash_image(d, name);
    default: return 0;
  }
}

int hwu_retrieve_tftp_image(hwu_image_desc* d, const char* path) {
  if (!d || !path || !*path) return 0;
  const char* server = sys_getenv("IPA_SVR");
  if (!server || !*server) return 0;
  std::string dir, file;
  if (!split_path(path, &dir, &file) && !sys_getenv("FTP_SERVER_DIR")) return 0;
  return hwu_get_tftp_image(server, path, d);
}

int hwu_get_tftp_image(const char* server, const char* path, hwu_image_desc* d) {
  if (!server || !path || !d) return 0;
  int data = -1, err = -1;
  if (vx::tftpXfer(server, 0, path, "get", "binary", &data, &err) != OK) return 0;
  uint8_t* buf = nullptr;
  uint32_t got = 0;
  bool ok = true;
  for (;;) {
    uint8_t piece[HWU_PIECE];
    int n = vx::read(data, piece, sizeof piece);
    if (n <= 0) break;
    // Tested before growing: a file of exactly HWU_RETRIEVE_MAX bytes is accepted, one byte more
    // ends the transfer as failed.
    if (got + uint32_t(n) > HWU_RETRIEVE_MAX) {
      ok = false;  // too big to hold
      break;
    }
    // Held in a second pointer because a failed realloc leaves the old block allocated, and
    // assigning to buf would lose its only address.
    auto* grown = static_cast<uint8_t*>(std::realloc(buf, got + uint32_t(n)));
    if (!grown) {
      ok = false;  // a failed growth ends the transfer; what came is kept for freeing
      break;
    }
    buf = grown;
    std::memcpy(buf + got, piece, size_t(n));
    got += uint32_t(n);
  }
  close_fd(data);  // abandons a transfer cut short
  char etext[64];
  // The read loop ends alike for a complete and a failed transfer, so the error channel decides:
  // any text on it means failure. After a transfer cut short here the call does not wait.
  int en = vx::recv(err, etext, sizeof etext, ok ? 0 : MSG_DONTWAIT);
  close_fd(err);
  d->buffer = buf;
  d->size = got;
  d->end = buf ? buf + got - 1 : nullptr;
  // An empty file leaves buf null and counts as a failure.
  return ok && en <= 0 && buf ? 1 : 0;
}

int hwu_retrieve_flash_image(hwu_image_desc* d, const char* /*name*/) {
  if (!d) return 0;
  uint32_t base = 0, section = 0;
  if (FMMGetSectionInfo("DSP", &base, &section) != 0) return 0;
  const char* sz = sys_getenv("DSP_SIZE");
  // A missing, empty or non-numeric DSP_SIZE becomes 0 and is refused.
  unsigned long want = sz ? std::strtoul(sz, nullptr, 10) : 0;
  if (want == 0 || want > section) return 0;  // never past the section
  // Lives until the function returns, so it spans the range check and the copy.
  FlashLock lock;
  const uint8_t* p = flash_ptr(base);
  if (!p || !flash_range_in_flash(base, uint32_t(want))) return 0;
  auto* buf = static_cast<uint8_t*>(hwu_malloc(uint32_t(want)));
  if (!buf) return 0;
  std::memcpy(buf, p, want);
  d->buffer = buf;
  d->size = uint32_t(want);
  d->end = buf + want;
  return 1;
}

int hwu_retrieve_ftp_image(hwu_image_desc* d, const char* path) {
  if (!d || !path || !*path) return 0;
  const char* server = sys_getenv("IPA_SVR");
  if (!server || !*server) {
    vx::printf("error: no server IP address\n");
    return 0;
  }
  const char* user = sys_getenv("FTP_SERVER_USER");
  const char* pass = sys_getenv("FTP_SERVER_PASS");
  if (!user || !pass) return 0;
  std::string dir, file;
  if (!split_path(path, &dir, &file)) {
    const char* env_dir = sys_getenv("FTP_SERVER_DIR");
    if (!env_dir) return 0;
    dir = env_dir;
  }
  // copies: the keys' texts may change while the transfer runs
  std::string u = user, pw = pass;
  uint32_t size = hwu_get_ftp_file_size(server, u.c_str(), pw.c_str(), dir.c_str(), file.c_str());
  int ok = 0;
  // A size of 0 stands for a file not found, an unreadable size or a failed session; the limit is
  // checked before memory is taken.
  if (size > 0 && size <= HWU_RETRIEVE_MAX) {
    // A buffer already in the descriptor is not released here, so the caller must have freed it.
    // The new one stays there even if the transfer fails.
    d->buffer = static_cast<uint8_t*>(hwu_malloc(size));
    if (d->buffer) ok = hwu_get_ftp_image(server, u.c_str(), pw.c_str(), dir.c_str(), file.c_str(), d, size);
  }
  // Overwrites the local password copy before the string gives up its memory.
  std::fill(pw.begin(), pw.end(), '\0');
  return ok;
}

namespace {

// Finds the file's line in a listing and reads its size: the fifth
// blank-separated field. True when the line was the file's.
bool size_of_line(const std::string& line, const char* file, uint32_t* size) {
  // The last word of the line must equal the file name, so names with blanks do not match. In
  // "-rw-r--r-- 1 ftp ftp 48213 Jan 1 00:00 dsp.bin" the name is dsp.bin, four fields are skipped
  // and the fifth gives 48213.
  size_t e = line.find_last_not_of(" \t\n");
  if (e == std::string::npos) return false;
  size_t b = line.find_last_of(" \t", e);
  b = b == std::string::npos ? 0 : b + 1;
  if (line.compare(b, e + 1 - b, file) != 0) return false;
  size_t p = 0;
  for (int field = 0; field < 4; ++field) {
    p = line.find_first_not_of(" \t", p);
    if (p == std::string::npos) return false;
    p = line.find_first_of(" \t", p);
    if (p == std::string::npos) return false;
  }
  p = line.find_first_not_of(" \t", p);
  if (p == std::string::npos || line[p] < '0' || line[p] > '9') return false;
  // Digits are taken only until the value passes 32 bits; such a size is stored as 0, which
  // callers treat as unknown.
  unsigned long long v = 0;
  while (p < line.size() && line[p] >= '0' && line[p] <= '9' && v <= 0xFFFFFFFFull) v = v * 10 + unsigned(line[p++] - '0');
  *size = v > 0xFFFFFFFFull ? 0 : uint32_t(v);
  return true;
}

constexpr size_t kLineMax = 1024;  // a longer listing line is cut there

}  // namespace

uint32_t hwu_get_ftp_file_size(const char* server, const char* user, const char* password, const char* directory,
                               const char* file) {
  if (!server || !user || !password || !directory || !file || !*file) return 0;
  int ctrl = vx::ftpHookup(server);
  if (ctrl < 0) return 0;
  uint32_t size = 0;
  bool found = false;
  int data = -1;
  // The data socket has to be ready before LIST is sent, because the server connects back to it.
  // Only a preliminary reply means that a listing follows.
  if (vx::ftpLogin(ctrl, user, password, "") == OK && (data = vx::ftpDataConnInit(ctrl)) >= 0 &&
      vx::ftpCommand(ctrl, "LIST %s", directory) == vx::FTP_PRELIM) {
    // Replaces the listening socket by the connected one that carries the listing.
    data = vx::ftpDataConnGet(data);
    std::string line;
    char piece[HWU_PIECE];
    for (;;) {
      int n = vx::recv(data, piece, sizeof piece, 0);
      if (n <= 0) break;
      for (int i = 0; i < n && !found; ++i) {
        // With CR LF endings the LF closes an empty line, which size_of_line refuses.
        if (piece[i] == '\r' || piece[i] == '\n') {
          found = size_of_line(line, file, &size);
          line.clear();
        } else if (line.size() < kLineMax) {
          line += piece[i];
        }
      }
      if (found) break;
    }
    // The last line may come without a line end and would otherwise be missed.
    if (!found && !line.empty()) found = size_of_line(line, file, &size);
    close_fd(data);
    // Takes the listing's closing reply off the control connection, so that it is not mistaken for
    // the answer to QUIT.
    vx::ftpReplyGet(ctrl, 1);
  }
  // Needed when login or LIST failed after the socket was opened; after a listing it is already
  // -1.
  close_fd(data);
  vx::ftpCommand(ctrl, "QUIT");
  close_fd(ctrl);
  return found ? size : 0;
}

// The caller provides d->buffer with room for at least `size` bytes; this function neither
// allocates nor frees it.
int hwu_get_ftp_image(const char* server, const char* user, const char* password, const char* directory,
                      const char* file, hwu_image_desc* d, uint32_t size) {
  if (!d || !d->buffer || !size) return 0;
  int ctrl = -1, data = -1;
  if (vx::ftpXfer(server, user, password, "", "RETR %s", directory, file, &ctrl, &data) != OK) return 0;
  uint32_t got = 0;
  bool at_end = false;
  for (;;) {
    // The request never exceeds the room left: with 1 byte missing only 1 is asked for, so the
    // buffer cannot overflow.
    uint32_t want = size - got < uint32_t(HWU_PIECE) ? size - got : uint32_t(HWU_PIECE);
    if (want == 0) {
      // the expected size has come: the stream should end now
      char extra;
      // Probes for one byte more; if it arrives, the file is longer than the listing said and the
      // transfer fails.
      at_end = vx::recv(data, &extra, 1, 0) <= 0;
      break;
    }
    int n = vx::recv(data, d->buffer + got, want, 0);
    if (n <= 0) {
      // An orderly end before the expected size is accepted, so a shorter file can succeed;
      // d->size then holds what really came.
      at_end = n == 0;
      break;
    }
    got += uint32_t(n);
  }
  close_fd(data);
  int ok = 0;
  // The closing reply is awaited only after the stream has ended, and only a completion reply
  // makes the transfer good.
  if (at_end) ok = vx::ftpReplyGet(ctrl, 0) == vx::FTP_COMPLETE ? 1 : 0;
  vx::ftpCommand(ctrl, "QUIT");
  close_fd(ctrl);
  d->size = got;
  d->end = got ? d->buffer + got - 1 : d->buffer;
  return ok;
}
