// The synthesizer chip on the external bus as the firmware's board port sees
// it: two byte-wide registers behind 32-bit bus words, the status bits the
// port polls and the interrupt line the chip raises.
//
// Choices of this model (the middleware leaves them to the board):
// - A write of the status register selects what the following data-register
//   accesses address: 0 the interrupt flags (read: pending sources; write:
//   ones acknowledge), 1 a direct write packet (register address in 7-bit
//   groups, least significant first, the last with bit 7 set, then one data
//   byte with bit 7 set carrying the 7-bit value), 3 a register read request
//   (the address as for 1, then port | 0x80), 4 the control byte (0x80
//   resets the sequencer, 0 releases it), (1 << (port + 4)) | (port + 1) the
//   answer waiting on read port `port`; 0x80 selects nothing.
// - The chip answers a read request at once: the valid-data bit of its port
//   rises and stays up until the answer is read.
#pragma once
#include <cstdint>

constexpr uint32_t SYNTH_STATUS_REG = 0xBC000000;  // status/flag register (write)
constexpr uint32_t SYNTH_DATA_REG = 0xBC000008;    // data register (write)
// The chip drives the least significant byte of each word: on the bus these
// are the bytes at 0xBC000003 and 0xBC00000B.
constexpr uint32_t SYNTH_STATUS_READ_BYTE = 0xBC000003;
constexpr uint32_t SYNTH_DATA_READ_BYTE = 0xBC00000B;

constexpr uint8_t SYNTH_ST_IMMEDIATE_EMPTY = 0x01;  // immediate FIFO empty
constexpr uint8_t SYNTH_ST_DELAYED_EMPTY = 0x02;    // delayed FIFO empty
constexpr uint8_t SYNTH_ST_VALID_PORT0 = 0x10;      // valid data on port 0..3: bits 4..7

constexpr uint8_t SYNTH_SEL_INT_FLAGS = 0;
constexpr uint8_t SYNTH_SEL_DIRECT_WRITE = 1;
constexpr uint8_t SYNTH_SEL_READ_REQUEST = 3;
constexpr uint8_t SYNTH_SEL_CONTROL = 4;
constexpr uint8_t SYNTH_SEL_NONE = 0x80;

// Chip registers (7-bit values) that the sound driver uses.
constexpr uint32_t SYNTH_REG_SEQ_CONTROL = 0x10;   // 1 start the sequencer, 0 stop it
constexpr uint32_t SYNTH_REG_SEQ_LENGTH = 0x11;    // 0x11..0x14: one pass in ms, 7 bits each, low first
constexpr uint32_t SYNTH_REG_MASTER_VOLUME = 0x16; // chip output level 0..31
constexpr uint32_t SYNTH_REG_SEQ_VOLUME = 0x17;    // sequence volume 0..127
constexpr uint32_t SYNTH_REG_LED = 0x146;          // bit 0: the chip's LED output

// Interrupt source of the sequencer's end of pass.
constexpr int SYNTH_INT_SEQ_END = 0;
