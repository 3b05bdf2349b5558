// The phonebook exchange: the read of the three stores block by block with
// their sizes and checksums, and the write of the three import files that
// the telephone asks for block by block, ending in the import indication.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "cm/xol-cm-pclink/xol_cm_pclink_pbook.h"
#include "pclink_world.h"

namespace {

// Adding i >> 8 makes each byte differ by 4 from the one 1024 further on, so two neighbouring
// blocks that were swapped or repeated would be noticed.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = (uint8_t)(i * 7 + seed + (i >> 8));
  return v;
}

// Puts stores of known content in flash and logs in. A test then either reads them back with
// ask(), block() and data_of(), or plays the sending side of a write and compares the import
// files.
class PcLinkPbook : public PcLinkWorld {
 protected:
  void SetUp() override {
    PcLinkWorld::SetUp();
    q_cm_mirel_pbook_reset();
    group = pattern(288, 1);
    // 86008 is 83 full blocks and 1016 bytes, 8008 is 7 full blocks and 840 bytes, so both end in
    // a short block.
    addr = pattern(86008, 2);
    index = pattern(8008, 3);
    put("kv-pbook-eng-grp.dat", group);
    // Another seed than the English store, so that the bytes read show which of the two files was
    // used.
    put("kv-pbook-kor-grp.dat", pattern(288, 9));
    put("kv-pbook-dat.dat", addr);
    put("kv-pbook-ind.dat", index);
    ASSERT_EQ(login()[12], 0);
    app->indications();
  }
  void TearDown() override {
    q_cm_mirel_pbook_reset();
    PcLinkWorld::TearDown();
  }
  void put(const std::string& name, const std::vector<uint8_t>& b) {
    std::ofstream o(dir_ + "/configs/" + name, std::ios::binary);
    o.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
  }
  std::vector<uint8_t> get(const std::string& name) {
    std::ifstream i(dir_ + "/configs/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(i), {});
  }
  // One request; its single reply (empty when none or more).
  std::vector<uint8_t> ask(uint8_t sub, std::vector<uint8_t> data = {}) {
    send(sframe(1, sub, std::move(data)));
    auto r = replies();
    return r.size() == 1 ? r[0] : std::vector<uint8_t>{};
  }
  // The block number is sent high byte first after the type.
  std::vector<uint8_t> block(uint8_t type, uint16_t n) { return ask(0x20, {type, (uint8_t)(n >> 8), (uint8_t)n}); }
  // The data of a block reply, checked against its size and checksum.
  std::vector<uint8_t> data_of(const std::vector<uint8_t>& r) {
    EXPECT_EQ(r.size(), 1051u);
    // An EXPECT does not stop the test, so a reply of another size must leave here before its
    // bytes are read.
    if (r.size() != 1051u || r[11] != 0x21) return {};
    uint32_t size = be32(r, 15);
    EXPECT_LE(size, 1024u);
    std::vector<uint8_t> d(r.begin() + 19, r.begin() + 19 + size);
    // The checksum is the XOR of the data bytes counted by the size, sent in a field of four
    // bytes.
    uint8_t x = 0;
    for (uint8_t b : d) x ^= b;
    EXPECT_EQ(be32(r, 12 + 1031), x) << "the checksum";
    return d;
  }
  bool is_error(const std::vector<uint8_t>& r, uint8_t code) {
    return r.size() == 16 && r[10] == 0x0E && r[11] == 0x0E && r[12] == code;
  }
  std::vector<uint8_t> group, addr, index;
};

TEST_F(PcLinkPbook, TheThreeStoresAreReadWholeInBlocks) {
  auto r = ask(0xA0);
  ASSERT_EQ(r.size(), 13u);
  EXPECT_EQ(r[12], 0);
  EXPECT_EQ(ui(), std::vector<uint32_t>{Q_KV_CM_IND_MIREL_OPEN});
  const uint32_t sizes[] = {288, 86008, 8008};
  for (uint8_t t = 1; t <= 3; ++t) {
    r = ask(0x10, {t});
    ASSERT_EQ(r.size(), 17u);
    EXPECT_EQ(r[12], t);
    EXPECT_EQ(be32(r, 13), sizes[t - 1]);
  }
  // Only types 1 to 3 exist; another one gets no reply at all.
  EXPECT_TRUE(ask(0x10, {4}).empty());
  // the group store whole, whatever block is asked
  r = block(1, 7);
  // The reply repeats the block number asked, although the group store has just the one block.
  EXPECT_EQ(hex({r.begin() + 12, r.begin() + 15}), "01 00 07");
  EXPECT_EQ(data_of(r), group);
  // full is the number of whole blocks and rest the bytes left for block 0, which is asked after
  // them.
  struct Store { uint8_t type; const std::vector<uint8_t>* bytes; int full; size_t rest; };
  for (Store s : {Store{2, &addr, 83, 1016}, Store{3, &index, 7, 840}}) {
    std::vector<uint8_t> got;
    for (int n = 1; n <= s.full; ++n) {
      auto d = data_of(block(s.type, (uint16_t)n));
      ASSERT_EQ(d.size(), 1024u) << n;
      got.insert(got.end(), d.begin(), d.end());
    }
    auto last = data_of(block(s.type, 0));
    EXPECT_EQ(last.size(), s.rest);
    got.insert(got.end(), last.begin(), last.end());
    EXPECT_EQ(got, *s.bytes) << "type " << (int)s.type;
  }
  EXPECT_TRUE(ui().empty());
  r = ask(0xE0);
  EXPECT_EQ(r.size(), 14u);
  EXPECT_EQ(r[11], 0xE1);
  EXPECT_EQ(ui(), std::vector<uint32_t>{Q_KV_CM_IND_MIREL_CLOSE});
  EXPECT_EQ(q_cm_mirel_session().running, 0u);
}

TEST_F(PcLinkPbook, TheKoreanGroupStoreIsReadWithTheKoreanLanguage) {
  cm->phone_setup.language = 1;
  // Block 1 is answered although no read start was sent.
  EXPECT_EQ(data_of(block(1, 1)), pattern(288, 9));
}

TEST_F(PcLinkPbook, ALastBlockBeforeAnyFullBlockIsRefused) {
  EXPECT_TRUE(is_error(block(2, 0), ERROR_PBOOK_NO_DATA));
  EXPECT_EQ(ui(), std::vector<uint32_t>{Q_KV_CM_IND_MIREL_CLOSE});
  // a block past the end of the store
  EXPECT_TRUE(is_error(block(3, 9), ERROR_PBOOK_NO_DATA));
}

TEST_F(PcLinkPbook, MissingOrShortStoresAreErrors) {
  ::unlink((dir_ + "/configs/kv-pbook-dat.dat").c_str());
  put("kv-pbook-eng-grp.dat", pattern(200, 1));
  // The missing file and the group store of 200 bytes in place of 288 give different error codes,
  // and each error sends its own close.
  EXPECT_TRUE(is_error(block(2, 1), ERROR_PBOOK_NO_DATA));
  EXPECT_TRUE(is_error(block(1, 0), ERROR_PBOOK_GROUP));
  EXPECT_EQ(ui(), (std::vector<uint32_t>{Q_KV_CM_IND_MIREL_CLOSE, Q_KV_CM_IND_MIREL_CLOSE}));
}

TEST_F(PcLinkPbook, AReadStartDuringACallIsRefusedButBlocksAreStillAnswered) {
  q_cm_set_state(cm, Q_CM_STATE_CONNECTED);
  auto r = ask(0xA0);
  ASSERT_EQ(r.size(), 13u);
  // 1 refuses the start because of the call, and no open goes to the applications.
  EXPECT_EQ(r[12], 1);
  EXPECT_TRUE(ui().empty());
  EXPECT_EQ(data_of(block(3, 1)).size(), 1024u);
}

// The companion's side of a phonebook write: answers each request of the
// telephone from the three files; the blocks asked per type.
class Writer {
 public:
  std::map<uint8_t, std::vector<uint8_t>> files;
  // The block numbers in the order asked; their count also gives answer() the position of block 0.
  std::map<uint8_t, std::vector<uint16_t>> asked;
  std::vector<std::vector<uint8_t>> answer(const std::vector<uint8_t>& req) {
    std::vector<std::vector<uint8_t>> out;
    // Frames that ask for nothing, such as an error or the answer to the start, get no reply.
    if (req.size() < 13 || req[10] != 1) return out;
    uint8_t t = req[12];
    if (req[11] == 0x50) {
      std::vector<uint8_t> d = {t, 0, 0, 0, 0};
      uint32_t n = (uint32_t)files[t].size();
      d[1] = (uint8_t)(n >> 24), d[2] = (uint8_t)(n >> 16), d[3] = (uint8_t)(n >> 8), d[4] = (uint8_t)n;
      out.push_back(d);
    } else if (req[11] == 0x60) {
      uint16_t n = (uint16_t)(req[13] << 8 | req[14]);
      asked[t].push_back(n);
      const auto& f = files[t];
      // Block 0 follows the blocks asked before it, and this request is already counted, hence the
      // minus one. For the 8008 bytes it comes after blocks 1 to 7 and starts at 7168, leaving
      // 840. For the 86008 bytes block 84 already carries the last 1016, so block 0 would start at
      // 86016 and is sent empty.
      size_t from = n == 0 ? (asked[t].size() - 1) * 1024 : (size_t)(n - 1) * 1024;
      // The group store goes whole in a single block, whatever its number.
      if (t == 1) from = 0;
      size_t len = from >= f.size() ? 0 : std::min<size_t>(t == 1 ? f.size() : 1024, f.size() - from);
      std::vector<uint8_t> d = {t, req[13], req[14], 0, 0, (uint8_t)(len >> 8), (uint8_t)len};
      // The start is held to the end of the file, so an empty last block copies nothing and does
      // not read past it.
      d.insert(d.end(), f.begin() + (long)std::min(from, f.size()), f.begin() + (long)(std::min(from, f.size()) + len));
      out.push_back(d);
    }
    return out;
  }
};

TEST_F(PcLinkPbook, AWrittenPhonebookReachesTheImportFilesByteForByte) {
  Writer w;
  w.files[1] = pattern(288, 4);
  w.files[2] = pattern(86008, 5);
  w.files[3] = pattern(8008, 6);
  send(sframe(1, 0xB0));
  auto r = replies();
  // The start gets two frames at once: its answer and the first request, for the size of type 1.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(hex({r[0].begin() + 10, r[0].end()}), "01 B1 00");
  EXPECT_EQ(hex({r[1].begin() + 10, r[1].end()}), "01 50 01");
  EXPECT_EQ(ui(), std::vector<uint32_t>{Q_KV_CM_IND_MIREL_OPEN});
  std::vector<std::vector<uint8_t>> pending = r;
  // Drops the answer, leaving the request to begin with.
  pending.erase(pending.begin());
  int rounds = 0;
  // Three sizes and 1 + 85 + 8 blocks make 97 rounds; the limit only ends a telephone that never
  // stops asking.
  while (!pending.empty() && rounds++ < 200) {
    auto req = pending.front();
    pending.erase(pending.begin());
    // The answer's sub id is one above the request's: 0x51 to 0x50 and 0x61 to 0x60.
    uint8_t sub = req[11] == 0x50 ? 0x51 : 0x61;
    for (auto& d : w.answer(req)) {
      send(sframe(1, sub, d));
      for (auto& x : replies()) pending.push_back(x);
    }
  }
  EXPECT_EQ(w.asked[1], std::vector<uint16_t>{0});
  ASSERT_EQ(w.asked[2].size(), 85u);
  EXPECT_EQ(w.asked[2].front(), 1);
  EXPECT_EQ(w.asked[2][83], 84);
  EXPECT_EQ(w.asked[2].back(), 0);
  ASSERT_EQ(w.asked[3].size(), 8u);
  EXPECT_EQ(w.asked[3][6], 7);
  EXPECT_EQ(w.asked[3].back(), 0);
  EXPECT_EQ(get("kv-pbook-mirel-grp.dat"), w.files[1]);
  EXPECT_EQ(get("kv-pbook-mirel-dat.dat"), w.files[2]);
  EXPECT_EQ(get("kv-pbook-mirel-ind.dat"), w.files[3]);
  EXPECT_TRUE(ui().empty());
  send(sframe(1, 0xF0));
  r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].size(), 14u);
  EXPECT_EQ(r[0][11], 0xF1);
  // The end of a write does not close the session: the applications have to import the files
  // first.
  EXPECT_EQ(ui(), std::vector<uint32_t>{Q_KV_CM_IND_MIREL_PBOOK});
  // the applications' answer closes the session
  app->request(38);
  settle();
  EXPECT_EQ(ui(), std::vector<uint32_t>{Q_KV_CM_IND_MIREL_CLOSE});
}

TEST_F(PcLinkPbook, AWriteStoppedHalfWayDoesNotShiftTheNextWrite) {
  send(sframe(1, 0xB0));
  replies();
  send(sframe(1, 0x51, {2, 0, 0, 0, 0}));
  auto r = replies();
  ASSERT_EQ(r.size(), 1u);
  // Even with a size of 0 announced, the telephone asks for block 1.
  EXPECT_EQ(hex({r[0].begin() + 12, r[0].end()}), "02 00 01");
  // Brings the block count past 1, so that a count kept over the restart would show in the next
  // request.
  for (uint16_t n = 1; n <= 3; ++n) {
    send(sframe(1, 0x61, {2, 0, (uint8_t)n, 0, 0, 0, 1, 0xAB}));
    replies();
  }
  // the PC goes away and starts again: the telephone asks block 1 again
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  send(sframe(1, 0xB0));
  replies();
  send(sframe(1, 0x51, {2, 0, 0, 0, 0}));
  r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(hex({r[0].begin() + 12, r[0].end()}), "02 00 01");
}

TEST_F(PcLinkPbook, BlocksWithoutAnOpenImportFileOrOfAnUnknownTypeAreDropped) {
  // Block 5 finds no file open. It is block 1 that opens one, as the type 3 block further down
  // does without any size answer.
  send(sframe(1, 0x61, {2, 0, 5, 0, 0, 0, 1, 0xAB}));
  send(sframe(1, 0x61, {9, 0, 1, 0, 0, 0, 1, 0xAB}));
  EXPECT_TRUE(replies().empty());
  EXPECT_TRUE(get("kv-pbook-mirel-dat.dat").empty());
  // a size beyond the frame writes only what arrived
  send(sframe(1, 0x61, {3, 0, 1, 0, 0, 0x10, 0, 1, 2, 3}));
  // The block claims 0x1000 = 4096 bytes but brings three.
  replies();
  // The close is called with the CM lock held, and it must come before the file is read back.
  q_cm_lock(cm);
  q_cm_mirel_close_file();
  q_cm_unlock(cm);
  EXPECT_EQ(get("kv-pbook-mirel-ind.dat"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(PcLinkPbook, TheWatchdogEndsASilentWriteAndClosesItsImportFile) {
  cm->ttl = 1;
  cm->link_up = 1;
  cm->hotdesk_status_flag = 1;  // keeps the period step from its abnormal-state reboot
  send(sframe(1, 0xB0));
  send(sframe(1, 0x51, {2, 0, 0, 0, 0}));
  send(sframe(1, 0x61, {2, 0, 1, 0, 0, 0, 2, 0x11, 0x22}));
  auto r = replies();
  // The start gives two frames, the size answer a request for block 1, and block 1 the request for
  // block 2, which then stays unanswered.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(hex({r[3].begin() + 10, r[3].end()}), "01 60 02 00 02");
  EXPECT_EQ(ui(), std::vector<uint32_t>{Q_KV_CM_IND_MIREL_OPEN});
  // Lets the time pass without a frame from the PC, until the silence ends the write.
  tick(4);
  settle();
  EXPECT_EQ(ui(), std::vector<uint32_t>{Q_KV_CM_IND_MIREL_CLOSE});
  EXPECT_EQ(q_cm_mirel_session().running, 0u);
  // the file was closed by the CM task: a late block finds none open
  send(sframe(1, 0x61, {2, 0, 2, 0, 0, 0, 1, 0x33}));
  EXPECT_TRUE(replies().empty());
  // The two bytes that came before the silence stay in the file, and the late 0x33 is not added.
  EXPECT_EQ(get("kv-pbook-mirel-dat.dat"), (std::vector<uint8_t>{0x11, 0x22}));
}

}  // namespace
