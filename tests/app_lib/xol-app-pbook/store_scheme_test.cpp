// The file scheme of the personal stores on a host-folder /configs: the
// header, the ".bak" recovery at start-up, a wrong header set aside as
// ".bad", a save that fails at each of its volume changes (the next start
// finds the old or the new contents, the old when the header could not be
// written, and a later good save is never undone by the ".bak" the failed
// one left), the deletion of both files, and the ID managers.
#include <gtest/gtest.h>

#include <string>

#include "pbook_fixture.h"

namespace {

const char* const kDat = "/configs/kv-test.dat";
const std::string kBody(16, '\0');

std::string body(char c) { return std::string(16, c); }
std::string file(const char* magic, const std::string& b, char version = 1) {
  return std::string(magic, 3) + std::string(1, version) + std::string(4, '\0') + b;
}
int save(const std::string& b) {
  return q_app_store_save(kDat, "TSv", reinterpret_cast<const uint8_t*>(b.data()), (int)b.size());
}
// What the next start finds: the recovered file's body, or "<none>".
std::string start_and_load() {
  if (!q_app_store_recover(kDat, "TSv", 16)) return "<none>";
  uint8_t b[16];
  int got = 0;
  int r = q_app_store_load(kDat, "TSv", b, sizeof b, "mismatch\n", &got);
  if (r != 0) return "<error " + std::to_string(r) + ">";
  return std::string(reinterpret_cast<char*>(b), (size_t)got);
}

using Scheme = PbookStoreTest;

TEST_F(Scheme, ASaveWritesTheHeaderAndTheWholeBodyAndLeavesNoBak) {
  ASSERT_EQ(save(body('a')), 0);
  EXPECT_EQ(get("kv-test.dat"), file("TSv", body('a')));
  EXPECT_FALSE(pbook_test::exists("/configs/kv-test.bak"));
  ASSERT_EQ(save(body('b')), 0);
  EXPECT_EQ(get("kv-test.dat"), file("TSv", body('b')));
  EXPECT_FALSE(pbook_test::exists("/configs/kv-test.bak"));
  EXPECT_EQ(start_and_load(), body('b'));
  // bytes 4-7 carry the stamp when a store keeps one
  ASSERT_EQ(q_app_store_save(kDat, "TSv", reinterpret_cast<const uint8_t*>(kBody.data()), 16, 0x01020304), 0);
  EXPECT_EQ(get("kv-test.dat").substr(4, 4), std::string("\1\2\3\4", 4));
  EXPECT_EQ(q_app_store_stamp(kDat), 0x01020304u);
}

TEST_F(Scheme, TheStartUpPutsBackWhatAnUnfinishedSaveLeft) {
  struct Case {
    const char* what;
    const std::string* dat;   // null: missing
    const std::string* bak;
    std::string loads;
  };
  const std::string whole = file("TSv", body('o')), dat = file("TSv", body('d')), half = file("TSv", "nn"),
                    other = file("XXv", body('o')), empty;
  const Case cases[] = {
      {"a whole .bak wins over a torn .dat", &half, &whole, body('o')},
      {"a whole .bak alone becomes the .dat", nullptr, &whole, body('o')},
      {"a torn .bak: the save was cut inside it and the .dat stays", &dat, &half, body('d')},
      {"an empty .bak and no .dat: no store", nullptr, &empty, "<none>"},
      {"a .bak of another store is no .bak", &dat, &other, body('d')},
      {"a .dat alone loads", &dat, nullptr, body('d')},
      {"nothing: no store", nullptr, nullptr, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    q_io_fs_unlink(kDat);
    q_io_fs_unlink("/configs/kv-test.bak");
    if (c.dat) put("kv-test.dat", *c.dat);
    if (c.bak) put("kv-test.bak", *c.bak);
    EXPECT_EQ(start_and_load(), c.loads);
    EXPECT_FALSE(pbook_test::exists("/configs/kv-test.bak"));
  }
}

TEST_F(Scheme, AWrongHeaderIsSetAsideAsOneBadCopy) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"another magic", file("XXv", body('1'))},
      {"version 2", file("TSv", body('2'), 2)},
      {"a header cut short", "TSv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("kv-test.dat", c.bytes);
    sim::ConsoleCapture cap;
    EXPECT_EQ(start_and_load(), "<error -2>");
    EXPECT_EQ(cap.text(), "mismatch\n");
    EXPECT_FALSE(pbook_test::exists(kDat));
    EXPECT_EQ(get("kv-test.bad"), c.bytes) << "the last bad file is kept, once";
  }
  // bytes 4-7 hold anything: the file loads
  put("kv-test.dat", "TSv\1\xde\xad\xbe\xef" + body('k'));
  EXPECT_EQ(start_and_load(), body('k'));
  // a file cut short in its body loads the bytes it has
  put("kv-test.dat", file("TSv", "abc"));
  EXPECT_EQ(start_and_load(), "abc");
}

// A save fails at each of its volume changes in turn (the .bak's creation,
// header and body, the .dat's header and body, the deletion of the .bak):
// it reports -1 (but for the last), the next start loads the old contents
// or, once the .bak was whole, the new; and a good save after the failed one
// is what the start after it loads.
TEST_F(Scheme, AFailedSaveKeepsTheOldOrTheNewContentAndAGoodSaveAfterItWins) {
  for (bool had_dat : {true, false}) {
    for (int ok_ops = 0; ok_ops < 7; ++ok_ops) {
      SCOPED_TRACE(std::string(had_dat ? "over a stored file" : "a first save") + ", fails after " +
                   std::to_string(ok_ops) + " changes");
      std::string old_content = had_dat ? body('o') : "<none>";
      auto reset = [&] {
        q_app_store_remove(kDat);
        if (had_dat) {
          ASSERT_EQ(save(body('o')), 0);
        }
      };
      reset();
      int r = failing(ok_ops, [] { return save(body('x')); });
      std::string loaded = start_and_load();
      EXPECT_TRUE(loaded == old_content || loaded == body('x')) << loaded;
      if (r == 0) {
        EXPECT_EQ(loaded, body('x'));
      }
      if (ok_ops <= 1) {
        // the .bak or its header could not be written: the old contents
        EXPECT_EQ(r, -1);
        EXPECT_EQ(loaded, old_content);
      }
      // failed save, good save, restart: the newest
      reset();
      failing(ok_ops, [] { return save(body('x')); });
      EXPECT_EQ(save(body('n')), 0);
      EXPECT_FALSE(pbook_test::exists("/configs/kv-test.bak"));
      EXPECT_EQ(start_and_load(), body('n')) << "failed save, good save, restart";
    }
  }
}

TEST_F(Scheme, RemovingAStoreDeletesItsBakToo) {
  ASSERT_EQ(save(body('o')), 0);
  EXPECT_EQ(failing(4, [] { return save(body('x')); }), -1);
  ASSERT_TRUE(pbook_test::exists("/configs/kv-test.bak"));
  EXPECT_EQ(q_app_store_remove(kDat), 0);
  EXPECT_FALSE(pbook_test::exists(kDat));
  EXPECT_FALSE(pbook_test::exists("/configs/kv-test.bak"));
  EXPECT_EQ(start_and_load(), "<none>") << "nothing deleted comes back";
}

TEST_F(Scheme, AFullIdManagerAnswersMinusOneNeverADuplicate) {
  QAppIdMgr m = {10, {}};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(q_app_id_get(&m), i);
  EXPECT_EQ(q_app_id_get(&m), -1);
  q_app_id_restore(&m, 4);
  EXPECT_EQ(q_app_id_get(&m), 4) << "the lowest free one";
  EXPECT_EQ(q_app_id_get(&m), -1);
  q_app_id_mark(&m, 99);   // out of range: ignored
  q_app_id_nullify(&m);
  EXPECT_EQ(q_app_id_get(&m), 0);
  // the stores' own managers
  pbGrpIDMgr_nullifyGroupID();
  for (int i = 0; i < Q_PBOOK_GROUP_MAX; ++i) EXPECT_EQ(pbGrpIDMgr_getGroupID(), i);
  EXPECT_EQ(pbGrpIDMgr_getGroupID(), -1);
  pbAddrIDMgr_nullifyAddrID();
  for (int i = 0; i < Q_PBOOK_ENTRY_MAX; ++i) ASSERT_EQ(pbAddrIDMgr_getAddrID(), i);
  EXPECT_EQ(pbAddrIDMgr_getAddrID(), -1);
}

}  // namespace
