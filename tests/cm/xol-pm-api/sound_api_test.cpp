// The call manager's sound API on the synthesizer: the sound files it picks
// for rings, key tones and alarms, the volume tables, the file checks, and
// what sounds (the play log of the simulated middleware) with the ring
// interlock, the key-tone switches and the PBX's ring message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "pform/application/dsp/sound/smaf_player.h"
#include "sim/synth.h"
#include "support/app_double.h"
#include "support/cm_world.h"
#include "target/boot.h"

namespace {

using sim::synth::PlayRecord;

// Every test starts with sound files of its own, both key-tone switches on and an empty play log,
// so indexes into log() count the test's own plays from 0.
class SoundApi : public CmWorld {
 protected:
  void SetUp() override {
    CmWorld::SetUp();
    std::string cmd = "cp -r '" PHONE_BINARY_DIR "/configs-seed/sound_ring' '" PHONE_BINARY_DIR
                      "/configs-seed/sound_key' '" PHONE_BINARY_DIR "/configs-seed/sound_music' '" +
                      dir_ + "/configs/'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the sound files of the /configs seed (tools/soundgen)";
    // a user ring received by the PC link
    cmd = "cp '" + dir_ + "/configs/sound_ring/1.mmf' '" + dir_ + "/configs/sound_ring/102.mmf'";
    // Ring numbers 20 to 22 name 101.mmf to 103.mmf, so this copy is ring number 21. Being a copy
    // of 1.mmf, it shows up in the play log under the title "ring 1".
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // the player's first start waits on the clock: done here, so that the
    // CM task's plays need no clock of the test
    in_task([] {
      pm_sound_start();
      New_Play_Music(MusicArray[MUSIC_CALL_CONNECT], MusicSize[MUSIC_CALL_CONNECT], 1, 0, PLAY_KIND_ALWAYS);
      Smaf_Release();
    });
    set_system_keytone_enable(1);
    pm_keytone_enable();
    // Cleared last, so that no record of the warm-up play above can take index 0.
    sim::synth::clear_play_log();
  }
  // The ring is stopped and both callbacks are unhooked while the simulated world still exists;
  // CmWorld::TearDown has to come last.
  void TearDown() override {
    pm_ring_off();
    pm_register_ring_player(nullptr);
    smaf_register_sound_state(nullptr);
    set_system_keytone_enable(1);
    CmWorld::TearDown();
  }
  // Runs fn in a task of its own (a first play waits ten ticks).
  void in_task(std::function<void()> fn) {
    // fn has to be done within these 200 ms: callers read the log as soon as in_task returns, and
    // one of them hands in a lambda that refers to its loop variable.
    spawn_fn("tSoundTest", std::move(fn));
    advance_ms(200);
  }
  // Returns a snapshot by value. A later play or stop shows up in a new call, not in a vector
  // already taken, which is why the tests call log() again after each step.
  static std::vector<PlayRecord> log() { return sim::synth::play_log(); }
  static std::vector<std::string> titles() {
    std::vector<std::string> t;
    for (const PlayRecord& r : log()) t.push_back(r.title);
    return t;
  }
};

TEST_F(SoundApi, SoundNumbersNameTheirFilesInTheCallersBuffer) {
  struct Case { int kind; int number; const char* name; };  // kind 0 ring, 1 key tone, 2 alarm
  // Rings come in three runs: 0 to 4 give number + 1, 5 to 19 give number + 46 (7 becomes 53) and
  // 20 to 22 give number + 81. A ring number outside them falls back to 0.mmf, while a key tone or
  // alarm number out of range gives null.
  const Case cases[] = {
      {0, 0, "/configs/sound_ring/1.mmf"},     {0, 4, "/configs/sound_ring/5.mmf"},
      {0, 5, "/configs/sound_ring/51.mmf"},    {0, 7, "/configs/sound_ring/53.mmf"},
      {0, 19, "/configs/sound_ring/65.mmf"},   {0, 20, "/configs/sound_ring/101.mmf"},
      {0, 22, "/configs/sound_ring/103.mmf"},  {0, 23, "/configs/sound_ring/0.mmf"},
      {0, -1, "/configs/sound_ring/0.mmf"},    {1, 0, "/configs/sound_key/keytone1_star.mmf"},
      {1, 1, "/configs/sound_key/keytone2_star.mmf"}, {1, 4, "/configs/sound_key/5.mmf"},
      {1, 6, "/configs/sound_key/7.mmf"},      {1, 7, nullptr},
      {1, -1, nullptr},                        {2, 0, "/configs/sound_music/call_remote.mmf"},
      {2, 4, "/configs/sound_music/send_sms.mmf"}, {2, 5, nullptr},
  };
  for (const Case& c : cases) {
    char buf[PM_FILENAME_BYTES] = "untouched";
    const char* got = c.kind == 0   ? pm_cnv_ring_filename(c.number, buf)
                      : c.kind == 1 ? pm_cnv_keytone_filename(c.number, buf)
                                    : pm_cnv_alarm_filename(c.number, buf);
    if (!c.name) {
      EXPECT_EQ(got, nullptr) << c.kind << "/" << c.number;
      continue;
    }
    // Compares addresses: the result must be the caller's own buffer. The text is compared on the
    // next line.
    ASSERT_EQ(got, buf) << c.kind << "/" << c.number;
    EXPECT_STREQ(got, c.name);
  }
  // two names at once: each caller keeps its own
  char a[PM_FILENAME_BYTES], b[PM_FILENAME_BYTES];
  pm_cnv_ring_filename(7, a);
  pm_cnv_alarm_filename(3, b);
  EXPECT_STREQ(a, "/configs/sound_ring/53.mmf");
  EXPECT_STREQ(b, "/configs/sound_music/receive_sms.mmf");
  EXPECT_EQ(pm_cnv_ring_filename(7, nullptr), nullptr);
}

TEST_F(SoundApi, VolumeLevelsMapToTheChipScaleAndAreClamped) {
  // Out-of-range input is clamped at both ends: 9 gives 31 like 8 does, and -3 gives 0.
  const int vol8[][2] = {{0, 0}, {1, 4}, {4, 15}, {8, 31}, {9, 31}, {-3, 0}};
  for (auto& c : vol8) EXPECT_EQ(pm_cnv_vol8(c[0]), c[1]) << c[0];
  // The rows follow twice the level, capped at 31: 15 gives 30, but 16 gives 31 rather than 32.
  const int vol16[][2] = {{0, 0}, {1, 2}, {15, 30}, {16, 31}, {40, 31}, {-1, 0}};
  for (auto& c : vol16) EXPECT_EQ(pm_cnv_vol16(c[0]), c[1]) << c[0];
  // The level doesn't rise steadily with the volume: 15 gives 4 while 16 gives 2, and 31 gives 8.
  // Both sides of that step are therefore checked.
  const int level[][2] = {{16, 2}, {15, 4}, {31, 8}, {0, 0}, {26, 7}, {3, 2}};
  for (auto& c : level) {
    pm_keytone_volume(c[0]);
    EXPECT_EQ(getKeyToneVolume(), c[0]);
    EXPECT_EQ(getKeyToneVolumelevel(), c[1]) << c[0];
  }
}

TEST_F(SoundApi, FileTypesComeFromTheFirstFourBytes) {
  struct Case { const char* head; uint32_t type; };
  // The match is exact in case ("MThd" is 5, "Mthd" is 0) and needs four bytes: "MMM" is passed
  // with length 3 and has no type.
  const Case cases[] = {{"MMMD", 1}, {"MThd", 5}, {"Mthd", 0}, {"RIFF", 0}, {"NULL", 0}, {"MMM", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(maGetSoundFileType((const uint8_t*)c.head, strlen(c.head)), c.type) << c.head;
  EXPECT_EQ(maGetSoundFileType(nullptr, 4), 0u);
}

TEST_F(SoundApi, LoadingAFileChecksItAndKeepsNothingOnFailure) {
  MaFile f{};
  EXPECT_EQ(maLoadMaFile("/configs/sound_ring/53.mmf", &f), 0);
  EXPECT_EQ(f.type, MA_FILE_SMAF);
  EXPECT_EQ((long)f.size, maGetFileSize("/configs/sound_ring/53.mmf"));
  // Freeing also clears the pointer, so the same struct can take the next file.
  maFreeMaFile(&f);
  EXPECT_EQ(f.p, nullptr);
  // The content decides the type, not the extension: 65.mmf holds MIDI data under the same
  // extension as the SMAF file above.
  EXPECT_EQ(maLoadMaFile("/configs/sound_ring/65.mmf", &f), 0);
  EXPECT_EQ(f.type, MA_FILE_MIDI);
  maFreeMaFile(&f);

  // The host's path of the file that the code under test opens as /configs/sound_music/riff.mmf.
  std::string riff = dir_ + "/configs/sound_music/riff.mmf";
  FILE* w = fopen(riff.c_str(), "wb");
  fputs("RIFF....WAVEfmt ", w);
  fclose(w);
  EXPECT_EQ(maLoadMaFile("/configs/sound_music/riff.mmf", &f), -1);
  // A refused file leaves no buffer behind for the caller to free.
  EXPECT_EQ(f.p, nullptr);
  EXPECT_EQ(maLoadMaFile("/configs/sound_music/none.mmf", &f), -1);
  EXPECT_EQ(maGetFileSize("/configs/sound_music/none.mmf"), -1);
  EXPECT_EQ(maLoadMaFile("/configs/sound_ring/53.mmf", nullptr), -1);
  in_task([] { EXPECT_EQ(maPlayFile("/configs/sound_music/riff.mmf", 20, 1), -1); });
  EXPECT_TRUE(log().empty());
}

TEST_F(SoundApi, ARingLoopsUntilOffAndAnotherRingReplacesIt) {
  cm->phone_setup.ring_vol = 4;
  in_task([] { pm_ring_on(7); });
  ASSERT_EQ(titles(), std::vector<std::string>{"ring 53"});
  EXPECT_EQ(log()[0].plays, 0);                 // until stopped
  // Level 4 maps to 15 on the chip scale, and the ring plays three below that, at 12.
  EXPECT_EQ(log()[0].level, pm_cnv_vol8(4) - 3);
  in_task([] { pm_ring_on(7); });
  EXPECT_EQ(log().size(), 1u) << "the same ring sounds on";
  advance_ms(5000);
  // An empty stop field means the play is still going; passes counts how often it has looped.
  EXPECT_TRUE(log()[0].stop.empty());
  EXPECT_GE(log()[0].passes, 2);
  // No pm_ring_off in between: starting another ring ends the first one itself, which the "reset"
  // in record 0 shows.
  in_task([] { pm_ring_on(21); });
  ASSERT_EQ(titles(), (std::vector<std::string>{"ring 53", "ring 1"}));  // 102.mmf, a copy of ring 1
  EXPECT_EQ(log()[0].stop, "reset");
  in_task([] { pm_ring_off(); });
  EXPECT_EQ(log()[1].stop, "reset");
  // 255 is the id held while no ring sounds.
  EXPECT_EQ(pm_ring_state().id, 255);
}

TEST_F(SoundApi, NothingCutsIntoARing) {
  in_task([] { pm_ring_on(5); });
  in_task([] {
    // Each way to start or stop a sound is tried against the ring. The return value doesn't tell
    // whether something sounded, as 0 also comes back from a preview that plays; the log is what
    // proves the silence.
    pm_music_play_stop();
    pm_keytone_play_start();
    pm_keytone_play_start_numkey(3);
    maKeySoundPlay(20);
    EXPECT_EQ(pm_music_ring_play(6, 20, 1), 0);
    EXPECT_EQ(pm_music_keytone_play(2, 20, 1), 0);
    EXPECT_EQ(pm_music_alarm_play(3, 20, 1), 1) << "the alarm answers the ring flag";
    EXPECT_EQ(pm_music_file_play("/configs/sound_music/send_sms.mmf", 20, 1), 0);
  });
  ASSERT_EQ(titles(), std::vector<std::string>{"ring 51"});
  EXPECT_TRUE(log()[0].stop.empty()) << "the ring sounds on";
  in_task([] { pm_ring_off(); });
  // The alarm refused above now sounds, because the ring is off. Each step runs in a task of its
  // own, so the log keeps them in order: ring, alarm, key tone.
  in_task([] { pm_music_alarm_play(3, 20, 1); });
  in_task([] { pm_music_play_stop(); });
  in_task([] { pm_keytone_play_start(); });
  std::vector<PlayRecord> l = log();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].title, "receive_sms");
  EXPECT_EQ(l[1].stop, "reset") << "the preview was stopped";
  EXPECT_EQ(l[2].title, "keytone2_star") << "key-tone set 1 (the KeySound default): its single file";
}

TEST_F(SoundApi, KeyTonesPlayTheSetsSamples) {
  struct Case { int set; int key; const char* title; };
  // Sets 0 and 1 have a sample for each key, with 10 for hash and 11 for star. A key outside these
  // (12), or a set without such samples, gives the single file "key N", where N is the set number
  // + 1: set 3 gives "key 4" whatever the key.
  const Case cases[] = {
      {0, 3, "keytone1_3"},  {0, 10, "keytone1_hash"}, {0, 11, "keytone1_star"}, {0, 12, "key 1"},
      {1, 0, "keytone2_0"},  {1, 11, "keytone2_star"}, {3, 5, "key 4"},         {6, -1, "key 7"},
  };
  for (const Case& c : cases) {
    pm_keytone_set(c.set, 15, 1);
    sim::synth::clear_play_log();
    in_task([&] { pm_keytone_play_start_numkey(c.key); });
    ASSERT_EQ(log().size(), 1u) << c.set << "/" << c.key;
    EXPECT_EQ(log()[0].title, c.title);
    EXPECT_EQ(log()[0].plays, 1);
    EXPECT_EQ(log()[0].level, 12);  // 15 on the chip scale, three below
  }
}

TEST_F(SoundApi, StarAndHashKeysPlayTheirOwnSamples) {
  // pressed while unregistered (the key only sounds) and while idle (the
  // key machine takes it): the same sample either way
  struct Case { uint32_t state; int set; uint16_t code; const char* title; };
  // Here the character codes come in through the keypad, so their mapping to the hash and star
  // samples is tested as well, which the direct calls with 10 and 11 can't show.
  const Case cases[] = {
      {Q_CM_STATE_UNREGISTER, 0, '*', "keytone1_star"}, {Q_CM_STATE_UNREGISTER, 0, '#', "keytone1_hash"},
      {Q_CM_STATE_IDLE, 0, '*', "keytone1_star"},       {Q_CM_STATE_IDLE, 0, '#', "keytone1_hash"},
      {Q_CM_STATE_IDLE, 1, '*', "keytone2_star"},       {Q_CM_STATE_UNREGISTER, 1, '#', "keytone2_hash"},
      {Q_CM_STATE_IDLE, 0, '7', "keytone1_7"},
  };
  cm->link_up = 1;
  cm->ip_conflict = 0;
  for (const Case& c : cases) {
    pm_keytone_set(c.set, 15, 1);
    q_cm_set_state(cm, c.state);
    sim::synth::clear_play_log();
    key(c.code);
    advance_ms(200);
    ASSERT_EQ(log().size(), 1u) << (char)c.code << " in state " << c.state;
    EXPECT_EQ(log()[0].title, c.title) << (char)c.code << " in state " << c.state;
  }
}

TEST_F(SoundApi, TheKeyToneSwitchesSilenceKeyTones) {
  pm_keytone_set(0, 15, 1);
  // The system switch silences all three ways to play a key tone below, and maKeyToneSndPlay still
  // returns 0.
  set_system_keytone_enable(0);
  in_task([] { pm_keytone_play_start_numkey(3); });
  in_task([] { pm_keytone_play_start(); });
  in_task([] { EXPECT_EQ(maKeyToneSndPlay(2, 15, 1), 0); });
  EXPECT_TRUE(log().empty());
  EXPECT_NE(console().find("sys_keyton_enable is OFF!-- pm_keytone_play_start_numkey"), std::string::npos);
  set_system_keytone_enable(1);
  // The second switch works alone: the system switch is on again, yet the key stays silent.
  pm_keytone_disable();  // a volume pop-up is open
  in_task([] { pm_keytone_play_start_numkey(3); });
  EXPECT_TRUE(log().empty());
  in_task([] { maKeySoundPlay(20); });  // the volume setting's preview still sounds
  EXPECT_EQ(log().size(), 1u);
  pm_keytone_enable();
  in_task([] { pm_keytone_play_start_numkey(3); });
  EXPECT_EQ(log().size(), 2u);
}

TEST_F(SoundApi, PreviewsPlayOnceAndAFileWaitsForAnUpgrade) {
  in_task([] { EXPECT_EQ(pm_music_ring_play(19, 20, 1), 0); });
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0].type, 5) << "ring 65 is a standard MIDI file";
  EXPECT_EQ(log()[0].plays, 1);
  // The last argument is the number of plays, and 0 means until stopped. The preview of set 1
  // sounds its key 0 sample, not the star file that pm_cnv_keytone_filename names for the set.
  in_task([] { EXPECT_EQ(pm_music_keytone_play(1, 20, 0), 0); });
  EXPECT_EQ(log().back().title, "keytone2_0");
  EXPECT_EQ(log().back().plays, 0);
  cm->is_upgrading = 1;
  in_task([] { pm_music_file_play("/configs/sound_music/send_sms.mmf", 20, 1); });
  // Still the ring and the key-tone previews: the file asked for during the upgrade left no
  // record.
  EXPECT_EQ(log().size(), 2u);
  cm->is_upgrading = 0;
  in_task([] { pm_music_file_play("/configs/sound_music/send_sms.mmf", 20, 1); });
  EXPECT_EQ(log().back().title, "send_sms");
}

TEST_F(SoundApi, ThePbxsRingMessagePlaysTheChosenRingUnlessInMannerMode) {
  AppDouble app;  // the applications' side of the pipes
  ASSERT_TRUE(app.ok());
  phone_start_first_send = 1;
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  cm->is_req_data_end = 1;
  cm->phone_setup.ring_color = 7;
  cm->phone_setup.ring_vol = 6;
  // With 5 in the second byte the message starts the ring, and with 0, further down, it stops it.
  // The ring is number 7 from ring_color, hence 53.mmf.
  from_pbx(iap_datagram(_header, 0x10, 0x18, {0, 5, 0, 0}));
  advance_ms(200);
  ASSERT_EQ(titles(), std::vector<std::string>{"ring 53"});
  EXPECT_EQ(log()[0].level, pm_cnv_vol8(6) - 3);
  in_task([] { pm_keytone_play_start_numkey(1); });
  EXPECT_EQ(log().size(), 1u) << "no key tone cuts into the ring";
  from_pbx(iap_datagram(_header, 0x10, 0x18, {0, 0, 0, 0}));
  advance_ms(200);
  EXPECT_EQ(log()[0].stop, "reset");
  // The same message as the first one is sent again, so manner mode alone accounts for the missing
  // second record.
  cm->manner_mode = 1;
  from_pbx(iap_datagram(_header, 0x10, 0x18, {0, 5, 0, 0}));
  advance_ms(200);
  EXPECT_EQ(log().size(), 1u) << "manner mode rings nothing";
}

}  // namespace
