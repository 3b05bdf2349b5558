// The synthesizer's sound middleware as the firmware calls it: the sound
// API (MaSound_*), the phrase API (Phrase_*) and the device driver layer
// (MaDevDrv_*) beneath them, which reaches the chip only through the board
// port the firmware registers here.
//
// Conventions: every call answers a negative value on failure. Sequences are
// SMAF ("MMMD") or standard MIDI ("MThd"/"MTrk") data; the middleware keeps a
// pointer to the data given to MaSound_Load, so it must live until the
// sequence is unloaded.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- the board port the driver layer calls (the firmware supplies it) ----
struct MaBoardPort {
  void (*write_status)(uint8_t value);
  void (*write_data)(uint8_t value);
  uint8_t (*read_status)();
  uint8_t (*read_data)();
  int (*wait_immediate_fifo_empty)();       // 0 or -1
  int (*wait_delayed_fifo_empty)();         // 0 or -1
  void (*sleep)(uint32_t ms);
  int (*receive_data)(uint32_t address, int port);  // the register's value or -1
};
// Copies the port (null unregisters); until one is registered every driver
// operation that needs the chip fails.
void MaDevDrv_SetBoardPort(const MaBoardPort* port);

// ---- driver layer ----
// Power management: 3 powers the chip up (analog and clock), 0 down.
int MaDevDrv_PowerManagement(int mode);
// 4: chip output level p1 (0..31); others are accepted and kept.
int MaDevDrv_DeviceControl(int cmd, int p1, int p2, int p3);
// Sends a direct write packet (register address and value) to the chip.
int MaDevDrv_SendDirectPacket(const uint8_t* packet, size_t length);
// The driver's control block as the board's interrupt service uses it: the
// resting status value written back after every operation (0x80), whether a
// source's interrupt is enabled, and the driver's handler of a source.
uint8_t MaDevDrv_GetRestingStatus();
void MaDevDrv_SetRestingStatus(uint8_t value);
int MaDevDrv_IntEnabled(int source);
void MaDevDrv_SourceHandler(int source);

// ---- sound API ----
typedef int (*MaSoundCallback)(uint8_t event);  // 0x7E end of a pass that repeats, 0x7F end
int MaSound_Initialize();
int MaSound_DeviceControl(int cmd, int p1, int p2, int p3);
int MaSound_Create(int type);  // the function handle
int MaSound_Load(int func, const uint8_t* data, uint32_t length, int mode, MaSoundCallback cb, void* ext);
int MaSound_Open(int func, int file, int mode, void* ext);
// cmd 0: *param is the sequence volume byte (0..127); cmd 6: answers the
// state (0 created, 1 loaded, 3 opened, 5 started).
int MaSound_Control(int func, int file, int cmd, void* param, void* ext);
int MaSound_Standby(int func, int file, void* ext);
// plays: number of passes, 0 = until stopped.
int MaSound_Start(int func, int file, int plays, void* ext);
int MaSound_Stop(int func, int file, void* ext);
int MaSound_Close(int func, int file, void* ext);
int MaSound_Unload(int func, int file, void* ext);
int MaSound_Delete(int func);

// ---- phrase API (one channel per sequence, channels 0..3) ----
typedef void (*PhraseEventHandler)(int event);  // -1 end of a pass that repeats, -2 end
int Phrase_Initialize();
int Phrase_SetEvHandler(PhraseEventHandler handler);
int Phrase_SetData(int ch, const uint8_t* data, uint32_t length, int check);
int Phrase_Play(int ch, int loops);
int Phrase_Stop(int ch);
int Phrase_RemoveData(int ch);
int Phrase_Terminate();
// Low four bits: 0 none, 1 initialised, 2 data set, 3 playing, 5 stopping.
int Phrase_GetStatus(int ch);
