// DSP download, boot and restart, and the codec registers (see dsp_boot.h).
#include "pform/application/dsp/dsp_boot.h"

#include <cstdio>

#include "mxp.h"
#include "pform/application/dsp/dsp_channel.h"
#include "pform/application/dsp/dsp_hpi.h"
#include "pform/application/dsp/dsp_msg.h"
#include "pform/application/dsp/dsp_voice_services.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/reboot.h"
#include "pform/application/main/rtp_action.h"
#include "pform/application/prov/appconfig.h"
#include "target/dsp_hpi.h"
#include "target/shell.h"
#include "vx_io.h"
#include "vxworks.h"

// Brings the DSP up at start and back after a failure. dsp_ready pulses the reset line, prepares
// the image through dsp_init and boots it with dsp_download, which also starts the reader task. A
// restart runs in its own task: dsp_reset closes the gate on the DSP tasks, reboots through
// reset_dsp, then reopens the channels and the gate in wakeup_dsp_tasks. Both ways share
// dsp_download and the image list, so the image has to be converted before a restart can use it.
// The register controls at the end stand apart from this sequence.
uint8_t num_int_dsp_cores = 0;
uint32_t dsp_type = 0;
uint32_t restart_cnt = 0;

namespace {

// Compared with a byte address: word address 0x1FFF becomes 0x3FFE and counts as low, 0x2000
// becomes 0x4000 and does not.
constexpr uint32_t kLowMemory = 0x4000;   // sections below are written with the DSP held
// Both pointers stay null until dsp_register_call_settings runs; wakeup_dsp_tasks tests each one
// and falls back to the configuration record.
int (*g_codec)() = nullptr;
int (*g_frame_size)() = nullptr;

// A delay of n times 100 no-operation instructions.
void nops_100(int n) {
  // The volatile counter keeps the compiler from removing the empty loop. The time it takes
  // depends on the processor's speed.
  for (volatile int i = 0; i < n * 100; i = i + 1) {
  }
}

// DSP memory is written high byte first whatever the host's byte order, so 5 goes out as 00 05.
// The buffer is aligned for the word-mode copy.
void write16(uint32_t addr, uint16_t v) {
  alignas(2) uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
  dimhw_copy_mic2dsp(addr, b, 2, DIMHW_WORD_MODE);
}
uint16_t read16(uint32_t addr) {
  alignas(2) uint8_t b[2] = {0, 0};
  dimhw_copy_dsp2mic(b, addr, 2, DIMHW_WORD_MODE);
  return uint16_t((b[0] << 8) | b[1]);
}

void reset_task_entry(intptr_t rtp_running, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                      intptr_t, intptr_t) {
  dsp_reset(int(rtp_running));
}

}  // namespace

void dsp_shell_init() {
  sim::shell_add_symbol("dsp_ready", dsp_ready);
  sim::shell_add_symbol("dsp_count", dsp_count);
  sim::shell_add_symbol("dsp_restart", dsp_restart);
  sim::shell_add_symbol("readmem", readmem);
  sim::shell_add_symbol("print_hpi_desc", print_hpi_desc);
  sim::shell_add_symbol("make_dsp_error", make_dsp_error);
}

void dsp_register_call_settings(int (*codec)(), int (*frame_size)()) {
  g_codec = codec;
  g_frame_size = frame_size;
}

// ------------------------------------------------------------ hardware

void hwu_dsp_init() {
  num_int_dsp_cores = 1;
  dsp_type = 15;
  // The line is held at 0 for 4000 loop passes and then left at 1, with as long a wait again
  // before anything else touches the DSP.
  tnetv1050_reset_ctrl(RESET_LINE_DSP, 0);
  nops_100(40);
  tnetv1050_reset_ctrl(RESET_LINE_DSP, 1);
  nops_100(40);
}

uint32_t hwu_query_dsp_type() { return dsp_type; }

void hwu_dsp_loop(int which) {
  if (which == 0) {
    // The same value as the branch dsp_download places at the boot vector.
    mmio_write32(HPI_LOW_BASE + DSP_BOOT_VECTOR, 0x6A001400);
    return;
  }
  mmio_write32(HPI_LOW_BASE + DSP_BOOT_VECTOR, 0x20202020);
  mmio_write32(HPI_LOW_BASE + DSP_BOOT_VECTOR + 4, 0x6A000100);
  mmio_write32(HPI_LOW_BASE + DSP_BOOT_VECTOR + 8, 0x20202020);
}

// Ends with the DSP halted and the three loop words at the boot vector, which dsp_download
// overwrites once the sections are loaded.
void dimhw_init_dsp() {
  tnetv1050_reset_ctrl(RESET_LINE_DSP, 1);
  mmio_write32(DSP_SUBSYS_REG, 0x50);
  mmio_write32(DSP_CTRL_REG, 0x367);
  nops_100(2);
  dimhw_HALT_DSP();
  hwu_dsp_loop(1);
}

// ------------------------------------------------------------ image and download

int dsp_init(int parent_key) {
  (void)parent_key;   // the trace table of this target has no parent keys
  spy_dspld_key = dsp_register_spy("DSPLD");
  dsp_register_voice_services();
  dsp_shell_init();
  // Sets the states directly, without a message to the DSP, so that app_open_channel will accept
  // both channels.
  app_set_dsp_status(0, DSP_STATUS_CLOSE);
  app_set_dsp_status(1, DSP_STATUS_CLOSE);
  if (!hwu_get_dsp_image()) return 0;
  return dspld_init_images() == 1 ? 1 : 0;
}

void dsp_core_dl(const dspld_image_list_t* list) {
  if (!list) return;
  // An image without core code, or flagged as not for download, is passed over and the next one is
  // tried.
  for (uint16_t i = 0; i < list->count; ++i) {
    const dspld_image_rec& r = list->images[i];
    if (!r.core || (r.core_flags & DSPLD_CORE_NO_DOWNLOAD)) continue;
    dspld_pos p{r.core, r.core_size, 0};
    int width = dspld_unit_width(r.core_flags);
    for (int n = 0; n < DSPLD_MAX_SECTIONS; ++n) {
      uint32_t count = 0, addr = 0;
      uint16_t type = 0;
      // A section is a 32-bit count, a 32-bit word address, a 16-bit type and the data. A count of
      // 0 ends the image; the type is read just to move past it.
      if (!dspi_read_dsp32(p, count, r.core_flags) || count == 0) break;
      if (!dspi_read_dsp32(p, addr, r.core_flags) || !dspi_read_dsp16(p, type, r.core_flags)) break;
      // units * 2 is the space the data takes in the stream, rounded up to an even number: width 1
      // and count 3 give 2 units, 4 bytes. The copy below moves count * 2 bytes, here 6, so both
      // sizes must fit. The 64-bit arithmetic keeps a large count from wrapping.
      uint64_t units = (uint64_t(width) * count + 1) / 2;
      // the loader checked the stream; a section that still does not fit ends the image
      if (units * 2 > p.size - p.off || uint64_t(count) * 2 > p.size - p.off) break;
      bool low = uint64_t(addr) * 2 < kLowMemory;
      if (low) dimhw_HALT_DSP();
      dimhw_copy_mic2dsp(addr * 2, p.base + p.off, count * 2, DIMHW_BYTE_MODE);
      if (low) dimhw_RUN_DSP();
      p.off += size_t(units * 2);
    }
  }
}

int dsp_download(int, int start_reader) {
  // A new attempt is made just when the DSP never reports ready; a refused boot record or
  // descriptor ends the function with 0 at once.
  for (int attempt = 1; attempt <= DSP_DOWNLOAD_ATTEMPTS; ++attempt) {
    dimhw_init_dsp();
    dimhw_HALT_DSP();
    dsp_core_dl(dsp_image_list_ptr);
    write16(DSP_BOOT_CLOCK, 5);
    // Cleared before the DSP runs, so that a READY left from an earlier boot can't end the poll
    // below.
    write16(DSP_BOOT_STATUS, 0);
    // dsp_core_dl sets the DSP running after a low section, so it is halted again before its boot
    // vector is replaced.
    dimhw_HALT_DSP();
    const uint8_t branch[4] = {0x6A, 0x00, 0x14, 0x00};
    dimhw_copy_mic2dsp(DSP_BOOT_VECTOR, branch, 4, DIMHW_BYTE_MODE);
    dimhw_RUN_DSP();
    bool ready = false;
    for (int poll = 0; poll < DSP_BOOT_POLLS; ++poll) {
      if (read16(DSP_BOOT_STATUS) == DSP_BOOT_STATUS_READY) {
        ready = true;
        break;
      }
      vx::printf("%s", "");
    }
    if (!ready) continue;
    alignas(4) uint8_t rec[8] = {};
    dimhw_copy_dsp2mic(rec, DSP_BOOT_RECORD, 8, DIMHW_WORD_MODE);
    // The record holds a 32-bit word address, 16-bit options and a 16-bit version, high byte
    // first. The address is kept in words and in bytes: word 0x8000 is byte 0x10000.
    uint32_t sa = (uint32_t(rec[0]) << 24) | (uint32_t(rec[1]) << 16) | (uint32_t(rec[2]) << 8) | rec[3];
    uint16_t options = uint16_t((rec[4] << 8) | rec[5]);
    uint16_t version = uint16_t((rec[6] << 8) | rec[7]);
    hpi_sa_word = sa;
    hpi_sa_byte = 2 * sa;
    if (version != 0x100 || options != 0) {
      vx::printf("DSP: boot record refused (options 0x%04x, version 0x%04x)\n", options, version);
      return 0;
    }
    if (!dsp_hpi_mgr_init()) return 0;
    dsp_hpi_clear_indexes();
    write16(DSP_BOOT_STATUS, 0);
    // A restart passes 0, because the reader task from the first boot still exists and was merely
    // told to stop polling.
    if (start_reader) dspMessageTaskCreate();
    return 1;
  }
  return 0;
}

int dsp_ready() {
  hwu_dsp_init();
  if (dsp_init(3)) vx::printf("[BOOTMSG] DSP: Success to convert dsp Image.\n");
  else vx::printf("[BOOTMSG] DSP: Failed to convert dsp Image !!!\n");
  if (dsp_download(3, 1) == 1) {
    vx::printf("[BOOTMSG] DSP: Success to download dsp Image.\n");
    main_mcb.dsp_downloaded = 1;
    return 1;
  }
  vx::printf("[BOOTMSG] DSP: Fail to download dsp Image !!!\n");
  return 0;
}

// ------------------------------------------------------------ restart

int dsp_restart(int rtp_running) {
  // A result of 0 means that the restart task was started, not that the DSP is back.
  send_syslog_error("[dsp_restart] Oops !!!!!!!!!!!!!!!!!!!!!");
  return dsp_reset_task_init(rtp_running);
}

int dsp_reset_task_init(int rtp_running) {
  // The task's name serves as the lock: while a DSP_RESET task exists, a further request gets -1.
  if (taskNameToId("DSP_RESET") != ERROR) return -1;
  if (taskSpawn("DSP_RESET", 1, 0, 8000, reset_task_entry, rtp_running) == ERROR) {
    vx::printf("[TASKMSG]DSP_RESTART: Can not create dsp reset task.\n");
    return -1;
  }
  return 0;
}

void sleep_dsp_tasks(int) {
  // the gate holds every task that talks to the DSP; DSPR stops polling
  dspr_stop = 1;
  dsp_gate_close();
}

// Returns the number of the try that succeeded, 1 to 10. After ten failures tries is 11 and the
// telephone is reset. Each try may itself go through DSP_DOWNLOAD_ATTEMPTS boots.
int reset_dsp() {
  for (int tries = 1;; ++tries) {
    if (tries > DSP_RESET_TRIES) {
      char reason[80];
      std::snprintf(reason, sizeof reason, "[%s]dsp_retry_cnt(default:10) = %d", "reset_dsp", tries);
      app_hw_reset(reason);
      return 0;
    }
    hwu_dsp_init();
    if (dsp_download(0, 0) == 1) return tries;
  }
}

void wakeup_dsp_tasks(int speaker, int rtp_running) {
  // a: the DSPR task first, so that the DSP's restart and ready reach the host
  dsp_gate_admit(taskNameToId("tMVX_DSPR"));
  dspr_stop = 0;
  taskDelay(500);
  // b: both channels closed and opened again as the call manager keeps them
  int codec = g_codec ? g_codec() : 0;
  int frame = g_frame_size ? g_frame_size() : 0;
  const gw_config_record* r = appConfig_get_config_record();
  // With neither hook nor record the channels reopen with codec 3, which app_codec_to_dsp maps to
  // PCMU, and 20 ms.
  if (!g_codec) codec = r ? r->codec_type : 3;
  if (!g_frame_size) frame = r ? r->ptime : 20;
  // The states still date from before the restart, and app_open_channel refuses a channel that is
  // not in CLOSE.
  app_close_channel(0);
  app_close_channel(1);
  app_open_channel(0, codec, frame);
  app_open_channel(1, codec, frame);
  // c: the call's voice path, or nothing to resume
  if (rtp_running) {
    // the DSP's stream starts afresh: so do the SRTP sessions
    srtp_sessions_renew();
    app_voice_mode(0, speaker);
    app_voice_mode(1, 0);
    dsp_sm_trace(2, "%s[%d] CALL----------------> enable_recording", "wakeup_dsp_tasks", 595);
    enable_recording();
  } else {
    g_tx_coding_type = 0;
    g_ptime = 0;
    g_headset_mode = 0;
  }
  // d
  taskDelay(10);
  if (!rtp_running) app_phone_control(0, speaker == 1 ? DSP_PATH_SPEAKER : DSP_PATH_HANDSET, 0);
  // e: everyone else
  dsp_gate_open();
}

void dsp_reset(int rtp_running) {
  // Read before the restart, since reopening the voice path writes audio_path again; 0 stands for
  // the speaker.
  int speaker = main_mcb.ccb[0].audio_path == 0 ? 1 : 0;
  sleep_dsp_tasks(rtp_running);
  reset_dsp();
  wakeup_dsp_tasks(speaker, rtp_running);
  // Counts up to 10000 and then starts again at 0.
  if (++restart_cnt > 10000) restart_cnt = 0;
}

void dsp_count() { vx::printf("######### DSP RESTART COUNT = %d\n", int(restart_cnt)); }

// ------------------------------------------------------------ codec registers

void sidetone_enable(int a, int b) {
  if (!(a < 8 && b >= 0 && b < 8)) return;
  // Both settings are stored inverted, three bits each, below bit 0x80: a = 4, b = 0 gives 24 + 7
  // + 128 = 0x9F.
  uint32_t v = uint32_t((7 - a) * 8 | (7 - b) | 0x80);
  mmio_write32(DSP_SIDETONE_REG_A, v);
  mmio_write32(DSP_SIDETONE_REG_B, v);
}

void speaker_gain_ctrl(int g) {
  if (!(g < 4)) return;
  // The gain sits in bits 4 and 5 under the fixed 0xC0, so 2 gives 0xE0.
  uint32_t v = uint32_t(g * 16 | 0xC0);
  mmio_write32(DSP_SPK_GAIN_REG_A, v);
  mmio_write32(DSP_SPK_GAIN_REG_B, v);
}

void mic_bias_ctrl(int on) {
  for (uint32_t reg : {DSP_MIC_BIAS_REG_A, DSP_MIC_BIAS_REG_B}) {
    uint32_t v = mmio_read32(reg);
    // Read first so that the neighbouring bits survive; switching off also drops the upper 16 bits
    // of the value read.
    mmio_write32(reg, on ? (v | 0x8) : ((v & 0xFFFF) & ~0x8u));
  }
}
