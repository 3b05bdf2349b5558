// Working the synthesizer from outside the firmware: the middleware's play
// log (what sounded, how loud, from when to when), the chip's bus traffic and
// registers, its faults on demand, and the sequence checker the middleware
// uses on SMAF and standard MIDI data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {
namespace synth {

// ---- sequences ----
struct SequenceInfo {
  int type = 0;              // 1 SMAF, 5 standard MIDI, 0 refused
  uint64_t duration_ms = 0;  // one pass
  std::string title;         // SMAF contents title ("ST:" tag), empty when none
  std::string error;         // why it was refused
};
SequenceInfo check_sequence(const uint8_t* data, size_t length);

// ---- the play log of the middleware ----
struct PlayRecord {
  std::string title;          // the sequence's title, or "smf:<bytes>" / "smaf:<bytes>"
  int type = 0;               // 1 SMAF, 5 standard MIDI
  size_t size = 0;
  uint64_t duration_ms = 0;   // one pass
  int plays = 0;              // asked for; 0 = until stopped
  int level = -1;             // chip output level at the start (0..31)
  int volume_byte = -1;       // sequence volume at the start (0..127)
  bool phrase = false;        // played through the phrase API
  uint64_t start_ms = 0;
  uint64_t stop_ms = 0;       // 0 while it sounds
  int passes = 0;             // passes completed
  std::string stop;           // "end", "stop", "reset", "replaced"; empty while it sounds
};
std::vector<PlayRecord> play_log();
// Empties the log; a playback that sounds on is not recorded further.
void clear_play_log();
// The record of what sounds now, or one with an empty title.
PlayRecord now_playing();

// ---- the chip ----
struct BusAccess {
  bool write;
  bool data;      // data register, else status register
  uint8_t value;  // written, or read back
};
std::vector<BusAccess> bus_log();
void clear_bus_log();
// The bus log as text, one access a word: "S=03" "D=82" "s:01" "d:5a"
// (upper case a write, lower case a read).
std::string bus_text(bool with_reads = true);
int chip_register(uint32_t address);  // -1 beyond the model's registers
void set_chip_register(uint32_t address, uint8_t value);
bool sequencer_running();
enum class Fault { None, ImmediateNeverEmpty, DelayedNeverEmpty, NoValidData };
void set_fault(Fault fault);
// Chip power-ups seen (MaDevDrv_PowerManagement(3)).
int power_ups();

}  // namespace synth
}  // namespace sim
