// The user-data transfer by TFTP (see userdata.h). Each file goes to the
// server as "<extension>-<file name>" in binary mode on the server's default
// port. A download is fetched into "<file>.part" and renamed over the file
// only once complete, so a broken transfer never damages the local copy.
#include "pform/application/main/userdata.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "bsp/flash/section_backup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/voice_services.h"
#include "vx_fs.h"
#include "vx_io.h"
#include "vx_tftp.h"
#include "vxworks.h"

char gConfig_files[USERDATA_SLOTS][USERDATA_NAME_LEN] = {
    "internal.ini",      "phone_info.ini",   "kv-alarm.dat",      "kv-conf-group.dat",
    "kv-speeddial.dat",  "kv-pbook-ind.dat", "kv-pbook-kor-grp.dat", "kv-pbook-clog.dat",
    "kv-pbook-dat.dat",  "kv-memo.dat",      "kv-sms-kp.dat",     "kv-sms-tx.dat",
    "kv-sms-rx.dat",     "keytonevol.dat",   "kv-outcode.dat",    "end_of_config",
};

namespace {

std::string local_path(const char* name) { return std::string("/configs/") + name; }

std::string remote_name(const char* name) {
  const char* ext = app_get_phone_id();
  return std::string(ext ? ext : "") + "-" + name;
}

// A name the server takes as one file of its folder: printable, without a
// path separator, not starting with a dot.
bool plain_file_name(const std::string& n) {
  if (n.empty() || n[0] == '.') return false;
  for (unsigned char c : n)
    if (c <= 0x20 || c >= 0x7F || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// The remote name of a file, or false (with a console line) when the
// extension number would make it something else than a plain file name.
bool checked_remote_name(const char* who, const std::string& local, std::string* out) {
  *out = remote_name(local.c_str());
  if (plain_file_name(*out)) return true;
  vx::printf("[%s]Refused remote file name [%s]: the extension number is not a plain name\n", who,
             out->c_str());
  return false;
}

bool timed_out() { return (errnoGet() & 0xFF) == vx::TFTP_ERRNO_TIMEOUT; }

bool list_end(int i) {
  return std::strncmp(gConfig_files[i], USERDATA_END, USERDATA_NAME_LEN) == 0;
}

// The slot's name, bounded by its 64 bytes.
std::string slot_name(int i) { return std::string(gConfig_files[i], strnlen(gConfig_files[i], USERDATA_NAME_LEN)); }

}  // namespace

void write_phone_info() {
  vx::FILE* f = vx::fopen(PHONE_INFO_PATH, "w+");
  if (!f) {
    vx::printf("[%s]Error to create phone_info.ini file\n", "write_phone_info");
    return;
  }
  const char* bell = sys_getenv("BELL_INDEX");
  char value[128];
  std::snprintf(value, sizeof value, "%s", bell ? bell : "");
  vx::fwrite(value, 1, std::strlen(value), f);
  vx::fclose(f);
}

void reload_phone_info() {
  vx::FILE* f = vx::fopen(PHONE_INFO_PATH, "r");
  if (!f) {
    vx::printf("[%s]Error to read phone_info.ini file\n", "reload_phone_info");
    return;
  }
  char buf[128];
  size_t n = vx::fread(buf, 1, sizeof buf - 1, f);
  vx::fclose(f);
  buf[n] = '\0';
  // the first word, at most 15 characters
  char word[16];
  size_t i = 0, w = 0;
  while (i < n && std::isspace((unsigned char)buf[i])) ++i;
  while (i < n && buf[i] && !std::isspace((unsigned char)buf[i]) && w < sizeof word - 1) word[w++] = buf[i++];
  word[w] = '\0';
  vx::printf("[%s]Reload Bell Index -> %s\n", "reload_phone_info", word);
  sys_setenv("BELL_INDEX", word);
}

void delete_phone_info() { vx::unlink(PHONE_INFO_PATH); }

int upload_userdata(const char* server) {
  if (!server || !platform_voice().IPisValid(server)) return USERDATA_BAD_SERVER;
  write_phone_info();
  int count = 0;
  for (int i = 0; i < USERDATA_SLOTS && !list_end(i); ++i) {
    std::string name = slot_name(i);
    if (name.empty()) continue;
    std::string path = local_path(name.c_str());
    std::string remote;
    if (!checked_remote_name("upload_userdata", name, &remote)) return USERDATA_TFTP_ERROR;
    int fd = vx::open(path.c_str(), vx::VX_O_RDONLY, 0);
    if (fd < 0) {
      vx::printf("[%s]Error to open [%s](fd=%d)\n", "upload_userdata", path.c_str(), -1);
      continue;
    }
    int r = vx::tftpCopy(server, 0, remote.c_str(), "put", "binary", fd);
    int err = errnoGet();
    vx::fs_close(fd);
    ++count;
    if (r != OK) {
      errnoSet(err);
      vx::printf("[%s]TFTP Err(result=%d)\n", "upload_userdata", r);
      return timed_out() ? USERDATA_TIMEOUT : USERDATA_TFTP_ERROR;
    }
    vx::printf("[%s]UPLOAD - [%s]\n", "upload_userdata", path.c_str());
  }
  return count;
}

int download_userdata(const char* server) {
  if (!server || !platform_voice().IPisValid(server)) return USERDATA_BAD_SERVER;
  int count = 0;
  for (int i = 0; i < USERDATA_SLOTS && !list_end(i); ++i) {
    std::string name = slot_name(i);
    if (name.empty()) continue;
    std::string path = local_path(name.c_str());
    std::string part = path + ".part";
    std::string remote;
    if (!checked_remote_name("download_userdata", name, &remote)) return USERDATA_TFTP_ERROR;
    if (section_backup_reserved(path.c_str())) {
      vx::printf("[%s]Refused [%s]: the name is reserved for the flash's own backups\n", "download_userdata",
                 path.c_str());
      continue;
    }
    int fd = vx::open(part.c_str(), vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0644);
    if (fd < 0) {
      vx::printf("[%s]Error to open [%s](fd=%d)\n", "download_userdata", path.c_str(), -1);
      continue;
    }
    int r = vx::tftpCopy(server, 0, remote.c_str(), "get", "binary", fd);
    int err = errnoGet();
    int c = vx::fs_close(fd);
    if (r == OK && c != 0) {
      r = ERROR;  // the fetched file could not be completed on the volume
      err = vx::S_tftpLib_INVALID_DESCRIPTOR;
    }
    if (r == OK) {
      // replace the file whole; a volume that refuses to rename over a file
      // gets the old one removed first
      if (vx::rename(part.c_str(), path.c_str()) != 0) {
        vx::unlink(path.c_str());
        if (vx::rename(part.c_str(), path.c_str()) != 0) {
          // the fetched copy stays as <file>.part: it is the only one left
          vx::printf("[%s]Error to rename [%s]\n", "download_userdata", part.c_str());
          continue;
        }
      }
    }
    if (r == OK) {
      ++count;
      vx::printf("[%s]DOWNLOAD - [%s]\n", "download_userdata", path.c_str());
      continue;
    }
    vx::unlink(part.c_str());
    errnoSet(err);
    vx::printf("[%s]TFTP Err(result=%d)\n", "download_userdata", r);
    if (timed_out()) return USERDATA_TIMEOUT;
  }
  reload_phone_info();
  delete_phone_info();
  return count;
}
