// Upgrade by TFTP (see upgrade_tftp.h): the single-image download into one
// buffer with its vendor check and progress, the signature fetched beside
// the image, the write, and the full procedure over the descriptions.
#include "pform/application/prov/upgrade_tftp.h"

#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "mxp.h"
#include "pform/application/prov/autoupload.h"
#include "pform/application/prov/setting_validate.h"
#include "pform/application/prov/upgrade_display.h"
#include "pform/application/prov/upgrade_image.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_print.h"
#include "pform/application/prov/upgrade_script.h"
#include "target/shell.h"
#include "vx_fs.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vx_tftp.h"
#include "vxworks.h"

namespace {

// The first piece has index 0 and prints no dot; dots come at 80, 160, 240 and so on.
constexpr int kDotEvery = 80;         // pieces per printed "."
// Index 0 reports 0, index 750 reports 10 and index 1500 reports 20; the pieces between report
// nothing.
constexpr int kReportEvery = 750;     // pieces per progress report to the auto-upload client

// A zero flag keeps the auto-upload client out of it, as the "dl" command and the full procedure
// need, since both pass 0.
void report(int on, int value) {
  if (on) UPLD_upgrading_status(value);
}

// Closes the transfer's two descriptors once.
struct Transfer {
  int data = -1, err = -1;
  ~Transfer() { close(); }
  void close() {
    if (data >= 0) vx::close(data);
    if (err >= 0) vx::close(err);
    // The reset to -1 lets the destructor run after an explicit close() without closing descriptor
    // numbers that may by then belong to someone else.
    data = err = -1;
  }
};

// Fetches "<file>.sig" for the writer; false when there is none of the right size.
bool fetch_signature(const char* server, const char* file) {
  char name[600];
  std::snprintf(name, sizeof name, "%s%s", file, UPGRADE_SIGNATURE_SUFFIX);
  // Clears the old signature before the transfer, so that every failing return below leaves none
  // set.
  upgrade_set_signature(nullptr, 0);
  Transfer t;
  if (vx::tftpXfer(server, 0, name, "get", "binary", &t.data, &t.err) != OK) return false;
  // One byte more than a signature: a longer file fills the array, and its count then fails the
  // exact length test below.
  uint8_t sig[UPGRADE_SIGNATURE_LEN + 1];
  size_t got = 0;
  for (;;) {
    int n = vx::read(t.data, sig + got, sizeof sig - got);
    if (n <= 0) break;
    got += (size_t)n;
    if (got == sizeof sig) break;  // longer than a signature
  }
  char etext[8];
  // MSG_DONTWAIT returns at once when the server sent no error. A pending error text refuses the
  // signature even if the byte count happens to match.
  int en = vx::recv(t.err, etext, sizeof etext, MSG_DONTWAIT);
  if (en > 0 || got != UPGRADE_SIGNATURE_LEN) return false;
  upgrade_set_signature(sig, got);
  return true;
}

}  // namespace

int upgrade_by_tftp(int type, const char* server, const char* file, int restart, int report_on) {
  return upgrade_by_tftp_signed(type, server, file, restart, report_on, nullptr);
}

int upgrade_by_tftp_signed(int type, const char* server, const char* file, int restart, int report_on,
                           const uint8_t* signature) {
  return upgrade_by_tftp_hooked(type, server, file, restart, report_on, signature, nullptr);
}

// Both shorter forms end up here. The whole file is gathered in memory and must pass the length,
// vendor and server-error tests before the write is called, so a download that breaks off never
// reaches upgrade_image_write_flash. Each failure returns 0, and the buffer and descriptors are
// released by their destructors.
int upgrade_by_tftp_hooked(int type, const char* server, const char* file, int restart, int report_on,
                           const uint8_t* signature, const UpgradeFetchHooks* hooks) {
  // An empty set of hooks stands in for a null argument, so the code below tests only the single
  // members.
  const UpgradeFetchHooks none;
  const UpgradeFetchHooks& hk = hooks ? *hooks : none;
  const size_t limit = hk.buffer_size ? hk.buffer_size : UPGRADE_BUFFER_SIZE;
  upg_print("[UPGRADE]Start Upgrade(TFTP)...\n");
  upgrade_param.reason = UPGRADE_REASON_NONE;
  // Drops a signature left from an earlier upgrade, so that the early returns below cannot leave
  // it set for a later write.
  upgrade_set_signature(nullptr, 0);
  // The nothrow form gives null when memory is short, which the next line turns into a failure
  // state instead of an exception.
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[limit]);
  if (!buf) {
    upgrade_progress = UPGRADE_ST_NO_MEMORY;
    upg_print("Allocate memory error!\n");
    return 0;
  }

  // the transfer
  upgrade_progress = UPGRADE_ST_STARTED;
  KPLCD_Upgrade(2, 0);
  Transfer t;
  // The null tests stand first, so tftpXfer is called only with both names present. On OK it hands
  // back two sockets, one for the data and one for an error text from the server.
  if (!server || !file || vx::tftpXfer(server, 0, file, "get", "binary", &t.data, &t.err) != OK) {
    upgrade_param.reason = UPGRADE_REASON_DOWNLOAD;
    upgrade_progress = UPGRADE_ST_DOWNLOAD_FAILED;
    upg_print("[UPGRADE]WARNING: Download fail\n");
    return 0;
  }

  // the pieces
  upgrade_progress = UPGRADE_ST_DOWNLOADING;
  uint32_t total = 0;
  long pieces = 0;
  bool headed = false;
  int version = 0;
  char date[UPGRADE_DATE_LEN + 1] = "";
  uint32_t step = 1;
  int value = 0;
  uint8_t piece[UPGRADE_PIECE];
  // A count of 0 or below ends the loop for a finished transfer and for a read error alike; the
  // checks after the loop tell whether enough arrived.
  for (;;) {
    int n = vx::read(t.data, piece, sizeof piece);
    if (n <= 0) break;
    // The sum is tested before the copy, so the buffer cannot overrun. A file of exactly the limit
    // still passes; one byte more is refused.
    if ((size_t)total + (size_t)n > limit) {
      upg_print("[UPGRADE]WARNING: Image larger than the download buffer (%u bytes)\n", (unsigned)limit);
      upgrade_param.reason = UPGRADE_REASON_BROKEN;
      upgrade_progress = UPGRADE_ST_DOWNLOAD_FAILED;
      return 0;
    }
    std::memcpy(buf.get() + total, piece, (size_t)n);
    total += (uint32_t)n;
    // The hook runs before the index is raised and after the piece is stored, so its first call
    // gets 0.
    if (hk.piece) hk.piece(pieces, hk.arg);
    if (pieces % kDotEvery == 0 && pieces) upg_print(".");
    if (pieces % kReportEvery == 0) report(report_on, (int)(pieces / kReportEvery) * 10);
    if (!headed) {
      // The vendor is tested as soon as enough bytes are in, so a foreign image is cancelled near
      // its start rather than after the whole transfer.
      if (total >= UPGRADE_VENDOR_LEN && !upgrade_prefix_vendor_ok(buf.get(), total)) {
        upgrade_progress = UPGRADE_ST_WRONG_VENDOR;
        upg_print("[UPGRADE]Wrong vendor image... Cancel download!\n");
        upgrade_param.reason = UPGRADE_REASON_VENDOR;
        return 0;
      }
      // A read may return fewer bytes than asked for, so the prefix and image header are parsed
      // only once the running total covers both. Until then each piece comes back to this test.
      if (total >= UPGRADE_PREFIX_LEN + FLASH_IMAGE_HEADER_LEN) {
        headed = true;
        // Version and date are taken from the prefix here and kept for the write call, which gets
        // the image without its prefix.
        version = upgrade_prefix_version(buf.get());
        upgrade_prefix_date(buf.get(), date);
        FlashImageHeader h;
        flash_sw_update_read_header(buf.get() + UPGRADE_PREFIX_LEN, &h);
        // a code length below ten pieces would make the step 0: one piece at least
        step = (h.code_length / 512) / 10;
        if (step == 0) step = 1;
        KPLCD_Upgrade(2, 0);
      }
    } else if (pieces % step == 0 && value < 100) {
      // Every step-th piece adds ten. A code length of 1,024,000 is 2,000 blocks of 512 and gives
      // a step of 200, so with 512-byte reads value reaches 90 at index 1800 and stays at 100 once
      // there.
      value += 10;
      KPLCD_Upgrade(2, value);
    }
    ++pieces;
  }

  // the transfer ended before eight tenths of the code
  if (!headed || value < 90) {
    // The panel value also serves as the measure of completeness: 90 takes nine steps, and a
    // header that never arrived leaves it at 0.
    upgrade_param.reason = UPGRADE_REASON_SHORT;
    return 0;
  }
  // a server error after the data
  char etext[128];
  // One byte is held back for the terminator written at etext[en].
  int en = vx::recv(t.err, etext, sizeof etext - 1, MSG_DONTWAIT);
  // Both sockets are closed before the signature fetch opens a transfer of its own and before the
  // write; the destructor then finds nothing left to close.
  t.close();
  if (en > 0) {
    etext[en] = '\0';
    upgrade_progress = UPGRADE_ST_SERVER_ERROR;
    upgrade_param.reason = UPGRADE_REASON_DOWNLOAD;
    upg_print("[UPGRADE]WARNING: %s\n", etext);
    return 0;
  }
  // too short to be an image
  if (total < UPGRADE_MIN_FILE) {
    upgrade_progress = UPGRADE_ST_TOO_SHORT;
    upgrade_param.reason = UPGRADE_REASON_SHORT;
    upg_print("[UPGRADE]WARNING: Wrong image length(too short).\n");
    return 0;
  }

  // the signature beside it, then the write
  upgrade_progress = UPGRADE_ST_DOWNLOADED;
  upg_print("\n[UPGRADE]Download Success!\n");
  // Sets the report to 40 whatever the pieces reported before; a file of 2,000 pieces, for
  // example, last reported 20.
  report(report_on, 40);
  if (hk.downloaded) hk.downloaded(hk.arg);
  // A signature from the caller wins and no ".sig" file is asked for. Otherwise a failed fetch
  // does not return here: the write is called with no signature set, and its result decides.
  if (signature) upgrade_set_signature(signature, UPGRADE_SIGNATURE_LEN);
  else if (!fetch_signature(server, file)) upgrade_set_signature(nullptr, 0);
  if (!upgrade_image_write_flash(buf.get() + UPGRADE_PREFIX_LEN, total, file, version, type, report_on, date,
                                 server)) {
    upgrade_progress = UPGRADE_ST_WRITE_FAILED;
    upg_print("\n[UPGRADE]Fail to write image\n");
    return 0;
  }

  // the upgrade is recorded as done
  sys_setenv("UPGRADE", "SUCCESS");
  KPLCD_Upgrade(7, 0);
  upgrade_progress = UPGRADE_ST_DONE;
  // Gives the image memory back before the lease release and the delay of the restart path.
  buf.reset();

  // a restart asked for: the DHCP lease goes back and the telephone reboots
  if (!restart) return 1;
  KPLCD_Upgrade(7, 0);
  const char* mode = sys_getenv("NETWORK_MODE");
  if (mode && std::strcmp(mode, "DHCP") == 0) {
    upg_print("\n[UPGRADE]DHCPC Shutdown!!!\n");
    upgrade_dhcp_release();
  }
  upg_print("\n[UPGRADE]Reboot... for Restart!\n");
  // sysClkRateGet gives ticks per second, so this waits two seconds.
  taskDelay(2 * sysClkRateGet());
  upgrade_restart("[upgrade_by_tftp]Upgrade");
  return 1;
}

int sw_upgrade_dbg_cmd(int argc, char** argv) {
  auto usage = [] {
    upg_print("Software upgrade commands:\n");
    upg_print("  dl tftp <Image Type(0=PSP,1=APP,9=DSP)> <TFTP server ip> <Filename>\n");
    upg_print("  or\n");
    upg_print("  dl ftp <Image Type(0=PSP,1=APP,9=DSP)> <FTP server ip> <Filename> <User ID> <User Password>\n");
    return 0;
  };
  // argv[0] is the command's own name
  if (argc != 5 || std::strcmp(argv[1], "tftp") != 0) return usage();
  char* end = nullptr;
  long type = std::strtol(argv[2], &end, 10);
  // The test of the first character refuses an empty type, and the test of *end refuses trailing
  // text, such as "1x".
  if (!*argv[2] || *end || !(type == 0 || type == 1 || type == 9 || type < 2)) return usage();
  if (!check_ip_valid(argv[3]) || std::strlen(argv[4]) < 2) return usage();
  if (upgrade_param.running) return 0;
  // The running word is shared with kp_upgrade_by_tftp, which returns 0 while it is set. It must
  // be cleared again after the download, whatever the result, or no further upgrade would start.
  upgrade_set_running(1);
  // The restart flag is 1, so a successful command goes on to reboot the telephone.
  int r = upgrade_by_tftp((int)type, argv[3], argv[4], 1, 0);
  upgrade_set_running(0);
  return r;
}

void sw_upgrade_init() {
  static bool done = false;
  if (done) return;
  done = true;
  gg_add_cmd("dl", sw_upgrade_dbg_cmd, "Upgrade Software(PSP,DSP,Application)");
  // the TFTP file functions, for the target shell
  sim::shell_add_symbol("tftpdown", tftpdown);
  sim::shell_add_symbol("tftp_get_file", tftp_get_file);
  sim::shell_add_symbol("create_file_to_ffs", create_file_to_ffs);
  sim::shell_add_symbol("tftp_put_file_to_server", tftp_put_file_to_server);
}

namespace {

// One image of the procedure: its title, the download and write, the failure screen.
void procedure_part(int type, const char* title, const char* file, uint32_t* result) {
  upgrade_panel_clear();
  upgrade_panel_title(title);
  upgrade_panel_flush();
  const char* server = sys_getenv("IPA_SVR");
  char srv[64];
  std::snprintf(srv, sizeof srv, "%s", server ? server : "");
  const UpgradeParam& u = upgrade_param;
  char path[3 * UPGRADE_NAME_LEN + 4];
  std::snprintf(path, sizeof path, "%s/%s/%s", u.project_dir, u.upgrade_dir, file);
  // The restart flag is 0, since a reboot here would cut off the parts still to come and the
  // result screen.
  if (upgrade_by_tftp(type, srv, path, 0, 0)) {
    *result = 1;
  } else {
    *result = 0;
    display_fail_reason(upgrade_param.reason);
  }
}

}  // namespace

int kp_upgrade_by_tftp(const char* server) {
  UpgradeParam& u = upgrade_param;
  // outside the boot menus the graphical task and the task monitor go first
  if (BOOT_KEY == 0) {
    for (const char* name : {"APP", "tMVX_TM"}) {
      int tid = taskNameToId(name);
      // In VxWorks taskDelete(0) deletes the calling task, so 0 is excluded along with ERROR,
      // which taskNameToId gives for an unknown name.
      if (tid != ERROR && tid != 0) taskDelete(tid);
    }
  }
  // the upgrade panel
  upgrade_panel_clear();
  upgrade_panel_title("Upgrade Procedure");
  upgrade_panel_flush();
  // one upgrade at a time
  if (u.running) return 0;
  // Every return below this line has to clear the word again; the return above leaves it to the
  // upgrade that owns it.
  upgrade_set_running(1);
  // an empty server is refused below; it does not wipe the server setting
  if (server && *server) sys_setenv("IPA_SVR", server);
  // Clears the results of an earlier run, so that a part not requested this time cannot count as a
  // success at the end.
  u.main_result = u.dsp_result = u.boot_result = u.script_result = 0;
  int result = 0;
  char srv[64];
  std::snprintf(srv, sizeof srv, "%s", server ? server : "");

  // the loader description
  if (!config_download(srv, "loadrun.ini", UPGRADE_DESC_LOADER)) {
    upgrade_panel_clear();
    upgrade_panel_title("Upgrade Fail");
    upgrade_panel_line(2, "PLEASE CHECK SERVER ADDR");
    upgrade_panel_flush();
    taskDelay(5 * sysClkRateGet());
    upgrade_set_running(0);
    return 0;
  }
  // the path description, then the file description's name
  char name[3 * UPGRADE_NAME_LEN + 16];
  // The descriptions build on each other: the loader's gives the project directory used in this
  // name, the path's gives the upgrade directory, and the file's tells which parts are wanted and
  // what they are called. Their order cannot change.
  std::snprintf(name, sizeof name, "%s/drnpath.ini", u.project_dir);
  char project[UPGRADE_NAME_LEN], updir[UPGRADE_NAME_LEN];
  if (config_download(srv, name, UPGRADE_DESC_PATH)) {
    std::snprintf(project, sizeof project, "%s", u.project_dir);
    std::snprintf(updir, sizeof updir, "%s", u.upgrade_dir);
  } else {
    // Without a path description the directories come from the boot environment; an unset one
    // becomes an empty string.
    const char* p = sys_getenv("PROJECT_DIR");
    std::snprintf(project, sizeof project, "%s", p ? p : "");
    const char* d = sys_getenv("UPGRADE_DIR");
    std::snprintf(updir, sizeof updir, "%s", d ? d : "");
  }
  std::snprintf(name, sizeof name, "%s/%s/drnfile.ini", project, updir);
  // the file description, from the server now in IPA_SVR
  const char* ipa = sys_getenv("IPA_SVR");
  char svr[64];
  std::snprintf(svr, sizeof svr, "%s", ipa ? ipa : "");
  if (!config_download(svr, name, UPGRADE_DESC_FILE)) {
    upgrade_set_running(0);
    return 0;
  }

  // the configuration script
  if (u.want_script) {
    upgrade_panel_clear();
    upgrade_panel_title("Upgrade Procedure - CONFIG");
    upgrade_panel_line(1, "Config file Download");
    upgrade_panel_flush();
    char remote[3 * UPGRADE_NAME_LEN + 4];
    std::snprintf(remote, sizeof remote, "%s/%s/%s", u.project_dir, u.upgrade_dir, u.script_file);
    char local[UPGRADE_NAME_LEN + 16];
    bool local_ok = upgrade_script_path(u.script_file, local, sizeof local);
    // The script path is absolute, while the fetch wants a name below /configs, so
    // "/configs/a.ini" is passed as "a.ini". The cut is valid only after local_ok, which is why
    // that is tested first.
    if (local_ok && tftpdown_autoupgrade(svr, remote, local + std::strlen("/configs/"))) {
      down_run(svr);
      KPLCD_Upgrade(6, 800);
      taskDelay(sysClkRateGet());
    } else {
      u.script_result = 0;
    }
    upg_print("String Upgrading Server : %s\nString Name : %s\n", svr, u.script_file);
  }
  // the DSP, the boot loader and the application
  if (u.want_dsp) procedure_part(UPGRADE_TYPE_DSP, "Upgrade Procedure - DSP", u.dsp_file, &u.dsp_result);
  // The parts do not depend on each other: a failed one shows its reason, leaves its result at 0,
  // and the next is still tried.
  if (u.want_boot) procedure_part(UPGRADE_TYPE_PSP, "Upgrade Procedure - BOOT", u.boot_file, &u.boot_result);
  if (u.want_main) {
    procedure_part(UPGRADE_TYPE_IMAGE, "Upgrade Procedure - MAIN", u.main_file, &u.main_result);
    upg_print("Main Upgrading Server : %s\nImage Name : %s\n", svr, u.main_file);
  }

  // the result
  upgrade_panel_clear();
  upgrade_panel_title("Upgrade Procedure - RESULT");
  char log[128] = "[UPG] ";
  // Adds one part to both the panel and the log line; a part that was not wanted appears in
  // neither. With MAIN written and DSP failed the log reads "[UPG] MAIN:SUCCESS DSP:FAIL ". All
  // four successes take 59 characters, well within the 128.
  auto row = [&](uint32_t want, uint32_t ok, int line, const char* label, const char* tag) {
    if (!want) return;
    char text[40];
    std::snprintf(text, sizeof text, "%s: %s", label, ok ? "SUCCESS" : "FAIL");
    upgrade_panel_line(line, text);
    std::snprintf(log + std::strlen(log), sizeof log - std::strlen(log), "%s:%s ", tag, ok ? "SUCCESS" : "FAIL");
  };
  row(u.want_main, u.main_result, 0, "MAIN   ", "MAIN");
  row(u.want_script, u.script_result, 2, "CONFIG ", "CONFIG");
  row(u.want_boot, u.boot_result, 4, "BOOT   ", "BOOT");
  row(u.want_dsp, u.dsp_result, 6, "DSP    ", "DSP");
  upgrade_panel_flush();
  upgrade_log_event(log);
  taskDelay(5 * sysClkRateGet());

  // the procedure ends: 1 when any part was upgraded
  upgrade_set_running(0);
  // One success is enough: with BOOT failed and MAIN written the procedure still returns 1.
  result = (u.boot_result || u.main_result || u.dsp_result || u.script_result) ? 1 : 0;
  return result;
}
