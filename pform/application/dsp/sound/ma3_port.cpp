// The synthesizer chip's board port and this telephone's additions to the
// sound driver (see ma3_port.h): two byte-wide registers on the external bus,
// fixed settle delays after each access, and polls that always end.
#include "pform/application/dsp/sound/ma3_port.h"

#include "ma_sound.h"
#include "pform/application/main/log_service.h"
#include "target/board.h"
#include "target/synth_chip.h"
#include "vxworks.h"

// Drives the chip through two registers: a write to the status register selects what the data
// register then refers to, so the two must be used in that order. Register writes and data reads
// end with a busy delay, while status reads have none. The interrupt service and the register read
// change the selection and put the resting one back afterwards. They also share valid_error, which
// a failed read sets and the interrupt service answers with a soft reset. The sound driver reaches
// this code through the table that ma3_port_register hands over.
uint32_t test_timeout = 598;
uint32_t valid_error = 0;
uint32_t test_vall = 1;
const uint8_t _packet1[3] = {0x46, 0x82, 0x81};
const uint8_t _packet2[3] = {0x46, 0x82, 0x80};
// Holds each source number 0 to 7 once, so one pass looks at each flag bit once; source 7 has the
// fourth turn, ahead of 2, 3, 5 and 4.
const int ma_int_priority[8] = {0, 1, 6, 7, 2, 3, 5, 4};

namespace {

constexpr uint32_t kWriteSettle = 60;  // loop iterations after each register write
constexpr uint32_t kReadSettle = 70;   // machdep_Wait units after each data read
constexpr int kFifoSource = 7;         // acknowledged after its handler, with 0x80

// The volatile counter keeps the compiler from dropping the empty loop. The time it takes depends
// on the processor's speed.
void busy(uint32_t iterations) {
  for (volatile uint32_t i = 0; i < iterations; i = i + 1) {
  }
}

// Inside the interrupt service the resting status is 0, so a register read made by a source
// handler ends with 0 selected.
void restore_resting() { machdep_WriteStatusFlagReg(MaDevDrv_GetRestingStatus()); }

// The read request: the address in 7-bit groups, least significant first,
// the last with bit 7 set, then the port with bit 7 set.
int build_request(uint32_t address, int port, uint8_t* out) {
  // Address 0x1234 with port 2 gives 0x34, 0xA4, 0x82 and a length of 3.
  int n = 0;
  if (address <= 0x7F) {
    out[n++] = (uint8_t)(address | 0x80);
  } else if (address <= 0x3FFF) {
    out[n++] = (uint8_t)(address & 0x7F);
    out[n++] = (uint8_t)(((address >> 7) & 0x7F) | 0x80);
  } else {
    // Three groups carry 21 address bits; higher bits are dropped. With the port byte this makes
    // four bytes, the size of the caller's buffer.
    out[n++] = (uint8_t)(address & 0x7F);
    out[n++] = (uint8_t)((address >> 7) & 0x7F);
    out[n++] = (uint8_t)(((address >> 14) & 0x7F) | 0x80);
  }
  out[n++] = (uint8_t)(port | 0x80);
  return n;
}

void irq_entry(intptr_t) { MaDevDrv_IntHandler(); }

}  // namespace

void machdep_WriteStatusFlagReg(uint8_t value) {
  mmio_write32(SYNTH_STATUS_REG, value);
  busy(kWriteSettle);
}

void machdep_WriteDataReg(uint8_t value) {
  mmio_write32(SYNTH_DATA_REG, value);
  busy(kWriteSettle);
}

// The byte lanes at 0xBC000003 and 0xBC00000B are the low bytes of the words.
uint8_t machdep_ReadStatusFlagReg() { return (uint8_t)mmio_read32(SYNTH_STATUS_REG); }

uint8_t machdep_ReadDataReg() {
  uint8_t v = (uint8_t)mmio_read32(SYNTH_DATA_REG);
  // The value is already taken; these 210 iterations only space out the next access.
  machdep_Wait(kReadSettle);
  return v;
}

void machdep_Wait(uint32_t n) { busy(3 * n); }
void clk_busy_wait(uint32_t n) { busy(6 * n); }

void machdep_Sleep(uint32_t ms) {
  if (ms <= 1) return;
  // An odd time is rounded down: 5 ms gives 2 ticks.
  for (uint32_t i = 0; i < ms / 2; ++i) taskDelay(1);  // one tick is 2 ms at 500 Hz
}

void machdep_memcpy(uint8_t* destination, const uint8_t* source, uint32_t count) {
  if (!destination || !source) return;
  for (uint32_t i = 0; i < count; ++i) destination[i] = source[i];
}

int machdep_WaitImmediateFifoEmpty() {
  for (uint32_t i = 0; i <= test_timeout; ++i)
    if (machdep_ReadStatusFlagReg() & SYNTH_ST_IMMEDIATE_EMPTY) return 0;
  return -1;
}

// One set bit of the mask is enough here, whereas machdep_CheckStatus waits until all bits of its
// mask are clear.
int machdep_WaitValidData(uint8_t mask) {
  for (uint32_t i = 0; i <= test_timeout; ++i)
    if (machdep_ReadStatusFlagReg() & mask) return 0;
  return -1;
}

int machdep_CheckStatus(uint8_t mask) {
  for (uint32_t i = 0; i <= test_timeout; ++i)
    if (!(machdep_ReadStatusFlagReg() & mask)) return 0;
  return -1;
}

// Two equal reads decide at once. If they differ, two more are taken and one that shows empty is
// enough: 1, 0, 0, 1 counts as empty, 1, 0, 0, 0 does not.
int machdep_CheckDelayedFifoEmpty() {
  bool a = machdep_ReadStatusFlagReg() & SYNTH_ST_DELAYED_EMPTY;
  bool b = machdep_ReadStatusFlagReg() & SYNTH_ST_DELAYED_EMPTY;
  if (a == b) return a ? 1 : 0;
  bool c = machdep_ReadStatusFlagReg() & SYNTH_ST_DELAYED_EMPTY;
  bool d = machdep_ReadStatusFlagReg() & SYNTH_ST_DELAYED_EMPTY;
  return c || d ? 1 : 0;
}

int machdep_WaitDelayedFifoEmpty() {
  for (uint32_t i = 0; i <= test_timeout; ++i)
    if (machdep_CheckDelayedFifoEmpty() == 1) return 0;
  return -1;
}

int Ma3_PowerUp() { return 0; }
int Ma3_PowerDown() { return 0; }

void midi_soft_reset() {
  machdep_WriteStatusFlagReg(SYNTH_SEL_CONTROL);
  machdep_WriteDataReg(0x80);  // the sequencer held in reset: playback stops
  machdep_WriteDataReg(0x00);
}

int MaDevDrv_ReceiveData(uint32_t address, int port) {
  if (port < 0 || port > 3) return -1;
  uint8_t req[4];
  // Counted over both attempts, so a second FIFO time-out ends the read even if the first one
  // happened in the attempt before.
  int fifo_timeouts = 0;
  for (int attempt = 0;; ++attempt) {
    machdep_WriteStatusFlagReg(SYNTH_SEL_READ_REQUEST);
    int n = build_request(address, port, req);
    while (machdep_WaitImmediateFifoEmpty() < 0) {
      if (++fifo_timeouts >= 2) {
        send_syslog_error("[MaDevDrv_ReceiveData]Error : machdep_WaitImmediateFifoEmpty");
        restore_resting();
        return -1;
      }
      n = build_request(address, port, req);
    }
    for (int i = 0; i < n; ++i) machdep_WriteDataReg(req[i]);
    if (machdep_WaitValidData((uint8_t)(SYNTH_ST_VALID_PORT0 << port)) == 0) break;
    if (attempt == 1) {
      send_syslog_error("[MaDevDrv_ReceiveData]Error : machdep_WaitValidData");
      restore_resting();
      // Asks the next interrupt service for a soft reset. A FIFO time-out above returns -1 without
      // asking for one.
      valid_error = test_vall;
      return -1;
    }
  }
  // Selects the port's data: its own bit in the upper half and port + 1 in the lower, so port 2
  // gives 0x43.
  machdep_WriteStatusFlagReg((uint8_t)((1u << (port + 4)) | (uint32_t)(port + 1)));
  uint8_t v = machdep_ReadDataReg();
  restore_resting();
  return v;
}

void MaDevDrv_IntHandler() {
  machdep_WriteStatusFlagReg(SYNTH_SEL_INT_FLAGS);
  uint8_t flags = machdep_ReadDataReg();
  MaDevDrv_SetRestingStatus(0);
  for (int source : ma_int_priority) {
    // A source that is flagged but not enabled is passed over without an acknowledge.
    if (!(flags & (1u << source)) || !MaDevDrv_IntEnabled(source)) continue;
    if (source == kFifoSource) {
      // This source is handled before its flag is acknowledged. The others are acknowledged first,
      // so an event that comes during their handler is not wiped out afterwards.
      MaDevDrv_SourceHandler(source);
      machdep_WriteStatusFlagReg(0);
      machdep_WriteDataReg(0x80);
    } else {
      machdep_WriteStatusFlagReg(0);
      machdep_WriteDataReg((uint8_t)(1u << source));
      MaDevDrv_SourceHandler(source);
    }
  }
  MaDevDrv_SetRestingStatus(SYNTH_SEL_NONE);
  machdep_WriteStatusFlagReg(SYNTH_SEL_NONE);
  // Checked after the sources are served, so a read that failed in one of their handlers is also
  // caught in this same interrupt.
  if (valid_error == test_vall) {
    midi_soft_reset();
    valid_error = 0;
  }
}

// The driver sends the packets through this port, which it may not know yet.
int LED_on() {
  ma3_port_register();
  return MaDevDrv_SendDirectPacket(_packet1, sizeof _packet1);
}
int LED_off() {
  ma3_port_register();
  return MaDevDrv_SendDirectPacket(_packet2, sizeof _packet2);
}

int machdepSetIrqVector() {
  if (sysHwIntConnect(INT_LINE_MIDI, irq_entry, 0) != 0) return -1;
  return sysHwIntEnable(INT_LINE_MIDI);
}

int machdepResetIrqVector() {
  // The line is disabled first, so that no interrupt can arrive while the handler is being
  // removed.
  sysHwIntDisable(INT_LINE_MIDI);
  return sysHwIntConnect(INT_LINE_MIDI, nullptr, 0);
}

void ma3_port_register() {
  // Static, because the driver is given only a pointer to the table and may use it after this
  // function has returned.
  static const MaBoardPort kPort = {
      machdep_WriteStatusFlagReg,
      machdep_WriteDataReg,
      machdep_ReadStatusFlagReg,
      machdep_ReadDataReg,
      machdep_WaitImmediateFifoEmpty,
      machdep_WaitDelayedFifoEmpty,
      machdep_Sleep,
      MaDevDrv_ReceiveData,
  };
  MaDevDrv_SetBoardPort(&kPort);
}

void __test__(int value) { machdep_WriteStatusFlagReg((uint8_t)value); }
int __test1__() { return machdep_ReadStatusFlagReg(); }
void test_test() {
  for (int i = 0; i < 5; ++i) machdep_WriteStatusFlagReg(0);
}
int test_test1() {
  machdep_WriteStatusFlagReg(0);
  return machdep_ReadStatusFlagReg();
}
int test_test2() {
  int v = machdep_ReadStatusFlagReg();
  machdep_WriteStatusFlagReg(0);
  return v;
}
void test_test3() {
  for (int i = 0; i < 5; ++i) machdep_ReadStatusFlagReg();
}
