// The host port interface to the voice DSP: copies between host memory and
// DSP memory through the 32-bit HPI window, the run/halt control, the FIFO
// descriptor the DSP publishes after boot and the read and write discipline
// of its FIFOs. Each FIFO has its own lock, so that tasks writing the same
// host-to-DSP FIFO never interleave.
//
// Not here: the boot that finds the descriptor (dsp_boot.h) and the framing
// of control messages (dsp_msg.h).
#pragma once
#include <cstdint>

// Copy modes.
constexpr int DIMHW_BYTE_MODE = 0;
constexpr int DIMHW_WORD_MODE = 1;

// ---- HPI access ----
// The big-endian 16-bit value at a host address of the window (offset 3
// takes the last byte of its word and the first of the next).
uint16_t read_dsp_mem(uint32_t host_addr);
// DSP memory to host memory, and host memory to DSP memory; 0 done, -1 for a
// misaligned word-mode copy, a bad mode or a range outside DSP memory
// (nothing is copied then).
int dimhw_copy_dsp2mic(void* host, uint32_t hpi_addr, uint32_t length, int mode);
int dimhw_copy_mic2dsp(uint32_t hpi_addr, const void* host, uint32_t length, int mode);
void dimhw_HALT_DSP();
void dimhw_RUN_DSP();
void dimhw_INT_DSP();
void dimhw_ACK_DSP_INT();
extern uint32_t dsp_prob1;   // calls of dimhw_ACK_DSP_INT
// Prints 128 words from consecutive even host addresses (shell aid).
void readmem(uint32_t host_addr);

// ---- the descriptor ----
constexpr int HPI_MAX_FIFOS = 16;
constexpr uint16_t HPI_NO_FIFO = 0xFFFF;   // a selector no FIFO of its kind set

struct hpi_fifo_entry {
  uint16_t type;
  uint16_t cls;        // bit 0 high priority, bits 1-2 normal, bit 15 voice
  uint32_t sa;         // buffer start, words from the descriptor start
  uint16_t size;       // in 16-bit words
  uint16_t options;
  uint32_t buffer;     // HPI byte address of the buffer
  uint16_t in, out;    // last values read or written
  uint32_t in_addr;    // HPI byte addresses of the indexes
  uint32_t out_addr;
};

struct hpi_desc_t {
  uint16_t hpi_size;
  uint16_t version_id;
  uint16_t d2m_fifos;
  uint16_t m2d_fifos;
  uint32_t acs_sa;
  uint16_t alignment;
  uint32_t acs_byte;   // HPI byte address of the index table
  hpi_fifo_entry fifo[HPI_MAX_FIFOS];
};

extern hpi_desc_t hpi_desc;
extern uint32_t hpi_sa_word;
extern uint32_t hpi_sa_byte;
extern uint16_t dsp2host_fifo_high, dsp2host_fifo_normal, dsp2host_fifo_vfd;
extern uint16_t host2dsp_fifo_high, host2dsp_fifo_normal, host2dsp_fifo_vfd;

// 1 when the descriptor at hpi_sa_byte is accepted, 0 when refused.
int dsp_hpi_mgr_init();
void print_hpi_desc();
// Zeroes the in and out index of every FIFO, in the host copy and in DSP memory.
void dsp_hpi_clear_indexes();

// ---- FIFOs ----
constexpr int DSP_SIG_BUFFER = 1030;   // the reader's buffer for the normal FIFO

// Writes a block into a host-to-DSP FIFO when that FIFO is empty: 1 written,
// 0 busy, -1 refused (no such FIFO, a block longer than the FIFO or at an odd
// address, indexes out of range; a console line says which).
int dsp_write_fifo(uint16_t fifo, const void* buffer, int length);
// Takes everything pending in a DSP-to-host FIFO into buffer (capacity
// bytes, at an even address): the byte count, 0 when empty or refused (more
// pending than the buffer holds is dropped with a console line).
int dsp_read_fifo(uint16_t fifo, void* buffer, int capacity);
int dsp_write_sig_to_fifo(const void* buffer, int length);
int dsp_read_sig_from_fifo(void* buffer);   // buffer of DSP_SIG_BUFFER bytes
// Waits until no task is inside an operation of the FIFO (the restart's drain).
void dsp_fifo_drain();
