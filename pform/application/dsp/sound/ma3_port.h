// The synthesizer chip's board port: the register accesses with their settle
// delays, the bounded polls of the chip's status flags and the sleep that the
// sound middleware's driver calls, and what this telephone adds to that
// driver (the soft reset, the retrying register read, the interrupt service
// and the chip's LED packets). Not the melodies: see smaf_player.h.
#pragma once
#include <cstdint>

// Bound of every status poll: a poll gives up after test_timeout + 1 reads.
extern uint32_t test_timeout;  // 598
// test_vall once a register read finally failed; the interrupt service then
// soft-resets the chip and clears it.
extern uint32_t valid_error;
extern uint32_t test_vall;  // 1
extern const uint8_t _packet1[3];  // the chip's LED on
extern const uint8_t _packet2[3];  // the chip's LED off
// The order in which the interrupt service serves the chip's sources.
extern const int ma_int_priority[8];

void machdep_WriteStatusFlagReg(uint8_t value);
void machdep_WriteDataReg(uint8_t value);
uint8_t machdep_ReadStatusFlagReg();
uint8_t machdep_ReadDataReg();
void machdep_Wait(uint32_t n);       // 3 * n busy iterations
void clk_busy_wait(uint32_t n);      // 6 * n busy iterations
void machdep_Sleep(uint32_t ms);     // ms / 2 ticks of 2 ms; nothing for 0 or 1
void machdep_memcpy(uint8_t* destination, const uint8_t* source, uint32_t count);
// 0, or -1 when the condition still does not hold after the bound.
int machdep_WaitImmediateFifoEmpty();
int machdep_WaitValidData(uint8_t mask);
int machdep_CheckStatus(uint8_t mask);
int machdep_CheckDelayedFifoEmpty();  // 1 empty, 0 not
int machdep_WaitDelayedFifoEmpty();
int Ma3_PowerUp();    // nothing to do on this board; 0
int Ma3_PowerDown();  // nothing to do on this board; 0

// Stops the sequencer at once.
void midi_soft_reset();
// Reads chip register `address` through read port `port` (0..3): the value,
// or -1 after two failed attempts (reported to the remote log).
int MaDevDrv_ReceiveData(uint32_t address, int port);
// The chip's interrupt service (interrupt line 3).
void MaDevDrv_IntHandler();
int LED_on();
int LED_off();

// Connects (and enables) or disconnects the chip's interrupt service.
int machdepSetIrqVector();
int machdepResetIrqVector();
// Hands this port to the middleware's driver layer (done by every start of
// the middleware).
void ma3_port_register();

// Register probes for the shell.
void __test__(int value);
int __test1__();
void test_test();
int test_test1();
int test_test2();
void test_test3();
