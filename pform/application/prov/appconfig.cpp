// The configuration record: its file layout, defaults, restore at start-up
// and whole-record store, and the small file layer (flash_config_*) that
// knows the record's file by its kind number.
//
// File layout (31,284 bytes, offsets in decimal, multi-byte numbers
// big-endian): 0 magic 0x0300 (u16); 2 spylevel; 3 codec type; 4 ptime;
// 5 vad; 6 cng; 7 ec; 8 agc; 9 nlp; 10-13 hs_txvol, hs_rxvol, hf_txvol,
// hf_rxvol; 14 reserved (20,497); 20511 web_admin_id, 20531 web_admin_pw,
// 20551 web_user_id, 20571 web_user_pw (20 each); 20591 TCP mapping
// addresses (20 x 16); 20911 TCP ports (20 x 6); 21031 UDP addresses;
// 21351 UDP ports; 21471 DHCP reservations (127 x 30: in use, address 16,
// MAC 13); 25281 ipv6; 25282 ipsec; 25283 reserved (6,001).
//
// A store appends the new copy of the file and only then retires the old
// one, so that a power cut leaves the old or the new record; the file system
// is compacted only when it has no room for the new copy.
#include "pform/application/prov/appconfig.h"

#include <cstring>
#include <vector>

#include "bsp/flash/flash_lock.h"
#include "bsp/flash/sys_env.h"
#include "target/boot.h"
#include "vx_io.h"

// Keeps one configuration record in RAM and moves it as a whole between there and one flash file.
// At start-up the file's bytes are laid over an image of the RAM record, decoded and judged by
// length and magic number; a missing or unfit file leads to defaults and a fresh store. A store
// encodes the record into a full image and commits it by closing a replacing open. The path comes
// from the boot environment through this shared buffer, which each lookup overwrites. FlashLock is
// taken again by functions called under it, so it has to allow nesting.
char sFilename[256];

namespace {

constexpr char kDefaultPath[] = "/etc/gwconf";
constexpr char kPathKey[] = "gwconfig";

// Each offset follows from the one before: 20591 is 20511 + 4 x 20, and 25281 is 21471 + 127 x 30.
// Changing a field's size moves all that come after it, and files already stored would be read
// wrongly.
constexpr size_t OFF_WEB = 20511;
constexpr size_t OFF_TCP_ADDR = 20591;
constexpr size_t OFF_TCP_PORT = 20911;
constexpr size_t OFF_UDP_ADDR = 21031;
constexpr size_t OFF_UDP_PORT = 21351;
constexpr size_t OFF_DHCP = 21471;
constexpr size_t DHCP_ENTRY = 30;
constexpr size_t OFF_IPV6 = 25281;
constexpr size_t OFF_IPSEC = 25282;
constexpr size_t OFF_RESERVED2 = 25283;

gw_config_record g_record;

void ram_reset() {
  std::memset(&g_record, 0, sizeof g_record);
  std::memset(sFilename, 0, sizeof sFilename);
}
// The comma expression registers ram_reset during static initialisation and then yields true for
// the constant.
const bool g_reset_hook = (sim::add_reset_hook(ram_reset), true);

// Copies a text into a fixed field: NUL-terminated, cut to fit.
template <size_t N>
void set_text(char (&field)[N], const char* text) {
  // The whole field is cleared first because the encoder copies all of it to the file, so the tail
  // of a longer old text would go along.
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

FFS_FILE* open_for_replace(int kind) {
  const char* path = flash_config_get_filename(kind);
  return path ? ffs_fopen_replace(path) : nullptr;
}

// The length test matters because the image is filled from RAM before the read: without it an
// empty file would be judged by the RAM record's own magic.
bool magic_ok(const uint8_t* bytes, size_t n) { return n >= 2 && bytes[0] == 0x03 && bytes[1] == 0x00; }

}  // namespace

// out must have room for GW_CONFIG_RECORD_SIZE bytes. Fields are placed one by one, so neither the
// struct's padding nor the processor's byte order reaches the file.
void gw_config_encode(const gw_config_record& r, uint8_t* out) {
  std::memset(out, 0, GW_CONFIG_RECORD_SIZE);
  out[0] = (uint8_t)(r.magic >> 8);
  out[1] = (uint8_t)r.magic;
  // The order of this list is the file order of bytes 2 to 13 and must stay the same as the list
  // in gw_config_decode.
  const uint8_t head[12] = {r.spylevel, r.codec_type, r.ptime,    r.vad,      r.cng,      r.ec,
                            r.agc,      r.nlp,        r.hs_txvol, r.hs_rxvol, r.hf_txvol, r.hf_rxvol};
  std::memcpy(out + 2, head, sizeof head);
  std::memcpy(out + 14, r.reserved1, GW_RESERVED1);
  std::memcpy(out + OFF_WEB, r.web_admin_id, GW_WEB_FIELD);
  std::memcpy(out + OFF_WEB + 20, r.web_admin_pw, GW_WEB_FIELD);
  std::memcpy(out + OFF_WEB + 40, r.web_user_id, GW_WEB_FIELD);
  std::memcpy(out + OFF_WEB + 60, r.web_user_pw, GW_WEB_FIELD);
  for (int i = 0; i < GW_PORT_MAPS; ++i) {
    std::memcpy(out + OFF_TCP_ADDR + i * GW_MAP_ADDR, r.tcp_map_addr[i], GW_MAP_ADDR);
    std::memcpy(out + OFF_TCP_PORT + i * GW_MAP_PORT, r.tcp_map_port[i], GW_MAP_PORT);
    std::memcpy(out + OFF_UDP_ADDR + i * GW_MAP_ADDR, r.udp_map_addr[i], GW_MAP_ADDR);
    std::memcpy(out + OFF_UDP_PORT + i * GW_MAP_PORT, r.udp_map_port[i], GW_MAP_PORT);
  }
  for (int i = 0; i < GW_DHCP_RESERVATIONS; ++i) {
    // An entry is 1 + 16 + 13 = 30 bytes; the first starts at 21471, the second at 21501.
    uint8_t* e = out + OFF_DHCP + i * DHCP_ENTRY;
    e[0] = r.dhcp[i].in_use;
    std::memcpy(e + 1, r.dhcp[i].ip, 16);
    std::memcpy(e + 17, r.dhcp[i].mac, 13);
  }
  out[OFF_IPV6] = r.ipv6;
  out[OFF_IPSEC] = r.ipsec;
  std::memcpy(out + OFF_RESERVED2, r.reserved2, GW_RESERVED2);
}

// Reads a full record's length without being told how much is there, so a shorter file must be
// padded first, as appConfigRestore does.
void gw_config_decode(const uint8_t* in, gw_config_record& r) {
  r.magic = (uint16_t)((in[0] << 8) | in[1]);
  uint8_t* head[12] = {&r.spylevel, &r.codec_type, &r.ptime,    &r.vad,      &r.cng,      &r.ec,
                       &r.agc,      &r.nlp,        &r.hs_txvol, &r.hs_rxvol, &r.hf_txvol, &r.hf_rxvol};
  for (int i = 0; i < 12; ++i) *head[i] = in[2 + i];
  std::memcpy(r.reserved1, in + 14, GW_RESERVED1);
  std::memcpy(r.web_admin_id, in + OFF_WEB, GW_WEB_FIELD);
  std::memcpy(r.web_admin_pw, in + OFF_WEB + 20, GW_WEB_FIELD);
  std::memcpy(r.web_user_id, in + OFF_WEB + 40, GW_WEB_FIELD);
  std::memcpy(r.web_user_pw, in + OFF_WEB + 60, GW_WEB_FIELD);
  for (int i = 0; i < GW_PORT_MAPS; ++i) {
    std::memcpy(r.tcp_map_addr[i], in + OFF_TCP_ADDR + i * GW_MAP_ADDR, GW_MAP_ADDR);
    std::memcpy(r.tcp_map_port[i], in + OFF_TCP_PORT + i * GW_MAP_PORT, GW_MAP_PORT);
    std::memcpy(r.udp_map_addr[i], in + OFF_UDP_ADDR + i * GW_MAP_ADDR, GW_MAP_ADDR);
    std::memcpy(r.udp_map_port[i], in + OFF_UDP_PORT + i * GW_MAP_PORT, GW_MAP_PORT);
  }
  for (int i = 0; i < GW_DHCP_RESERVATIONS; ++i) {
    const uint8_t* e = in + OFF_DHCP + i * DHCP_ENTRY;
    r.dhcp[i].in_use = e[0];
    std::memcpy(r.dhcp[i].ip, e + 1, 16);
    std::memcpy(r.dhcp[i].mac, e + 17, 13);
  }
  r.ipv6 = in[OFF_IPV6];
  r.ipsec = in[OFF_IPSEC];
  std::memcpy(r.reserved2, in + OFF_RESERVED2, GW_RESERVED2);
}

// Sets the RAM record and the log variables; storing the record is left to the caller. The fields
// ipv6, ipsec and both reserved areas are not assigned and keep what RAM holds.
void appconfig_restore_defaults() {
  (void)g_reset_hook;
  gw_config_record& r = g_record;
  r.magic = GW_CONFIG_MAGIC;
  r.spylevel = 3;
  r.codec_type = 3;
  r.ptime = 20;
  r.vad = 0;
  r.cng = 0;
  r.ec = 1;
  r.agc = 1;
  r.nlp = 1;
  r.hs_txvol = r.hs_rxvol = r.hf_txvol = r.hf_rxvol = 3;
  set_text(r.web_admin_id, "ruler");
  set_text(r.web_admin_pw, "ruler");
  set_text(r.web_user_id, "mole");
  set_text(r.web_user_pw, "mole");
  std::memset(r.tcp_map_addr, 0, sizeof r.tcp_map_addr);
  std::memset(r.tcp_map_port, 0, sizeof r.tcp_map_port);
  std::memset(r.udp_map_addr, 0, sizeof r.udp_map_addr);
  std::memset(r.udp_map_port, 0, sizeof r.udp_map_port);
  std::memset(r.dhcp, 0, sizeof r.dhcp);
  sys_setenv("SEND_LOG_ENABLE", "DISABLE");
  sys_setenv("SEND_LOG_SERVER", "0.0.0.0");
  sys_setenv("SAVE_LOG_ENABLE", "ENABLE");
}

int appConfigStore() {
  FlashLock lock;
  std::vector<uint8_t> image(GW_CONFIG_RECORD_SIZE);
  gw_config_encode(g_record, image.data());
  FFS_FILE* h = open_for_replace(GW_CONFIG_FILE_KIND);
  if (!h) {
    vx::printf("APPCONFIG: Flash configuration open failed in gw_config_record.\n");
    return 0;
  }
  if (!flash_config_write(image.data(), image.size(), h)) {
    vx::printf("APPCONFIG: Flash configuration write failed in gw_config_record.\n");
    h->error = 1;  // the close drops the incomplete copy; the old record stays
    flash_config_close(h);
    return 0;
  }
  // The new copy counts only once the close has succeeded, so a good write alone is not reported
  // as stored.
  if (flash_config_close(h) != 0) {
    vx::printf("APPCONFIG: Flash configuration close failed in gw_config_record.\n");
    return 0;
  }
  return 1;
}

int appConfigRestore() {
  FlashLock lock;
  FFS_FILE* h = flash_config_open(GW_CONFIG_FILE_KIND, "rb");
  if (!h) {
    appconfig_restore_defaults();
    vx::printf("APPCONFIG: gw config file does not exist.\n");
    if (!appConfigStore()) return 0;
    vx::printf("APPCONFIG: default setting.\n");
    // The defaults just stored are read back, so a first start passes the same checks as a later
    // one.
    h = flash_config_open(GW_CONFIG_FILE_KIND, "rb");
    if (!h) return 0;
  }
  // bytes the file does not hold keep what the RAM record had
  std::vector<uint8_t> image(GW_CONFIG_RECORD_SIZE);
  gw_config_encode(g_record, image.data());
  size_t n = flash_config_read(image.data(), GW_CONFIG_RECORD_SIZE, h);
  // The file's own bytes are set aside because image is encoded afresh from the defaults further
  // down.
  std::vector<uint8_t> stored(image.begin(), image.begin() + (long)n);
  gw_config_decode(image.data(), g_record);
  bool good = magic_ok(image.data(), n);
  flash_config_close(h);
  // A longer file also arrives here, since the read asks for no more than the record's size.
  if (n == GW_CONFIG_RECORD_SIZE) {
    if (good) return 1;
    vx::printf("APPCONFIG: magic number invalid. default setting.\n");
    appconfig_restore_defaults();
  } else {
    vx::printf("APPCONFIG: Size different, (0x%x != 0x%x)\n", (unsigned)n, (unsigned)GW_CONFIG_RECORD_SIZE);
    if (good) {
      vx::printf("APPCONFIG: Size different, but MagicNumber is same\n");
      appconfig_restore_defaults();
      // the stored bytes again over the defaults
      gw_config_encode(g_record, image.data());
      // A file of 21,471 bytes with a good magic keeps everything up to the UDP ports, while its
      // DHCP reservations come out empty from the defaults. The store below then writes it at full
      // length.
      std::memcpy(image.data(), stored.data(), n);
      gw_config_decode(image.data(), g_record);
    } else {
      vx::printf("APPCONFIG: magic number invalid. default setting.\n");
      appconfig_restore_defaults();
    }
  }
  if (!appConfigStore()) {
    vx::printf("APPCONFIG: Flash configuration(default) write failed.\n");
    return 0;
  }
  return 1;
}

int appConfig_FactorySet() {
  FlashLock lock;
  appconfig_restore_defaults();
  return appConfigStore();
}

gw_config_record* appConfig_get_config_record() { return &g_record; }

int appCheck_MacClone(uint8_t*) { return 0; }

FFS_FILE* flash_config_open(int kind, const char* mode) {
  FlashLock lock;
  if (!mode || (mode[0] != 'r' && mode[0] != 'w')) return nullptr;
  const char* path = flash_config_get_filename(kind);
  return path ? ffs_fopen(path, mode) : nullptr;
}

size_t flash_config_read(void* buffer, size_t length, FFS_FILE* handle) {
  FlashLock lock;
  // An element size of 1 makes the result a count of bytes, by which appConfigRestore recognises a
  // short file.
  return ffs_fread2(buffer, 1, length, handle);
}

int flash_config_write(const void* buffer, size_t length, FFS_FILE* handle) {
  FlashLock lock;
  // The buffer goes out as one element, so a partial write does not count as 1 and is reported as
  // a failure.
  return ffs_fwrite(buffer, length, 1, handle) == 1 ? 1 : 0;
}

int flash_config_close(FFS_FILE* handle) {
  FlashLock lock;
  return ffs_fclose(handle);
}

int flash_config_erase(int kind) {
  FlashLock lock;
  const char* path = flash_config_get_filename(kind);
  if (!path) return 0;
  return ffs_remove(path) == 0 ? 1 : 0;
}

char* flash_config_get_filename(int kind) {
  if (kind != GW_CONFIG_FILE_KIND) return nullptr;
  FlashLock lock;
  const char* path = sys_getenv(kPathKey);
  if (!path) {
    // A missing variable is first created with the default path and then read again, so later
    // lookups find it.
    flash_config_set_filename(kind);
    path = sys_getenv(kPathKey);
  }
  if (!path) path = kDefaultPath;  // no boot environment: the record's usual place
  // A path of 256 characters or more is cut to 255.
  set_text(sFilename, path);
  return sFilename;
}

int flash_config_set_filename(int kind) {
  if (kind != GW_CONFIG_FILE_KIND) return 0;
  return sys_setenv(kPathKey, kDefaultPath) == 0 ? 1 : 0;
}

// The first byte is the most significant: 00 00 7A 34 gives 31,284. With a null argument nothing
// is written.
void uint8_string_to_uint32(const uint8_t* bytes, uint32_t* value) {
  FlashLock lock;
  if (!bytes || !value) return;
  *value = ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) | bytes[3];
}

// Copies four bytes in the order they stand, without swapping, so the source must already have the
// byte order wanted.
void uint32_to_uint8_string(uint8_t* destination, const uint8_t* source) {
  FlashLock lock;
  if (!destination || !source) return;
  std::memcpy(destination, source, 4);
}
