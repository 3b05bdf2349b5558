// The ring-tone player on the sound middleware and the chip model: what
// sounds (the play log), at which chip level and volume byte, for how many
// passes and until when; the kind rules of key tones and rings; the clean-up
// of a failed set-up; the stop by soft reset; and the refusals of data that
// does not fit or is no sequence.
#include <gtest/gtest.h>

#include <vector>

#include "ma_sound.h"
#include "synth_world.h"
#include "target/board.h"
#include "target/synth_chip.h"

namespace {

using sim::synth::Fault;
using sim::synth::PlayRecord;

// log() returns a copy, so a record fetched before the clock moves stays as it was. Tests call
// log() again after advance_ms to see a stop or a new pass. melody(n) and size(n) read two
// parallel tables and need the same n.
class Player : public SynthWorld {
 protected:
  static const uint8_t* melody(int n) { return MusicArray[n]; }
  static uint32_t size(int n) { return MusicSize[n]; }
  static std::vector<PlayRecord> log() { return sim::synth::play_log(); }
};

// Plain globals, because the registered callbacks are bare functions without captures. Changing a
// global changes the answer without registering again.
int g_ring_on = 0, g_keytones = 1;
int ring_on() { return g_ring_on; }
int keytones() { return g_keytones; }

TEST_F(Player, TheBuiltInMelodiesAreSmafImagesOfTheirListedSizes) {
  const uint32_t sizes[MUSIC_COUNT] = {797,  926,   2386,  1060,  62618, 51880, 6916,  2293, 5391,
                                       2476, 4708,  3347,  7997,  5026,  3781,  40578, 17427, 23865,
                                       77475, 51459, 44104, 375,  12034, 241,   167,   279};
  for (int m = 0; m < MUSIC_COUNT; ++m) {
    EXPECT_EQ(MusicSize[m], sizes[m]) << m;
    EXPECT_EQ(0, memcmp(MusicArray[m], "MMMD", 4)) << m;
    // Type 1 is the checker's answer for SMAF data; refused data gives type 0 with the reason in
    // info.error.
    sim::synth::SequenceInfo info = sim::synth::check_sequence(MusicArray[m], MusicSize[m]);
    EXPECT_EQ(info.type, 1) << m << " " << info.error;
    EXPECT_GT(info.duration_ms, 0u) << m;
  }
  EXPECT_EQ(sim::synth::check_sequence(MusicArray[24], MusicSize[24]).title, "CallConnect");
}

TEST_F(Player, PlayMusicSetsTheChipLevelThreeBelowTheVolume) {
  struct Case { int volume; int level; };
  // Volume 5 gives 5 - 3 = 2 and 31 gives 28. Volumes 3 and 1 would give 0 and -2 and are raised
  // to the lowest level, 1.
  const Case cases[] = {{3, 1}, {4, 1}, {5, 2}, {31, 28}, {1, 1}};
  for (const Case& c : cases) {
    sim::synth::clear_play_log();
    in_task([&] { Play_Music(melody(0), size(0), c.volume, 0); });
    std::vector<PlayRecord> l = log();
    ASSERT_EQ(l.size(), 1u) << c.volume;
    EXPECT_EQ(l[0].title, "Bell_01");
    EXPECT_EQ(l[0].level, c.level) << c.volume;
    EXPECT_EQ(l[0].plays, 1);
  }
  EXPECT_EQ(sim::synth::power_ups(), 1);  // only the first play powers the chip up
}

TEST_F(Player, VolumeZeroPlaysNothing) {
  // Volume 0 has to be turned away before the level is raised to its minimum of 1, or it would
  // still sound.
  in_task([&] { Play_Music(melody(0), size(0), 0, 0); });
  in_task([&] { New_Play_Music(melody(0), size(0), -1, 0, PLAY_KIND_ALWAYS); });
  EXPECT_TRUE(log().empty());
}

TEST_F(Player, APlayOnceEndsThroughTheChipsInterrupt) {
  in_task([&] { Play_Music(melody(23), size(23), 20, 0); });
  PlayRecord r = log().at(0);
  // The melody must outlast the 40 ms that in_task runs the clock, or the play would already be
  // over here.
  ASSERT_TRUE(r.stop.empty());
  EXPECT_TRUE(sim::synth::sequencer_running());
  advance_ms(r.duration_ms + 10);
  r = log().at(0);
  EXPECT_EQ(r.stop, "end");
  EXPECT_EQ(r.passes, 1);
  // The stop falls exactly one pass after the start, so the 10 ms of extra clock do not count
  // towards the play.
  EXPECT_EQ(r.stop_ms - r.start_ms, r.duration_ms);
  EXPECT_EQ(smaf_end_flag(), 2);
  EXPECT_FALSE(sim::synth::sequencer_running());
}

TEST_F(Player, ARepeatingPlayLoopsUntilSmafReleaseResetsTheChip) {
  in_task([&] { New_Play_Music(melody(0), size(0), 16, 1, PLAY_KIND_ALWAYS); });
  PlayRecord r = log().at(0);
  // A play count of 0 records an endless repeat; a play without repeat records 1.
  EXPECT_EQ(r.plays, 0);
  // Part of the first pass has already run inside in_task. Three more durations plus 5 ms
  // therefore end within the fourth pass, with three passes complete.
  advance_ms(3 * r.duration_ms + 5);
  r = log().at(0);
  EXPECT_TRUE(r.stop.empty());
  EXPECT_EQ(r.passes, 3);
  // The flag is 1 while the melody loops and 2 once a play has ended by itself.
  EXPECT_EQ(smaf_end_flag(), 1);
  in_task([] { Smaf_Release(); });
  r = log().at(0);
  EXPECT_EQ(r.stop, "reset");
  EXPECT_FALSE(sim::synth::sequencer_running());
}

TEST_F(Player, ANewPlayReplacesTheOldOne) {
  in_task([&] { New_Play_Music(melody(0), size(0), 16, 1, PLAY_KIND_ALWAYS); });
  in_task([&] { New_Play_Music(melody(1), size(1), 16, 0, PLAY_KIND_ALWAYS); });
  std::vector<PlayRecord> l = log();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].stop, "reset");  // New_Play_Music resets the chip first
  EXPECT_EQ(l[1].title, "Bell_02");
  EXPECT_TRUE(l[1].stop.empty());
}

TEST_F(Player, KindsDecideWhetherASoundMayCutIn) {
  // Static, so that the registered address stays valid until TearDown registers nullptr, after the
  // locals of this body are gone.
  static const SmafSoundState kState = {keytones, ring_on};
  smaf_register_sound_state(&kState);
  struct Case { int ring; int keytones; int kind; bool plays; const char* line; };
  // A key tone needs both no ring and key tones switched on; PLAY_KIND_NO_RING looks at the ring
  // alone, so it plays with key tones off. PLAY_KIND_ALWAYS plays even during a ring.
  const Case cases[] = {
      {1, 1, PLAY_KIND_KEYTONE, false, "[New_Play_Music] flag_0 does not proper, so return !!"},
      {0, 0, PLAY_KIND_KEYTONE, false, "[New_Play_Music] flag_0 does not proper, so return !!"},
      {0, 1, PLAY_KIND_KEYTONE, true, nullptr},
      {1, 1, PLAY_KIND_NO_RING, false, "[New_Play_Music] flag_1 does not proper, so return !!"},
      {0, 0, PLAY_KIND_NO_RING, true, nullptr},
      {1, 0, PLAY_KIND_ALWAYS, true, nullptr},
  };
  for (const Case& c : cases) {
    g_ring_on = c.ring;
    g_keytones = c.keytones;
    sim::synth::clear_play_log();
    platform_double::clear_calls();
    in_task([&] { New_Play_Music(melody(24), size(24), 15, 0, c.kind); });
    EXPECT_EQ(log().size(), c.plays ? 1u : 0u) << c.kind << " ring " << c.ring;
    if (c.line)
      EXPECT_EQ(remote_log(), std::vector<std::string>{std::string("send_syslog_error(\"") + c.line + "\")"});
    else
      EXPECT_TRUE(remote_log().empty());
  }
}

TEST_F(Player, SmafPlaySoundsOnlyInTheDiagnosticBootMode) {
  struct Case { int melody; int level; int byte; };
  // The byte follows 20 * level + 6: level 1 gives 26, 3 gives 66 and 4 gives 86. Melody 24 is the
  // exception: asked for level 3, it gets 26, the byte of level 1.
  const Case cases[] = {{24, 3, 26}, {23, 1, 26}, {22, 3, 66}, {20, 1, 26}, {0, 4, 86}};
  in_task([] { Smaf_Play(24, 3, 1); });
  in_task([] { Smaf_Play(22, 3, 1); });
  EXPECT_TRUE(log().empty());
  // Set only after the silent calls above, and left at 1 for the rest of the test, so the bad
  // melody numbers below are refused for their number and not for the mode. SetUp clears it for
  // the next test.
  BOOT_KEY = 1;
  for (const Case& c : cases) {
    sim::synth::clear_play_log();
    in_task([&] { Smaf_Play(c.melody, c.level, 1); });
    ASSERT_EQ(log().size(), 1u) << c.melody;
    EXPECT_EQ(log()[0].volume_byte, c.byte) << c.melody;
  }
  sim::synth::clear_play_log();
  in_task([] { Smaf_Play(26, 3, 1); });  // no such melody
  in_task([] { Smaf_Play(-1, 3, 1); });
  EXPECT_TRUE(log().empty());
}

TEST_F(Player, DataLargerThanThePlayBufferIsRefusedAndWhatSoundsGoesOn) {
  in_task([&] { New_Play_Music(melody(0), size(0), 16, 1, PLAY_KIND_ALWAYS); });
  // One byte over the limit, 150001 in all. The front holds a real melody, so the size is what
  // gets it refused.
  std::vector<uint8_t> big(MUSIC_PLAY_FILE_BYTES + 1, 0);
  memcpy(big.data(), melody(0), size(0));
  in_task([&] { New_Play_Music(big.data(), (uint32_t)big.size(), 16, 0, PLAY_KIND_ALWAYS); });
  in_task([&] { Play_Music(big.data(), (uint32_t)big.size(), 16, 0); });
  std::vector<PlayRecord> l = log();
  // One record that is still open shows that the size is checked before the chip is reset; a later
  // check would have cut off the looping melody.
  ASSERT_EQ(l.size(), 1u);
  EXPECT_TRUE(l[0].stop.empty());
  EXPECT_EQ(remote_log().size(), 2u);
  EXPECT_NE(remote_log()[0].find("do not fit the 150000-byte play buffer"), std::string::npos);
}

TEST_F(Player, DataThatIsNoSequenceIsUndoneAndTheNextPlayWorks) {
  const uint8_t riff[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  in_task([&] { Play_Music(riff, sizeof riff, 16, 0); });
  EXPECT_TRUE(log().empty());
  // This play succeeds only if the failed one gave back what it had set up.
  in_task([&] { Play_Music(melody(2), size(2), 16, 0); });
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(Player, AChipThatNeverBecomesReadyPlaysNothingAndHangsNothing) {
  sim::synth::set_fault(Fault::ImmediateNeverEmpty);
  // Turns true only once Play_Music has returned, which tells a refusal from a call that is still
  // waiting.
  bool done = false;
  in_task([&] {
    Play_Music(melody(2), size(2), 16, 0);
    done = true;
  });
  EXPECT_TRUE(done);
  EXPECT_TRUE(log().empty());
  sim::synth::set_fault(Fault::None);
  in_task([&] { Play_Music(melody(2), size(2), 16, 0); });
  EXPECT_EQ(log().size(), 1u);
}

// The error handler undoes what the state says was set up, so that a new
// function handle can be created afterwards.
TEST_F(Player, TheErrorHandlerUndoesFromTheMiddlewaresState) {
  ma3_port_register();
  struct Case { int steps; int state; };
  // Steps add up: create, load, open, standby, start. The state equals the step count up to
  // standby, but a started sequence reports 5, not 4.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}};
  for (const Case& c : cases) {
    ASSERT_EQ(MaSound_Initialize(), 0);
    // With no load step, file stays -1 and the error handler has to cope with it.
    int func = MaSound_Create(1), file = -1;
    ASSERT_GT(func, 0);
    if (c.steps >= 1) file = MaSound_Load(func, melody(3), size(3), 1, masmw_cbfunc, nullptr);
    if (c.steps >= 2) {
      ASSERT_EQ(MaSound_Open(func, file, 0, nullptr), 0);
    }
    if (c.steps >= 3) {
      ASSERT_EQ(MaSound_Standby(func, file, nullptr), 0);
    }
    if (c.steps >= 4) {
      ASSERT_EQ(MaSound_Start(func, file, 1, nullptr), 0);
    }
    // Control command 6 answers the state, and a negative value once the function handle is
    // deleted.
    ASSERT_EQ(MaSound_Control(func, file, 6, nullptr, nullptr), c.state) << c.steps;
    masmw_error_handler(func, file);
    EXPECT_LT(MaSound_Control(func, file, 6, nullptr, nullptr), 0) << c.steps;  // deleted
    EXPECT_GT(MaSound_Create(1), 0) << c.steps;
  }
  // a failed open leaves the sequence loaded: unload and delete only
  ASSERT_EQ(MaSound_Initialize(), 0);
  int func = MaSound_Create(1);
  int file = MaSound_Load(func, melody(3), size(3), 1, masmw_cbfunc, nullptr);
  ASSERT_EQ(MaSound_Open(func, file, 0, nullptr), 0);
  EXPECT_LT(MaSound_Open(func, file, 0, nullptr), 0);
  // Closing brings the state back from opened to loaded, the same state a failed open leaves
  // behind.
  EXPECT_EQ(MaSound_Close(func, file, nullptr), 0);
  EXPECT_EQ(MaSound_Control(func, file, 6, nullptr, nullptr), 1);
  masmw_error_handler(func, file);
  EXPECT_LT(MaSound_Control(func, file, 6, nullptr, nullptr), 0);
}

TEST_F(Player, TheTestPlayersWaitForTheEndAndTearDown) {
  int rc = -9;
  // Spawned directly because masmw_main returns only after the melody has ended, which takes
  // longer than the 40 ms of in_task.
  spawn_fn("tMasmw", [&] { rc = masmw_main(23); });
  advance_ms(2000);
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0].stop, "end");
  EXPECT_EQ(log()[0].volume_byte, 0x7F);

  sim::synth::clear_play_log();
  // Set back to a value the player does not return on success, or the 0 of the first run would
  // pass for the second.
  rc = -9;
  spawn_fn("tPhrase", [&] { rc = phrase_main(melody(21), size(21)); });
  advance_ms(2000);
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_TRUE(log()[0].phrase);
  EXPECT_EQ(log()[0].stop, "end");
  EXPECT_EQ(Phrase_GetStatus(0), 0);  // terminated
}

TEST_F(Player, GpioResetPulsesTheChipsResetLine) {
  in_task([] { gpio_reset(); });
  // Read after the call has finished: 1 is the level at which the line rests.
  EXPECT_EQ(tnetv1050_gpio_in(3), 1);
}

}  // namespace
