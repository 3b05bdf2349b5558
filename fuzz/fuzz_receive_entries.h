// Entry functions that feed arbitrary bytes to what the telephone reads from
// its DSP and from a download: the DSP's control messages as the DSPR task
// copies them out of the DSP-to-host FIFO, the upgrade file's prefix and
// header, the upgrade descriptions, the download script and the lines of
// the auto-upload dialogue. The libFuzzer
// targets and the replay of the committed corpus call them; the caller has
// started the storage of a fresh telephone (receive_world_start).
#pragma once
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "fuzz/fuzz_put_file.h"
#include "pform/application/dsp/dsp_d2m.h"
#include "pform/application/dsp/dsp_hpi.h"
#include "pform/application/dsp/dsp_msg.h"
#include "pform/application/prov/autoupload.h"
#include "pform/application/prov/upgrade_image.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_script.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "sim/volume.h"
#include "vx_fs.h"

namespace fuzz_entry {

// A fresh flash image and /configs in the folder `dir` (which exists), and
// the storage steps of the board start-up. The caller has the kernel up.
inline bool receive_world_start(const std::string& dir) {
  if (!sim::flash_open(dir + "/flash.bin")) return false;
  board_storage_startup(STORAGE_ALL_STEPS & ~STORAGE_RESTORE_RECORD);
  EnvInit();
  return sim::volume_mount_host_dir(dir + "/configs") != nullptr;
}

// What each of these libFuzzer targets does once at its start: the console
// quiet, the clock in manual mode (as the tests: it moves only when told),
// a fresh kernel and the storage of a fresh telephone in a new folder below
// $TMPDIR. Aborts when the storage cannot start.
inline void fuzz_process_start(const char* target) {
  const char* tmp = std::getenv("TMPDIR");
  std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_" + target + "_XXXXXX";
  if (!::mkdtemp(&t[0])) std::abort();
  sim::console_set_echo(false);
  sim::clock_set_manual(true);
  sim::kernel_reset();
  sim::kernel_start_services();
  if (!receive_world_start(t)) std::abort();
}

inline bool terminated(const char* s, size_t n) { return std::memchr(s, 0, n) != nullptr; }

// ---- the DSP's control messages ----

// One block as read from the DSP-to-host normal FIFO (at most one FIFO
// buffer, word-aligned as the task's buffer is). 0 when everything held.
inline int dsp_msg_one(const uint8_t* data, size_t size) {
  alignas(4) static uint8_t block[DSP_SIG_BUFFER];
  size_t n = size < sizeof block ? size : sizeof block;
  std::memset(block, 0, sizeof block);
  if (n) std::memcpy(block, data, n);
  init_variables_for_qos_monitor();
  dsp_recv_msg(block, int(n));
  return terminated(dsp_info_str, sizeof dsp_info_str) ? 0 : 1;
}

// ---- the upgrade file ----

// The prefix as the download reads it, then the header checks of every kind
// of image. No upgrade key is provisioned: nothing reaches the flash.
inline int upgrade_file_one(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  int bad = 0;
  bool vendor = upgrade_prefix_vendor_ok(file.data(), file.size());
  if (vendor != (size >= UPGRADE_VENDOR_LEN && std::memcmp(data, UPGRADE_VENDOR_TAG, UPGRADE_VENDOR_LEN) == 0)) ++bad;
  int version = 0;
  char date[UPGRADE_DATE_LEN + 1] = "";
  if (size >= UPGRADE_PREFIX_LEN) {
    version = upgrade_prefix_version(file.data());
    if (version < 0 || version > 9999) ++bad;
    upgrade_prefix_date(file.data(), date);
  }
  const uint8_t* image = size >= UPGRADE_PREFIX_LEN ? file.data() + UPGRADE_PREFIX_LEN : nullptr;
  for (int type : {UPGRADE_TYPE_IMAGE, UPGRADE_TYPE_PSP, UPGRADE_TYPE_DSP}) {
    upgrade_param = UpgradeParam{};
    upgrade_set_signature(nullptr, 0);
    if (upgrade_image_write_flash(image, uint32_t(size), "fuzz.img", version, type, 0, date) != 0) ++bad;
  }
  return bad;
}

// ---- the upgrade descriptions and the download script ----

inline bool record_terminated() {
  const UpgradeParam& u = upgrade_param;
  for (const char* f : {u.project_dir, u.upgrade_dir, u.company, u.program, u.main_file, u.boot_file, u.dsp_file,
                        u.script_file})
    if (!terminated(f, UPGRADE_NAME_LEN)) return false;
  return true;
}

// The bytes as a fetched description of each kind, cleaned and read as the
// download does. 0 when everything held.
inline int description_one(const uint8_t* data, size_t size) {
  if (size >= UPGRADE_DESC_BUFFER) size = UPGRADE_DESC_BUFFER - 1;  // longer ones are refused whole
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // read as text: up to a NUL
  std::vector<char> clean(UPGRADE_DESC_BUFFER);
  SharpToReturnSkip(text.c_str(), clean.data(), clean.size());
  int bad = terminated(clean.data(), clean.size()) ? 0 : 1;
  for (int kind : {UPGRADE_DESC_LOADER, UPGRADE_DESC_PATH, UPGRADE_DESC_FILE}) {
    upgrade_param = UpgradeParam{};
    upgrade_description_parse(clean.data(), kind);
    if (!record_terminated()) ++bad;
  }
  return bad;
}

// Whether a path of the volume is below /configs (what the script may touch).
inline bool below_configs(const std::string& p) { return p.rfind("/configs/", 0) == 0; }

// The bytes as the download script, run with no server (every fetch fails
// at once, which ends the script as a failed fetch does). 0 when all held.
inline int script_one(const uint8_t* data, size_t size) {
  upgrade_param = UpgradeParam{};
  std::strcpy(upgrade_param.script_file, "fuzz_script.txt");
  if (!put_file("/configs/fuzz_script.txt", data, size)) return 1;
  int bad = 0;
  int r = down_run("");
  if (r != 0 && r != 1) ++bad;
  if (!record_terminated()) ++bad;
  // what the script made lies below /configs: the next input starts without it
  std::vector<std::string> names;
  if (vx::DIR* d = vx::opendir("/configs")) {
    while (vx::dirent* e = vx::readdir(d)) names.push_back(e->d_name);
    vx::closedir(d);
  }
  for (const std::string& n : names) vx::xdelete(("/configs/" + n).c_str());
  vx::cd("/configs");
  return bad;
}

// ---- the auto-upload dialogue ----

// The bytes as everything a management client sends on one connection to
// port 7400, then its end. Another upgrade is marked as running, so a
// transfer request fetches nothing. 0 when everything held.
inline int upld_one(const uint8_t* data, size_t size) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 1;
  int bad = 0;
  size_t off = 0;
  while (off < size) {
    ssize_t w = ::write(sv[0], data + off, size - off);
    if (w <= 0) break;
    off += size_t(w);
  }
  if (off != size) ++bad;
  ::shutdown(sv[0], SHUT_WR);
  upgrade_param = UpgradeParam{};
  upgrade_param.running = 1;
  int end = upld_serve_client(sv[1]);
  if (end != UPLD_ST_WAIT_CONNECT) ++bad;
  char buf[4096];
  while (::read(sv[0], buf, sizeof buf) > 0) {
  }
  ::close(sv[0]);
  upgrade_param = UpgradeParam{};
  return bad;
}

}  // namespace fuzz_entry
