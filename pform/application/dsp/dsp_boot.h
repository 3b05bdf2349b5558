// Bringing the voice DSP up and back: the reset pulse, the download of the
// converted image's core code through the HPI, the boot handshake in the
// mailbox area of DSP memory, the acceptance of the DSP's FIFO descriptor,
// the restart in its own task when the DSP stops answering (bounded, then
// the telephone reboots), and the three codec-register controls beside it.
//
// During a restart the tasks that talk to the DSP are held at the DSP gate
// (dsp_msg.h) and the DSPR task stops polling, in place of suspending them.
#pragma once
#include <cstdint>

#include "pform/application/dsp/dsp_loader.h"

// ---- the boot mailbox (HPI byte addresses) ----
constexpr uint32_t DSP_BOOT_VECTOR = 0x100;
constexpr uint32_t DSP_BOOT_RECORD = 0x10FF2;
constexpr uint32_t DSP_BOOT_CLOCK = 0x10FFC;
constexpr uint32_t DSP_BOOT_STATUS = 0x10FFE;
constexpr uint16_t DSP_BOOT_STATUS_READY = 5;
constexpr int DSP_DOWNLOAD_ATTEMPTS = 100;
constexpr int DSP_BOOT_POLLS = 10000;
constexpr int DSP_RESET_TRIES = 10;

extern uint8_t num_int_dsp_cores;
extern uint32_t dsp_type;
extern uint32_t restart_cnt;

void hwu_dsp_init();
uint32_t hwu_query_dsp_type();
void dimhw_init_dsp();
void hwu_dsp_loop(int which);
// Fetches and converts the image; 1 exactly when the conversion succeeded.
int dsp_init(int parent_key);
// Boots the DSP: 1 booted, 0 failed. start_reader non-zero creates DSPR.
int dsp_download(int mode, int start_reader);
void dsp_core_dl(const dspld_image_list_t* list);
// The shell's bring-up: reset, convert and download with the boot texts.
int dsp_ready();

// Registers the shell aids of the DSP side by name (dsp_ready, dsp_count,
// dsp_restart, readmem, print_hpi_desc, make_dsp_error); dsp_init does.
void dsp_shell_init();

// ---- restart ----
int dsp_restart(int rtp_running);
// 0 started, -1 not (a restart runs already, or the task could not start).
int dsp_reset_task_init(int rtp_running);
void dsp_reset(int rtp_running);
int reset_dsp();
void sleep_dsp_tasks(int rtp_running);
void wakeup_dsp_tasks(int speaker, int rtp_running);
void dsp_count();

// The call manager registers where the current call's codec (1 to 7) and
// voice frame size (ms) are kept; until then the restart reopens the
// channels with the configuration record's codec and packet time.
void dsp_register_call_settings(int (*codec)(), int (*frame_size)());

// ---- codec registers ----
void sidetone_enable(int a, int b);
void speaker_gain_ctrl(int g);
void mic_bias_ctrl(int on);
