// The configuration record: its file layout, the restore at start-up with
// its repairs, the store and its failure reports.
#include "pform/application/prov/appconfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bsp/flash/flash_fixture.h"

namespace {

// Drives the gateway's configuration record from its byte layout up to its recovery after a failed
// flash write. The fixture boots on fresh flash and opens the boot environment first, because the
// restore takes the record's path from there. Tests either plant raw bytes under /etc/gwconf or
// change the record in RAM, then call the restore or the store and compare three views: the record
// in RAM, the bytes in the file and the console text. The layout test and the byte helper test
// need no stored file.
class ConfigRecord : public FreshFlashTest {
 protected:
  void SetUp() override {
    FreshFlashTest::SetUp();
    boot(false);
    EnvInit();
  }
  // Settling happens while the capture is still in scope, so text printed during it is part of the
  // result.
  std::string console(const std::function<void()>& fn) {
    sim::ConsoleCapture cap;
    fn();
    sim::settle();
    return cap.text();
  }
  // Replaces the stored file by these bytes.
  static void store_file(const std::vector<uint8_t>& bytes) {
    // The old file goes first, so the bytes given here are the whole content. An empty vector
    // skips the write and leaves a file of length zero. A failing ASSERT leaves only this helper,
    // not the calling test.
    ffs_remove("/etc/gwconf");
    FFS_FILE* h = ffs_fopen("/etc/gwconf", "wb");
    ASSERT_NE(h, nullptr);
    if (!bytes.empty()) {
      ASSERT_EQ(ffs_fwrite(bytes.data(), bytes.size(), 1, h), 1u);
    }
    ASSERT_EQ(ffs_fclose(h), 0);
  }
  static std::vector<uint8_t> stored_file() {
    // The buffer is larger than the record of 31284 bytes, so a file that had grown too long would
    // show in the size. A missing file gives an empty vector, the same as an empty file.
    std::vector<uint8_t> out(40000);
    FFS_FILE* h = ffs_fopen("/etc/gwconf", "rb");
    if (!h) return {};
    out.resize(ffs_fread2(out.data(), 1, out.size(), h));
    ffs_fclose(h);
    return out;
  }
  static int live_copies() {
    int n = 0;
    const uint8_t* p = flash_ptr(flash_test::section_base("FFS"));
    // Walks the raw entries, which start 8 bytes into the section. Each has a 15-byte header with
    // the mode at +2, the name length at +10 and a 24-bit data length at +11, followed by name and
    // data. A full record named gwconf thus advances the offset by 15 + 6 + 31284 = 31305. A first
    // halfword of 0xFFFF is erased flash and ends the walk.
    uint32_t off = 8;
    while (_ffs_GetBit16Value(p + off) != 0xFFFF) {
      if ((_ffs_GetBit16Value(p + off + 2) & FFS_MODE_LIVE) && p[off + 10] == 6 &&
          std::memcmp(p + off + 15, "gwconf", 6) == 0)
        ++n;
      off += 15 + p[off + 10] + _ffs_GetBit24Value(p + off + 11);
    }
    return n;
  }
};

TEST(ConfigLayout, FieldsSitAtTheirOffsetsBigEndian) {
  static gw_config_record r;
  std::memset(&r, 0, sizeof r);
  r.magic = 0x0300;
  r.spylevel = 2;
  r.nlp = 9;
  r.hf_rxvol = 14;
  std::strcpy(r.web_admin_id, "admin");
  std::strcpy(r.web_user_pw, "pw");
  std::strcpy(r.tcp_map_addr[19], "127.0.0.9");
  std::strcpy(r.udp_map_port[1], "5060");
  r.dhcp[126].in_use = 1;
  std::strcpy(r.dhcp[126].mac, "0011223344AA");
  r.ipv6 = 1;
  r.ipsec = 1;
  r.reserved1[0] = 0x5A;
  r.reserved2[GW_RESERVED2 - 1] = 0xA5;
  std::vector<uint8_t> b(GW_CONFIG_RECORD_SIZE);
  gw_config_encode(r, b.data());
  // Offsets into arrays show the strides: 16 bytes for a mapped address, 6 for a port, 30 for a
  // DHCP entry. The last DHCP entry starts at 21471 + 126 * 30 = 25251 and ends just before ipv6
  // at 25281. Offset 31283 is the last byte of the record.
  struct { size_t off; uint8_t v; } at[] = {
      {0, 0x03}, {1, 0x00}, {2, 2}, {9, 9}, {13, 14}, {14, 0x5A}, {20511, 'a'}, {20571, 'p'},
      {20591 + 19 * 16, '1'}, {21351 + 6, '5'}, {21471 + 126 * 30, 1}, {21471 + 126 * 30 + 17, '0'},
      {25281, 1}, {25282, 1}, {31283, 0xA5},
  };
  for (auto& a : at) EXPECT_EQ(b[a.off], a.v) << a.off;
  static gw_config_record back;
  gw_config_decode(b.data(), back);
  std::vector<uint8_t> again(GW_CONFIG_RECORD_SIZE);
  // Encoding the decoded record again compares file bytes, so padding inside the struct plays no
  // part.
  gw_config_encode(back, again.data());
  EXPECT_EQ(again, b);
  EXPECT_STREQ(back.dhcp[126].mac, "0011223344AA");
}

TEST_F(ConfigRecord, FirstStartStoresTheFactoryValues) {
  std::string out = console([] { EXPECT_EQ(appConfigRestore(), 1); });
  size_t missing = out.find("APPCONFIG: gw config file does not exist.\n");
  ASSERT_NE(missing, std::string::npos) << out;
  // The search starts at the first message, so this also checks the order of the two lines.
  EXPECT_NE(out.find("APPCONFIG: default setting.\n", missing), std::string::npos) << out;
  gw_config_record* r = appConfig_get_config_record();
  EXPECT_EQ(r->magic, 0x0300);
  const uint8_t want[12] = {3, 3, 20, 0, 0, 1, 1, 1, 3, 3, 3, 3};
  const uint8_t got[12] = {r->spylevel, r->codec_type, r->ptime,    r->vad,      r->cng,      r->ec,
                           r->agc,      r->nlp,        r->hs_txvol, r->hs_rxvol, r->hf_txvol, r->hf_rxvol};
  EXPECT_EQ(std::memcmp(want, got, 12), 0);
  EXPECT_STREQ(r->web_admin_id, "ruler");
  EXPECT_STREQ(r->web_user_id, "mole");
  EXPECT_STREQ(sys_getenv("SEND_LOG_ENABLE"), "DISABLE");
  EXPECT_STREQ(sys_getenv("SEND_LOG_SERVER"), "0.0.0.0");
  EXPECT_STREQ(sys_getenv("SAVE_LOG_ENABLE"), "ENABLE");
  EXPECT_STREQ(sys_getenv("gwconfig"), "/etc/gwconf");
  // The restore wrote the missing file itself, at full size, which is why the second restore has
  // nothing to report.
  EXPECT_EQ(stored_file().size(), GW_CONFIG_RECORD_SIZE);
  // the next start reads it without a word
  std::string again = console([] { EXPECT_EQ(appConfigRestore(), 1); });
  EXPECT_EQ(again.find("APPCONFIG"), std::string::npos) << again;
}

TEST_F(ConfigRecord, AShortRecordWithTheRightMagicIsCompletedFromTheDefaults) {
  // 20000 bytes is 0x4e20, the first size in the expected message; 0x7a34 is the full 31284.
  std::vector<uint8_t> stored(20000, 0x11);
  stored[0] = 0x03;
  stored[1] = 0x00;
  store_file(stored);
  std::string out = console([] { EXPECT_EQ(appConfigRestore(), 1); });
  EXPECT_NE(out.find("APPCONFIG: Size different, (0x4e20 != 0x7a34)\n"
                     "APPCONFIG: Size different, but MagicNumber is same\n"),
            std::string::npos)
      << out;
  gw_config_record* r = appConfig_get_config_record();
  EXPECT_EQ(r->spylevel, 0x11) << "from the file";
  // reserved1 starts at offset 14, so index 19985 is the last stored byte, 19999. web_admin_id at
  // 20511 lies past it and takes its default.
  EXPECT_EQ(r->reserved1[20000 - 15], 0x11);
  EXPECT_STREQ(r->web_admin_id, "ruler") << "beyond the stored bytes: the default";
  auto again = stored_file();
  ASSERT_EQ(again.size(), GW_CONFIG_RECORD_SIZE);
  EXPECT_EQ(again[19999], 0x11);
  EXPECT_EQ(again[20511], 'r');
}

TEST_F(ConfigRecord, AWrongMagicGetsTheDefaultsAndKeepsTheReservedAreas) {
  // The size is right here, so the magic 0x0200 alone triggers the repair.
  std::vector<uint8_t> stored(GW_CONFIG_RECORD_SIZE, 0x22);
  stored[0] = 0x02;
  stored[1] = 0x00;
  store_file(stored);
  std::string out = console([] { EXPECT_EQ(appConfigRestore(), 1); });
  EXPECT_NE(out.find("APPCONFIG: magic number invalid. default setting.\n"), std::string::npos) << out;
  gw_config_record* r = appConfig_get_config_record();
  EXPECT_EQ(r->magic, 0x0300);
  EXPECT_EQ(r->ptime, 20);
  EXPECT_EQ(r->reserved1[100], 0x22);
  EXPECT_EQ(r->ipv6, 0x22) << "a field the defaults leave unchanged";
  // The high magic byte in the file is now 3, so the repaired record was written back, not just
  // fixed in RAM.
  EXPECT_EQ(stored_file()[0], 0x03);
}

TEST_F(ConfigRecord, StoringTwiceLeavesOneLiveCopy) {
  appConfigRestore();
  appConfig_get_config_record()->vad = 1;
  EXPECT_EQ(appConfigStore(), 1);
  appConfig_get_config_record()->vad = 0;
  EXPECT_EQ(appConfigStore(), 1);
  EXPECT_EQ(live_copies(), 1);
  // Byte 5 is vad; 0 proves that the surviving copy is the second one.
  EXPECT_EQ(stored_file()[5], 0);
}

TEST_F(ConfigRecord, ThePathComesFromTheBootEnvironment) {
  // Set before the restore, which looks the path up and creates the file there.
  ASSERT_EQ(sys_setenv("gwconfig", "/bin/other"), 0);
  EXPECT_EQ(appConfigRestore(), 1);
  EXPECT_STREQ(flash_config_get_filename(4), "/bin/other");
  EXPECT_EQ(flash_config_get_filename(3), nullptr);
  FFS_FILE* h = ffs_fopen("/bin/other", "rb");
  ASSERT_NE(h, nullptr);
  ffs_fclose(h);
  EXPECT_EQ(stored_file().size(), 0u) << "nothing at the usual place";
  EXPECT_EQ(flash_config_erase(4), 1);
  EXPECT_EQ(flash_config_erase(4), 0);
  // Null comes back even though append mode in standard C would create the file just erased.
  EXPECT_EQ(flash_config_open(4, "ab"), nullptr);
}

TEST_F(ConfigRecord, AFailedStoreIsReportedAndTheOldRecordStays) {
  appConfigRestore();
  // 4 differs from the factory codec 3 and from the 5 tried later, so the value read after the
  // restart tells which record survived.
  appConfig_get_config_record()->codec_type = 4;
  ASSERT_EQ(appConfigStore(), 1);
  // With the block locked the store cannot write; the failure surfaces when the file is closed.
  FWBLock(flash_test::section_base("FFS"), 1);
  appConfig_get_config_record()->codec_type = 5;
  std::string out = console([] { EXPECT_EQ(appConfigStore(), 0); });
  EXPECT_NE(out.find("APPCONFIG: Flash configuration close failed in gw_config_record.\n"), std::string::npos)
      << out;
  EXPECT_EQ(appConfig_FactorySet(), 0);
  restart();
  EXPECT_EQ(appConfig_get_config_record()->codec_type, 4);
}

TEST_F(ConfigRecord, ByteHelpers) {
  const uint8_t b[4] = {0x7F, 0x00, 0x00, 0x01};
  uint32_t v = 0;
  uint8_string_to_uint32(b, &v);
  EXPECT_EQ(v, 0x7F000001u);
  uint8_t out[4] = {};
  // Both arguments are byte arrays here: the four bytes are carried over in the same order.
  uint32_to_uint8_string(out, b);
  EXPECT_EQ(std::memcmp(out, b, 4), 0);
  uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(appCheck_MacClone(mac), 0);
  EXPECT_EQ(mac[0], 1);
}

}  // namespace
