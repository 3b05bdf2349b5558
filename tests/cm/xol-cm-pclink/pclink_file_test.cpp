// The user images and ring tones: downloads of the user's own three of each
// into flash with their list files, the background and default-ring choices,
// the deletes, the images read back for preview, and the downloads refused
// with nothing stored (too large, short, mislabelled, not the user's own).
#include <gtest/gtest.h>
#include <cstdlib>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "cm/xol-cm-pclink/xol_cm_pclink_file.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_pbook.h"
#include "common/common-conf/q_confs.h"
#include "pclink_world.h"
#include "common/common-txtdb/q_strs.h"

namespace {

// The seed shifts the filler, so images made with different seeds differ and one stored in the
// wrong place shows up. Only the first four bytes are JPEG, the start marker and an APP0 marker;
// nothing here could be decoded as a picture.
std::vector<uint8_t> jpeg(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = (uint8_t)(i * 13 + seed);
  const uint8_t magic[] = {0xFF, 0xD8, 0xFF, 0xE0};
  std::memcpy(v.data(), magic, std::min<size_t>(4, n));
  return v;
}
// The same filler with the first four bytes replaced by MMMD, the chunk name that opens a SMAF
// file.
std::vector<uint8_t> smaf(size_t n, uint8_t seed) {
  auto v = jpeg(n, seed);
  std::memcpy(v.data(), "MMMD", std::min<size_t>(4, n));
  return v;
}

// Drives downloads through PC frames and checks three things afterwards: the reply frames, the
// indications to the applications, and the files under the test's own configs folder. In the
// frames read here, byte 10 is the main id, byte 11 the sub id and the data begins at byte 12.
class PcLinkFiles : public PcLinkWorld {
 protected:
  void SetUp() override {
    PcLinkWorld::SetUp();
    // Both resets come before the login, so that a test does not start with the state of an
    // earlier one.
    q_cm_mirel_file_reset();
    q_cm_mirel_pbook_reset();
    ::mkdir((dir_ + "/configs/images").c_str(), 0755);
    ::mkdir((dir_ + "/configs/images/user").c_str(), 0755);
    ::mkdir((dir_ + "/configs/sound_ring").c_str(), 0755);
    // The first data byte of the login reply is 0 when it is accepted. The indications so far are
    // then taken away, so that ui() shows only what the test itself causes.
    ASSERT_EQ(login()[12], 0);
    app->indications();
  }
  void TearDown() override {
    q_cm_mirel_file_reset();
    PcLinkWorld::TearDown();
  }
  // A missing file gives an empty vector, the same as an empty file; exists() tells the two apart.
  std::vector<uint8_t> get(const std::string& name) {
    std::ifstream i(dir_ + "/configs/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(i), {});
  }
  // Replaces a file already there. The folder must exist, and an empty vector leaves a file of
  // zero length.
  void put(const std::string& name, const std::vector<uint8_t>& b) {
    std::ofstream o(dir_ + "/configs/" + name, std::ios::binary);
    o.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
  }
  bool exists(const std::string& name) {
    struct stat st;
    return ::stat((dir_ + "/configs/" + name).c_str(), &st) == 0;
  }
  // The data of a start frame: the size in bytes 0 to 3, the name from byte 8, then option, index
  // and flag from byte 58. The option is 0x0D for a download and 0x0B for a delete. A name has 50
  // bytes before it would run into the option.
  static std::vector<uint8_t> start(uint32_t size, const char* name, uint8_t option, uint8_t index, uint8_t flag = 0) {
    std::vector<uint8_t> d(61, 0);
    // High byte first: 5000 is 0x1388 and goes out as 00 00 13 88.
    d[0] = (uint8_t)(size >> 24), d[1] = (uint8_t)(size >> 16), d[2] = (uint8_t)(size >> 8), d[3] = (uint8_t)size;
    std::memcpy(d.data() + 8, name, std::strlen(name));
    d[58] = option;
    d[59] = index;
    d[60] = flag;
    return d;
  }
  // A whole download (main 2 or 3) of bytes, announced as `announced`
  // (the size of bytes when 0); every frame the telephone sent back.
  std::vector<std::vector<uint8_t>> download(uint8_t main_id, const std::vector<uint8_t>& bytes, uint8_t index,
                                             const char* name, uint8_t flag = 0, uint32_t announced = 0) {
    std::vector<std::vector<uint8_t>> got;
    send(sframe(main_id, 0x21, start(announced ? announced : (uint32_t)bytes.size(), name, 0x0D, index, flag)));
    for (auto& r : replies()) got.push_back(r);
    // 5000 bytes go out as four blocks of 1024 and one of 904. The loop does not stop at an error
    // reply, so a refused download is still followed by its remaining blocks and its end.
    for (size_t at = 0; at < bytes.size(); at += 1024) {
      size_t len = std::min<size_t>(1024, bytes.size() - at);
      // Each block carries its own length in data bytes 3 and 4, high byte first: 1024 is 04 00.
      std::vector<uint8_t> d = {0, 0, 0, (uint8_t)(len >> 8), (uint8_t)len};
      d.insert(d.end(), bytes.begin() + (long)at, bytes.begin() + (long)(at + len));
      send(sframe(main_id, 0x22, d));
      for (auto& r : replies()) got.push_back(r);
    }
    send(sframe(main_id, 0x20));
    for (auto& r : replies()) got.push_back(r);
    return got;
  }
  // Main id, sub id and first data byte of each frame, so an accepted image reads "02 31 00|02 30
  // 00|". Each frame must have at least 13 bytes.
  static std::string ids(const std::vector<std::vector<uint8_t>>& frames) {
    std::string s;
    for (auto& f : frames) s += hex({f.begin() + 10, f.begin() + 13}) + (f.size() > 16 ? "" : "") + "|";
    return s;
  }
  // List entries are 54 bytes, a zero-ended name and then the index. The list must reach to the
  // entry asked for, since the length is not checked here.
  static std::string name_at(const std::vector<uint8_t>& list, int pos) {
    return std::string(reinterpret_cast<const char*>(list.data() + pos * 54));
  }
  // Entry 2 has its index at 2 * 54 + 50 = 158, the last four of the 162 bytes.
  static uint32_t index_at(const std::vector<uint8_t>& list, int pos) { return be32(list, (size_t)pos * 54 + 50); }
};

TEST_F(PcLinkFiles, ThreeUserImagesAreStoredListedAndReadBack) {
  // The sizes cover three cases: a short last block, the largest size accepted (300001 is refused
  // further down), and exactly one full block.
  std::vector<uint8_t> images[3] = {jpeg(5000, 1), jpeg(300000, 2), jpeg(1024, 3)};
  const char* names[3] = {"beach.jpg", "hills.jpg", "cat.jpg"};
  for (uint8_t i = 0; i < 3; ++i) {
    auto got = download(2, images[i], i, names[i]);
    // Only the start and the end are answered; an accepted block brings no reply.
    EXPECT_EQ(ids(got), "02 31 00|02 30 00|") << (int)i;
    EXPECT_EQ(ui(), (std::vector<uint32_t>{Q_KV_CM_IND_MIREL_OPEN, Q_KV_CM_IND_MIREL_CLOSE}));
    // Downloads count the images from 0, while the file names count from 1.
    EXPECT_EQ(get("images/user/user_defined" + std::to_string(i + 1) + ".jpg"), images[i]);
  }
  send(sframe(2, 0x01));
  auto r = replies();
  ASSERT_EQ(r.size(), 1u);
  // 12 bytes before the list, three entries of 54 and two bytes after them.
  ASSERT_EQ(r[0].size(), 176u);
  std::vector<uint8_t> list(r[0].begin() + 12, r[0].begin() + 174);
  EXPECT_EQ(list, get("images/user/kv-userimage.dat"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(name_at(list, i), names[i]);
    EXPECT_EQ(index_at(list, i), (uint32_t)i);
  }
  // image 1 back for preview: blocks 1..4 and the rest as block 0
  send(sframe(2, 0x40, {1}));
  r = replies();
  ASSERT_EQ(r.size(), 1u);
  // The preview counts images from 1, so this is the one downloaded with index 0. The last four
  // bytes are its size, 0x1388 = 5000, and 00 11 is the length of the whole frame, 17.
  EXPECT_EQ(hex(r[0]), "7E 80 50 5A 00 11 00 00 00 00 02 41 01 00 00 13 88");
  std::vector<uint8_t> back;
  for (uint16_t b : {1, 2, 3, 4, 0}) {
    send(sframe(2, 0x42, {1, 0, (uint8_t)b}));
    r = replies();
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].size(), 1051u);
    // The reply has 1051 bytes however little it carries; this count says how many from byte 19 on
    // are image. For block 0 it is 5000 - 4 * 1024 = 904.
    uint32_t n = be32(r[0], 15);
    back.insert(back.end(), r[0].begin() + 19, r[0].begin() + 19 + n);
  }
  EXPECT_EQ(back, images[0]);
  // Image 1 has been read to its end and still no close was sent, unlike image 3 below.
  EXPECT_EQ(ui(), std::vector<uint32_t>{Q_KV_CM_IND_MIREL_OPEN});
  // image 3: each of its blocks ends the preview for the applications
  send(sframe(2, 0x40, {3}));
  send(sframe(2, 0x42, {3, 0, 1}));
  r = replies();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(std::vector<uint8_t>(r[1].begin() + 19, r[1].begin() + 19 + 1024), images[2]);
  EXPECT_EQ(ui(), (std::vector<uint32_t>{Q_KV_CM_IND_MIREL_OPEN, Q_KV_CM_IND_MIREL_CLOSE}));
}

TEST_F(PcLinkFiles, AnImageChosenAsBackgroundSetsItAndUpdatesTheIdleScreen) {
  auto got = download(2, jpeg(2000, 5), 1, "bg.jpg", 1);
  EXPECT_EQ(ids(got), "02 31 00|02 30 00|");
  // The background update takes the place of the close that ends an ordinary download; the session
  // must stop running all the same.
  EXPECT_EQ(ui(), (std::vector<uint32_t>{Q_KV_CM_IND_MIREL_OPEN, Q_KV_CM_IND_MIREL_BG_UPDATE}));
  EXPECT_EQ(q_confs_get(MIREL_CONFS_BACKGROUND), 6);
  EXPECT_EQ(q_cm_mirel_session().running, 0u);
}

struct Refusal {
  const char* what;
  uint8_t main_id;
  uint8_t index;
  size_t bytes;
  // 0 means the real size, as in download().
  uint32_t announced;
  bool mislabel;
};
// The user's own indexes are 0 to 2 for images and 101 to 103 for tunes, so the rows with 3 and 5
// are refused for their index although their bytes are well formed.
const Refusal kRefusals[] = {
    {"announced beyond the buffer", 2, 0, 1000, 300001, false},
    {"fewer bytes than announced", 2, 0, 4000, 5000, false},
    {"a PNG labelled as a picture", 2, 1, 3000, 0, true},
    {"not the user's own image", 2, 3, 1000, 0, false},
    {"a system ring tone", 3, 5, 1000, 0, false},
    {"a tune that is no SMAF", 3, 101, 3000, 0, true},
    {"a tune beyond the buffer", 3, 102, 301 * 1024, 0, false},
};

TEST_F(PcLinkFiles, OversizedShortMislabelledOrForeignDownloadsStoreNothing) {
  for (const Refusal& c : kRefusals) {
    auto bytes = c.main_id == 2 ? jpeg(c.bytes, 7) : smaf(c.bytes, 7);
    // Overwrites the JPEG or SMAF mark set just before, leaving size and index acceptable.
    if (c.mislabel) std::memcpy(bytes.data(), "\x89PNG", 4);
    auto got = download(c.main_id, bytes, c.index, "x", 0, c.announced);
    // Exactly one error is expected whichever step refuses: the frames that follow a refusal must
    // not bring a second one.
    int errors = 0;
    for (auto& f : got) errors += f[10] == 0x0E && f[11] == 0x0E && f[12] == 0;
    EXPECT_EQ(errors, 1) << c.what << ": " << ids(got);
    auto u = ui();
    ASSERT_FALSE(u.empty()) << c.what;
    // Only the last indication is compared, because the refusals happen at different steps but
    // must all end in a close.
    EXPECT_EQ(u.back(), Q_KV_CM_IND_MIREL_CLOSE) << c.what;
    EXPECT_EQ(q_cm_mirel_session().running, 0u) << c.what;
    std::string file = c.main_id == 2 ? "images/user/user_defined" + std::to_string(c.index + 1) + ".jpg"
                                      : "sound_ring/" + std::to_string(c.index) + ".mmf";
    EXPECT_FALSE(exists(file)) << c.what;
    // The name without a number is checked too, so that no image stays behind under it.
    EXPECT_FALSE(exists("images/user/user_defined.jpg")) << c.what;
  }
}

TEST_F(PcLinkFiles, AnImageDeleteClearsTheFileAndItsListName) {
  ASSERT_EQ(ids(download(2, jpeg(1500, 1), 1, "keep.jpg")), "02 31 00|02 30 00|");
  // Takes away the indications of the download, so that the check at the end sees only those of
  // the delete.
  ui();
  send(sframe(2, 0x21, start(0, "", 0x0B, 1)));
  auto r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(hex({r[0].begin() + 10, r[0].end()}), "02 31 00 00");
  EXPECT_FALSE(exists("images/user/user_defined2.jpg"));
  auto list = get("images/user/kv-userimage.dat");
  ASSERT_EQ(list.size(), 162u);
  // The entry is blanked and not removed: the list keeps its 162 bytes and the entry its index.
  EXPECT_EQ(name_at(list, 1), "");
  EXPECT_EQ(index_at(list, 1), 1u);
  EXPECT_EQ(q_cm_mirel_image_deletes_unregistered(), 1u) << "no settings application registered";
  // the end writes nothing and closes
  send(sframe(2, 0x20));
  EXPECT_EQ(replies().size(), 1u);
  // The open belongs to the delete's start frame and the close to its end frame; ui() was not read
  // in between.
  EXPECT_EQ(ui(), (std::vector<uint32_t>{Q_KV_CM_IND_MIREL_OPEN, Q_KV_CM_IND_MIREL_CLOSE}));
  EXPECT_FALSE(exists("images/user/user_defined2.jpg"));
  // a delete of index 3 gets the error alone
  send(sframe(2, 0x21, start(0, "", 0x0B, 3)));
  r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(hex({r[0].begin() + 10, r[0].begin() + 13}), "0E 0E 00");
}

// The callback is a plain function without a context, so it reports through this variable; -1
// means it was not called.
int g_deleted = -1;
void record_delete(int index) { g_deleted = index; }

TEST_F(PcLinkFiles, TheSettingsApplicationDeletesTheImageWhenRegistered) {
  q_cm_mirel_register_image_delete(record_delete);
  send(sframe(2, 0x21, start(0, "", 0x0B, 2)));
  // Unregistered before the check, so that the callback does not stay for later tests.
  q_cm_mirel_register_image_delete(nullptr);
  // The callback gets the index of the frame, counted from 0, not the number in the file name.
  EXPECT_EQ(g_deleted, 2);
}

TEST_F(PcLinkFiles, RingTonesAreStoredListedAndOneBecomesTheTelephonesRing) {
  for (uint8_t i = 0; i < 3; ++i) {
    auto tune = smaf(20000 + i, i);
    std::string name = "tune" + std::to_string(i);
    // Only the second tune, index 102, carries the flag that makes it the telephone's ring.
    EXPECT_EQ(ids(download(3, tune, (uint8_t)(101 + i), name.c_str(), i == 1)), "03 31 00|03 30 00|");
    EXPECT_EQ(get("sound_ring/" + std::to_string(101 + i) + ".mmf"), tune);
  }
  EXPECT_EQ(cm->phone_setup.ring_color, 21u);
  send(sframe(3, 0x01));
  auto r = replies();
  ASSERT_EQ(r.size(), 1u);
  std::vector<uint8_t> list(r[0].begin() + 12, r[0].begin() + 174);
  EXPECT_EQ(list, get("sound_ring/kv-userbell.dat"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(name_at(list, i), "tune" + std::to_string(i));
    EXPECT_EQ(index_at(list, i), 101u + i);
  }
  // a delete while a call runs deletes and answers 1; its end does nothing
  q_cm_set_state(cm, Q_CM_STATE_CONNECTED);
  ui();
  send(sframe(3, 0x21, start(0, "", 0x0B, 102)));
  r = replies();
  ASSERT_EQ(r.size(), 1u);
  // The first data byte is 1 during a call where it is 0 otherwise, yet the delete is carried out.
  EXPECT_EQ(hex({r[0].begin() + 10, r[0].end()}), "03 31 01 00");
  EXPECT_FALSE(exists("sound_ring/102.mmf"));
  EXPECT_EQ(name_at(get("sound_ring/kv-userbell.dat"), 1), "");
  send(sframe(3, 0x20));
  EXPECT_EQ(replies().size(), 1u);
  EXPECT_TRUE(ui().empty());
}

TEST_F(PcLinkFiles, ADeleteOfASystemRingToneTouchesNothing) {
  // The file must be there first, or its survival below would prove nothing.
  put("sound_ring/5.mmf", smaf(100, 1));
  send(sframe(3, 0x21, start(0, "", 0x0B, 5)));
  auto r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(hex({r[0].begin() + 10, r[0].begin() + 13}), "0E 0E 00");
  EXPECT_TRUE(exists("sound_ring/5.mmf"));
}

TEST_F(PcLinkFiles, ListFilesAreCreatedWhenMissingAndAnEmptyOneIsAnError) {
  send(sframe(3, 0x01));
  auto r = replies();
  ASSERT_EQ(r.size(), 1u);
  auto list = get("sound_ring/kv-userbell.dat");
  ASSERT_EQ(list.size(), 162u);
  // A new list has blank names but already holds the indexes 101 to 103.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(name_at(list, i), "");
    EXPECT_EQ(index_at(list, i), 101u + i);
  }
  // A list file of zero length counts as present: it is not created anew and the request fails.
  put("images/user/kv-userimage.dat", {});
  send(sframe(2, 0x01));
  r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(hex({r[0].begin() + 10, r[0].begin() + 13}), "0E 0E 00");
}

TEST_F(PcLinkFiles, AFreshVolumeWithoutTheUserFolderTakesAPictureAndPreviewsIt) {
  // Removes the folders SetUp made, so the download has to create them itself.
  ASSERT_EQ(std::system(("rm -rf '" + dir_ + "/configs/images'").c_str()), 0);
  // the display texts as the telephone has them: the preview names the file by string 440
  std::ifstream in(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
  std::vector<char> db((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(db.empty());
  ASSERT_EQ(q_strs_init_from_bytes(db.data(), db.size()), 0);
  std::vector<uint8_t> image = jpeg(3000, 7);
  auto got = download(2, image, 0, "first.jpg");
  EXPECT_EQ(ids(got), "02 31 00|02 30 00|");
  EXPECT_EQ(get("images/user/user_defined1.jpg"), image);
  EXPECT_EQ(name_at(get("images/user/kv-userimage.dat"), 0), "first.jpg");
  send(sframe(2, 0x40, {1}));
  auto r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(hex({r[0].begin() + 10, r[0].begin() + 13}), "02 41 01");
  EXPECT_EQ(be32(r[0], 13), (uint32_t)image.size());
  q_strs_power_on_reset();
}

TEST_F(PcLinkFiles, PreviewsOfMissingImagesAndDuringCallsAreRefused) {
  for (uint8_t n = 1; n <= 3; ++n) {
    send(sframe(2, 0x40, {n}));
    auto r = replies();
    ASSERT_EQ(r.size(), 1u);
    // The error code is the image number plus one: 02 for image 1, up to 04 for image 3.
    EXPECT_EQ(hex({r[0].begin() + 10, r[0].begin() + 13}), "0E 0E 0" + std::to_string(n + 1));
  }
  EXPECT_EQ(ui().size(), 6u);
  // With the image present, only the call can be the reason for the silence that follows.
  put("images/user/user_defined1.jpg", jpeg(100, 1));
  q_cm_set_state(cm, Q_CM_STATE_CONNECTED);
  send(sframe(2, 0x40, {1}));
  send(sframe(2, 0x42, {1, 0, 1}));
  EXPECT_TRUE(replies().empty());
  EXPECT_TRUE(ui().empty());
}

TEST_F(PcLinkFiles, ABlockThatWouldPassTheBufferEndsTheDownload) {
  send(sframe(2, 0x21, start(300000, "big.jpg", 0x0D, 0)));
  replies();
  std::vector<uint8_t> d = {0, 0, 0, 0x04, 0x00};
  d.resize(5 + 1024, 0xFF);
  int errors = 0;
  // 292 full blocks make 299008 bytes and fit; the 293rd would reach 300032 and gets the error.
  // The 294th shows that a later block is dropped without another one.
  for (int i = 0; i < 294; ++i) {
    send(sframe(2, 0x22, d));
    for (auto& f : replies()) errors += f[10] == 0x0E;
  }
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(ui(), (std::vector<uint32_t>{Q_KV_CM_IND_MIREL_OPEN, Q_KV_CM_IND_MIREL_CLOSE}));
  send(sframe(2, 0x20));
  replies();
  EXPECT_FALSE(exists("images/user/user_defined1.jpg"));
}

}  // namespace
