// The upgrade-request record: the directories and file names that the
// upgrade descriptions name, which parts are wanted and how each went, the
// running mark that keeps a second upgrade (and background reclaim) out, and
// the last failure reason; with the progress byte and the graphical-upgrade
// flag beside it. One instance, shared by the image writer, the TFTP upgrade,
// the descriptions and scripts, and the auto-upload service.
#pragma once
#include <cstdint>

constexpr int UPGRADE_NAME_LEN = 256;

// Failure reasons (upgrade_param.reason).
constexpr uint8_t UPGRADE_REASON_NONE = 0;
constexpr uint8_t UPGRADE_REASON_DOWNLOAD = 1;   // the download failed
constexpr uint8_t UPGRADE_REASON_SHORT = 2;      // the image is too short
constexpr uint8_t UPGRADE_REASON_VENDOR = 3;     // the vendor tag is wrong
constexpr uint8_t UPGRADE_REASON_KIND = 4;       // an image of the wrong kind
constexpr uint8_t UPGRADE_REASON_BROKEN = 5;     // checksum, size or signature

struct UpgradeParam {
  char project_dir[UPGRADE_NAME_LEN];
  char upgrade_dir[UPGRADE_NAME_LEN];
  char company[UPGRADE_NAME_LEN];
  char program[UPGRADE_NAME_LEN];
  char main_file[UPGRADE_NAME_LEN];
  char boot_file[UPGRADE_NAME_LEN];
  char dsp_file[UPGRADE_NAME_LEN];
  char script_file[UPGRADE_NAME_LEN];
  uint32_t want_main, want_dsp, want_boot, want_script;
  uint32_t main_result, dsp_result, boot_result, script_result;
  uint32_t running;  // 1 while a procedure or a "dl" download runs
  uint8_t reason;
};
extern UpgradeParam upgrade_param;

// Progress of the current upgrade (upgrade_progress).
constexpr uint8_t UPGRADE_ST_STARTED = 1;
constexpr uint8_t UPGRADE_ST_DOWNLOADING = 2;
constexpr uint8_t UPGRADE_ST_DOWNLOADED = 3;
constexpr uint8_t UPGRADE_ST_ERASING = 5;
constexpr uint8_t UPGRADE_ST_OPENED = 6;
constexpr uint8_t UPGRADE_ST_WRITING = 7;
constexpr uint8_t UPGRADE_ST_DONE = 8;
constexpr uint8_t UPGRADE_ST_NO_MEMORY = 10;
constexpr uint8_t UPGRADE_ST_DOWNLOAD_FAILED = 11;
constexpr uint8_t UPGRADE_ST_WRONG_VENDOR = 12;
constexpr uint8_t UPGRADE_ST_SERVER_ERROR = 14;
constexpr uint8_t UPGRADE_ST_TOO_SHORT = 15;
constexpr uint8_t UPGRADE_ST_WRITE_FAILED = 16;
extern uint8_t upgrade_progress;

// Sets or clears the running mark, having registered the record as what
// get_upgrade_running (upgrade_state.h) reads.
void upgrade_set_running(uint32_t running);
// Set by the graphical image download: while non-zero the panel steps draw
// nothing and background reclaim is held off.
void set_phone_upgrade(int mode);
int get_phone_upgrade();
