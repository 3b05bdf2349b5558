// The voice DSP as the host processor reaches it: the host port interface
// (HPI) window onto the DSP's memory, the DSP control register, the codec
// registers of the DSP subsystem and the DSP's line of the reset controller.
// Every access is an aligned 32-bit bus access (mmio_read32/mmio_write32 of
// sim/board.h); one 32-bit word carries two big-endian 16-bit DSP words, the
// one at the lower DSP address in the upper half.
//
// Not here: what the DSP does with the words (the DSP model, sim/dsp_model.h).
#pragma once
#include <cstdint>

#include "target/board.h"

// DSP byte address a (0 .. HPI_LOW_LIMIT) lies at HPI_LOW_BASE + a; above
// that, reads go to HPI_HIGH_READ_BASE + a and writes to HPI_HIGH_WRITE_BASE + a.
constexpr uint32_t HPI_LOW_BASE = 0xA4000000;
constexpr uint32_t HPI_LOW_LIMIT = 0x1FFFF;
constexpr uint32_t HPI_HIGH_READ_BASE = 0xB3E00000;
constexpr uint32_t HPI_HIGH_WRITE_BASE = 0xB3C00000;
// The DSP's memory behind the window, in bytes (DSP word addresses below
// half of it).
constexpr uint32_t DSP_MEMORY_BYTES = 0x40000;

// DSP subsystem registers.
constexpr uint32_t DSP_CTRL_REG = 0xA5080000;      // bit 7: the DSP runs
constexpr uint32_t DSP_CTRL_RUN = 0x80;
constexpr uint32_t DSP_SUBSYS_REG = 0xA5080014;
constexpr uint32_t DSP_MIC_BIAS_REG_A = 0xA5080304;  // bit 3: bias on
constexpr uint32_t DSP_MIC_BIAS_REG_B = 0xA5080384;
constexpr uint32_t DSP_SIDETONE_REG_A = 0xA5080344;
constexpr uint32_t DSP_SIDETONE_REG_B = 0xA50803C4;
constexpr uint32_t DSP_SPK_GAIN_REG_A = 0xA5080354;
constexpr uint32_t DSP_SPK_GAIN_REG_B = 0xA50803D4;

// The DSP's line of the reset controller (tnetv1050_reset_ctrl): 0 holds the
// DSP in reset, 1 releases it.
constexpr int RESET_LINE_DSP = 20;
