// Checks an upgrade image held in memory (length, kind, header and code
// checksums, the detached signature) and writes it into its flash section,
// never the running application image, then records name, version, size and
// date in the boot environment. Every check comes before the erase.
#include "pform/application/prov/upgrade_image.h"

#include <sodium.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/sys_env.h"
#include "common/common-qlib/core/q_bytes.h"
#include "mxp.h"
#include "pform/application/prov/autoupload.h"
#include "pform/application/prov/upgrade_display.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_print.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"
#include "vxworks.h"

uint32_t flash_sw_update_read_pos = 0;

namespace {

// Guards both the stored signature and its flag, which are set by upgrade_set_signature and
// consumed by take_signature, possibly in different tasks.
QKernelMutex g_sig_mx;
uint8_t g_sig[UPGRADE_SIGNATURE_LEN];
bool g_sig_set = false;

// The signature given for this write, taken once.
bool take_signature(uint8_t out[UPGRADE_SIGNATURE_LEN]) {
  // The flag and the stored bytes are cleared under the same lock as the copy, so one signature
  // can serve one write at most. When none was set, the result is false and `out` is left
  // untouched.
  std::lock_guard<QKernelMutex> lk(g_sig_mx);
  bool had = g_sig_set;
  if (had) std::memcpy(out, g_sig, UPGRADE_SIGNATURE_LEN);
  g_sig_set = false;
  sodium_memzero(g_sig, sizeof g_sig);
  return had;
}

void report(int on, int value) {
  if (on) UPLD_upgrading_status(value);
}

// Returns 0 to 15, or -1 for a character that is not a hex digit; upgrade_public_key relies on the
// negative value to reject the key.
int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name a key records: the file name of the current description, or the
// name the image was fetched under when no description named one.
const char* name_for(const char* described, const char* file_name) {
  // An empty description falls through to the fetched name, and a null fetched name becomes an
  // empty string, so the result is never null.
  if (described[0]) return described;
  return file_name ? file_name : "";
}

void setenv_num(const char* key, const char* fmt, long value) {
  // 24 bytes hold any long in decimal: at most 20 characters with the sign, plus the terminator.
  char buf[24];
  std::snprintf(buf, sizeof buf, fmt, value);
  sys_setenv(key, buf);
}

}  // namespace

// Decodes nine big-endian words, word i from byte 4 * i, so code_checksum comes from bytes 24 to
// 27 and the bytes 00 00 02 00 read as 512. Nothing is validated here: the caller must have made
// sure that a whole header is present. The global read position is set just past the header.
void flash_sw_update_read_header(const uint8_t* image, FlashImageHeader* h) {
  uint32_t w[9];
  for (int i = 0; i < 9; ++i) w[i] = q_be32(image + 4 * i);
  h->magic = w[0];
  h->code_length = w[1];
  h->code_offset = w[2];
  h->dest_address = w[3];
  h->exec_address = w[4];
  h->header_checksum = w[5];
  h->code_checksum = w[6];
  h->next_header = w[7];
  h->options = w[8];
  flash_sw_update_read_pos = FLASH_IMAGE_HEADER_LEN;
}

// The inverse of flash_sw_update_read_header, so the field order must stay the same in both. The
// checksum fields are written as given; the caller fills them in first, using the two sum
// functions below.
void flash_image_header_encode(const FlashImageHeader& h, uint8_t* out) {
  const uint32_t w[9] = {h.magic,           h.code_length,   h.code_offset, h.dest_address, h.exec_address,
                         h.header_checksum, h.code_checksum, h.next_header, h.options};
  for (int i = 0; i < 9; ++i) q_put_be32(out + 4 * i, w[i]);
}

// Only these four fields enter the sum; magic, both checksums, next_header and options do not. It
// wraps at 32 bits: 0x1000 + 0x200 + 0x80000000 + 0x80000400 gives 0x00001600.
uint32_t flash_image_header_sum(const FlashImageHeader& h) {
  return h.code_length + h.code_offset + h.dest_address + h.exec_address;
}

// Adds single bytes, not words, and wraps at 32 bits: the bytes 01 02 FF give 258. No bytes give
// 0.
uint32_t flash_image_code_sum(const uint8_t* code, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += code[i];
  return sum;
}

// The length is tested first, so a file shorter than the tag is refused without being read beyond
// its end.
bool upgrade_prefix_vendor_ok(const uint8_t* file, size_t length) {
  return length >= UPGRADE_VENDOR_LEN && std::memcmp(file, UPGRADE_VENDOR_TAG, UPGRADE_VENDOR_LEN) == 0;
}

// Takes no length, so the caller must know that the file reaches past the version field. "0123"
// gives 123, "12a4" gives 12, and a field with no leading digit gives 0. Four digits reach 9999 at
// most, so the mask cuts nothing off.
int upgrade_prefix_version(const uint8_t* file) {
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t c = file[UPGRADE_VERSION_OFFSET + i];
    if (c < '0' || c > '9') break;  // read as a number: the digits that lead
    v = v * 10 + (c - '0');
  }
  return v & 0xFFFF;
}

void upgrade_prefix_date(const uint8_t* file, char date[UPGRADE_DATE_LEN + 1]) {
  std::memcpy(date, file + UPGRADE_DATE_OFFSET, UPGRADE_DATE_LEN);
  // The field in the file has no terminator, which is why the caller's buffer needs one byte more
  // than the date.
  date[UPGRADE_DATE_LEN] = '\0';
}

void upgrade_prefix_encode(int version, const char* date, uint8_t out[UPGRADE_PREFIX_LEN]) {
  // Spaces go in first, so whatever the three fields do not cover is blank rather than undefined.
  std::memset(out, ' ', UPGRADE_PREFIX_LEN);
  std::memcpy(out, UPGRADE_VENDOR_TAG, UPGRADE_VENDOR_LEN);
  char v[8];
  // The field is four characters wide, so larger versions keep their last four digits: 12345 is
  // written as 2345, and 7 as 0007. The copy below leaves out the terminator.
  std::snprintf(v, sizeof v, "%04d", version % 10000);
  std::memcpy(out + UPGRADE_VERSION_OFFSET, v, 4);
  size_t n = date ? std::strlen(date) : 0;
  // A short or null date is padded with spaces and a long one is cut at the field's width.
  for (size_t i = 0; i < UPGRADE_DATE_LEN; ++i) out[UPGRADE_DATE_OFFSET + i] = i < n ? (uint8_t)date[i] : ' ';
}

// The bytes are copied, so the caller's buffer may go away afterwards. A null pointer or any other
// length clears the flag, which also withdraws a signature given earlier.
void upgrade_set_signature(const uint8_t* signature, size_t length) {
  std::lock_guard<QKernelMutex> lk(g_sig_mx);
  g_sig_set = signature && length == UPGRADE_SIGNATURE_LEN;
  if (g_sig_set) std::memcpy(g_sig, signature, UPGRADE_SIGNATURE_LEN);
}

// The setting must be exactly two hex digits per key byte, in either case, high digit first: "3f"
// becomes 0x3F. On a bad digit the function returns false with `out` partly filled, so `out` may
// be used only after true.
bool upgrade_public_key(uint8_t out[UPGRADE_PUBLIC_KEY_LEN]) {
  const char* v = sys_getenv(UPGRADE_KEY_SETTING);
  if (!v || std::strlen(v) != 2 * UPGRADE_PUBLIC_KEY_LEN) return false;
  for (size_t i = 0; i < UPGRADE_PUBLIC_KEY_LEN; ++i) {
    int hi = hexval(v[2 * i]), lo = hexval(v[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = (uint8_t)(hi << 4 | lo);
  }
  return true;
}

bool upgrade_signature_ok(const uint8_t* file, size_t length, const uint8_t* signature,
                          const uint8_t* public_key) {
  // Initialised once, on the first call; sodium_init returns 1 when the library was already set
  // up, hence the test for not negative. A failure is remembered, and every later call then
  // returns false.
  static const bool ready = sodium_init() >= 0;
  if (!ready) return false;
  return crypto_sign_verify_detached(signature, file, length, public_key) == 0;
}

// Returns 1 when the image is written and recorded, 0 otherwise. `image` points at the flash
// header, just behind the prefix in the same buffer, while `total_length` counts the whole file
// with its prefix. The signature is not an argument: upgrade_set_signature must be called before
// each write.
int upgrade_image_write_flash(const uint8_t* image, uint32_t total_length, const char* file_name,
                              int version, int type, int report_on, const char* date, const char* server) {
  uint8_t signature[UPGRADE_SIGNATURE_LEN];
  // Taken before the first check, so a refused image uses up its signature too and cannot leave it
  // behind for the next one.
  bool have_signature = take_signature(signature);
  if (!image || total_length < UPGRADE_PREFIX_LEN + FLASH_IMAGE_HEADER_LEN) {
    upg_print("[UPGRADE]WARNING: Wrong image length\n");
    return 0;
  }

  // 1. the header
  FlashImageHeader h;
  flash_sw_update_read_header(image, &h);
  upg_print("[UPGRADE]Header information:\n");
  upg_print("-----------------------------------\n");
  upg_print("Magic Number:        0x%8.8X\n", h.magic);
  upg_print("Code length:         0x%8.8X\n", h.code_length);
  upg_print("Offset:              0x%8.8X\n", h.code_offset);
  upg_print("Destination Address: 0x%8.8X\n", h.dest_address);
  upg_print("Executable Address:  0x%8.8X\n", h.exec_address);
  upg_print("Header check Sum:    0x%8.8X\n", h.header_checksum);
  upg_print("Code check Sum:      0x%8.8X\n", h.code_checksum);
  upg_print("Next Header Offset:  0x%8.8X\n", h.next_header);
  upg_print("Options:             0x%8.8X\n", h.options);
  upg_print("-----------------------------------\n");

  // 2. length (unsigned, as the file's own arithmetic: a file below 512 bytes fails too)
  if (h.code_length < total_length - 512u) {
    // For a file of 1,000,000 bytes the header must declare at least 999,488 bytes of code. For
    // one of 500 bytes the subtraction wraps to 4,294,967,284, which is how short files fail.
    upg_print("[UPGRADE]WARNING: Wrong image length\n");
    return 0;
  }
  // Clears what an earlier attempt left, since the checks that follow set a reason only when they
  // refuse.
  upgrade_param.reason = UPGRADE_REASON_NONE;
  // the code, and the bytes to programme, must lie inside the file
  const uint64_t after_prefix = total_length - UPGRADE_PREFIX_LEN;
  // A boot image is programmed from further into the file, so the skip has to count in the bounds
  // check below as well as in the source address of the write.
  const uint32_t skip = type == UPGRADE_TYPE_PSP ? UPGRADE_PSP_SKIP : 0;
  if (FLASH_IMAGE_HEADER_LEN + (uint64_t)h.code_length > after_prefix ||
      (uint64_t)h.code_offset + skip + h.code_length > after_prefix) {
    // Two ranges were tested: the code behind the header, which the checksum reads, and the bytes
    // at code_offset plus skip, which are written. The sums are made in 64 bits because a code
    // length near 0xFFFFFFFF would wrap in 32 bits and seem to fit.
    upg_print("[UPGRADE]WARNING: Image runs past the end of the file\n");
    upgrade_param.reason = UPGRADE_REASON_BROKEN;
    return 0;
  }

  // 3. kind
  uint32_t wanted = 0;
  if (type == UPGRADE_TYPE_DSP) {
    upg_print("[UPGRADE]Try Upgrade DSP code image.\n");
    wanted = FLASH_IMAGE_OPT_DSP;
  } else if (type == UPGRADE_TYPE_PSP) {
    upg_print("[UPGRADE]Try Upgrade BOOT code image.\n");
    wanted = FLASH_IMAGE_OPT_BOOT;
  } else if (type == UPGRADE_TYPE_IMAGE) {
    upg_print("[UPGRADE]Try Upgrade APPLICATION code image.\n");
    wanted = FLASH_IMAGE_OPT_APPLICATION;
  }
  // An unknown type leaves `wanted` at 0 and is refused here. The options are tested as bits, so
  // an image may carry other bits besides the one wanted.
  if (!wanted || !(h.options & wanted)) {
    upg_print("[UPGRADE]Mismatch Code Image and Target Image\n");
    upgrade_param.reason = UPGRADE_REASON_KIND;
    return 0;
  }
  upg_print(type == UPGRADE_TYPE_DSP   ? "[UPGRADE]Recognized the DSP code image.\n"
            : type == UPGRADE_TYPE_PSP ? "[UPGRADE]Recognized the BOOT code image.\n"
                                       : "[UPGRADE]Recognized the APPLICATION code image.\n");

  // 4. header checksum
  uint32_t hsum = flash_image_header_sum(h);
  if (hsum != h.header_checksum) {
    upg_print("[UPGRADE]WARNING: Bad header checksum, expected=0x%8.8X  got=0x%8.8X\n", h.header_checksum, hsum);
    upgrade_param.reason = UPGRADE_REASON_BROKEN;
    return 0;
  }
  upg_print("[UPGRADE]Good header checksum\n");

  // 5. code checksum
  upg_print("[UPGRADE]Calculating image checksum...\n");
  uint32_t csum = flash_image_code_sum(image + FLASH_IMAGE_HEADER_LEN, h.code_length);
  if (csum != h.code_checksum) {
    upg_print("[UPGRADE]WARNING: Bad image checksum, expected=0x%8.8X  got=0x%8.8X\n", h.code_checksum, csum);
    upgrade_param.reason = UPGRADE_REASON_BROKEN;
    return 0;
  }
  upg_print("[UPGRADE]Good image checksum\n");

  // the signature of the whole file, against the provisioned key
  uint8_t key[UPGRADE_PUBLIC_KEY_LEN];
  if (!upgrade_public_key(key)) {
    upg_print("[UPGRADE]WARNING: No upgrade key in %s: image refused\n", UPGRADE_KEY_SETTING);
    upgrade_param.reason = UPGRADE_REASON_BROKEN;
    return 0;
  }
  if (!have_signature) {
    upg_print("[UPGRADE]WARNING: No image signature (%s%s): image refused\n", file_name ? file_name : "",
              UPGRADE_SIGNATURE_SUFFIX);
    upgrade_param.reason = UPGRADE_REASON_BROKEN;
    return 0;
  }
  // The signature covers the file from its first prefix byte, so the pointer steps back over the
  // prefix. This works only while prefix and image lie in one buffer.
  if (!upgrade_signature_ok(image - UPGRADE_PREFIX_LEN, total_length, signature, key)) {
    upg_print("[UPGRADE]WARNING: Bad image signature: image refused\n");
    upgrade_param.reason = UPGRADE_REASON_BROKEN;
    return 0;
  }
  upg_print("[UPGRADE]Good image signature\n");
  // accepted: only now does the boot environment hear of it (an upgrade
  // under way, and the server it came from)
  sys_setenv("UPGRADE", "PROGRESS");
  if (server && *server) sys_setenv("IPA_SVR", server);

  // 6. target section
  const char* section = nullptr;
  int index = 0;
  if (type == UPGRADE_TYPE_PSP) {
    upg_print("\nImage type : UPGRADE_TYPE_PSP");
    section = "PSBL";
  } else if (type == UPGRADE_TYPE_DSP) {
    upg_print("\nImage type : UPGRADE_TYPE_DSP");
    section = "DSP";
  } else {
    upg_print("\nImage type : UPGRADE_TYPE_IMAGE");
    // a missing key is set to "1" first, and the image written is image 1
    // (the value read was none: not 1)
    const char* idx = sys_getenv("IMAGE_INDEX");
    int running = idx ? std::atoi(idx) : 0;
    if (!idx) sys_setenv("IMAGE_INDEX", "1");
    // With IMAGE_INDEX at "1" the new image goes to IMG2; with "2" it goes to IMG1.
    index = running == 1 ? 2 : 1;  // the running image is never overwritten
    section = index == 2 ? "IMG2" : "IMG1";
    upg_print("\nimage index : %d\n", running);
  }
  uint32_t base = 0, size = 0;
  // A size of 0 is refused as well, since the `size - 1` passed to the erase would wrap.
  if (FMMGetSectionInfo(section, &base, &size) != 0 || size == 0) {
    upg_print("\nFailed. No flash section %s.\n", section);
    upgrade_param.reason = UPGRADE_REASON_BROKEN;
    return 0;
  }

  // 7. capacity
  upg_print("Standby for image update.\n");
  // The room is measured to the block boundary the flash writer reports for the section's end. It
  // is compared with the whole file, which is stricter than needed, as only the code_length bytes
  // are written.
  uint32_t capacity = FWBGetNextBlock(base + size) - base;
  if (capacity < total_length) {
    upg_print("\nFailed. Aborting image update(size big).\n");
    upgrade_param.reason = UPGRADE_REASON_BROKEN;
    return 0;
  }
  upg_print("\nsection_base=0x%x, section_size=0x%x\n", base, size);
  upg_print("\nwrite_size=0x%x\n", h.code_length);

  // 8. erase
  upgrade_progress = UPGRADE_ST_ERASING;
  taskDelay(10);
  KPLCD_Upgrade(3, 0);
  report(report_on, 50);
  upg_print("\nErase");
  // From here on the old contents of the section are being lost. A failure in the erase, the open,
  // the write or the close returns before the name keys and the new IMAGE_INDEX are set.
  if (!FWBErase_upgrade(base, size - 1, 0)) {
    upg_print("\n[UPGRADE]Erase failed\n");
    return 0;
  }
  report(report_on, 60);
  KPLCD_Upgrade(3, 100);
  upgrade_progress = UPGRADE_ST_OPENED;
  taskDelay(10);

  // 9. open
  upg_print("\nOpen");
  if (!FWBOpen(base)) {
    upg_print("\n[UPGRADE]Flash writer open failed\n");
    return 0;
  }
  report(report_on, 70);
  KPLCD_Upgrade(4, 0);
  upgrade_progress = UPGRADE_ST_WRITING;
  taskDelay(10);
  upg_print("\nWrite");

  // 10. write, the flash lock held from the first byte to the last
  {
    FlashLock lock;
    // code_offset counts from the start of the flash header, not from the start of the file. The
    // bounds check above keeps src[i] inside the buffer for the whole loop.
    const uint8_t* src = image + h.code_offset + skip;
    int tenth = 1;
    // The product is made in 64 bits so that nine tenths of a large length cannot overflow.
    uint64_t next_mark = (uint64_t)h.code_length * tenth / 10;
    for (uint32_t i = 0; i < h.code_length; ++i) {
      if (!FWBWriteByte(base + i, src[i])) {
        upg_print("\n[UPGRADE]Flash write failed at 0x%x\n", base + i);
        return 0;
      }
      // For 1,000 bytes the bar moves at bytes 100, 200 and so on up to 900. It is a loop because
      // marks coincide in very short code: with 5 bytes, the second and third tenths both fall on
      // byte 1.
      while (tenth < 10 && i == next_mark) {
        KPLCD_Upgrade(4, tenth * 10);
        ++tenth;
        next_mark = (uint64_t)h.code_length * tenth / 10;
      }
      if (i == total_length / 2) report(report_on, 80);
    }
  }

  // 11. the last line
  report(report_on, 90);
  // The loop stops at 90, so the full bar is drawn here.
  KPLCD_Upgrade(4, 100);
  upg_print("\nClose");
  // The writer may still hold the last line, so the image counts as written only once the close
  // succeeds.
  if (!FWBClose()) {
    upg_print("\n[UPGRADE]Flash write failed at the last line\n");
    return 0;
  }

  // 12. the keys that name the image; IMAGE_INDEX last, once the image is whole
  char ver[8];
  // Pads to four digits, so 7 is recorded as "0007"; the mask keeps the number at 65535 or less,
  // which fits the buffer.
  std::snprintf(ver, sizeof ver, "%04d", version & 0xFFFF);
  const char* d = date ? date : "";
  if (type == UPGRADE_TYPE_PSP) {
    sys_setenv("BOOT_NAME", name_for(upgrade_param.boot_file, file_name));
    sys_setenv("BOOT_VER", ver);
    sys_setenv("BOOT_DATE", d);
    upg_print("PSP Bootloader upgrade done.\n");
  } else if (type == UPGRADE_TYPE_DSP) {
    sys_setenv("DSP_NAME", name_for(upgrade_param.dsp_file, file_name));
    // The recorded size is the code length, the number of bytes programmed, not the length of the
    // file.
    setenv_num("DSP_SIZE", "%ld", h.code_length);
    sys_setenv("DSP_VER", ver);
    sys_setenv("DSP_DATE", d);
    upg_print("DSP image upgrade done.\n");
  } else {
    // The prefix for the four keys of the section just written: index 2 gives IMAGE2_NAME,
    // IMAGE2_VER, IMAGE2_SIZE and IMAGE2_DATE. The other image's keys stay as they are.
    const char* n = index == 2 ? "IMAGE2" : "IMAGE1";
    char key[24];
    std::snprintf(key, sizeof key, "%s_NAME", n);
    sys_setenv(key, name_for(upgrade_param.main_file, file_name));
    std::snprintf(key, sizeof key, "%s_VER", n);
    sys_setenv(key, ver);
    std::snprintf(key, sizeof key, "%s_SIZE", n);
    setenv_num(key, "%ld", h.code_length);
    std::snprintf(key, sizeof key, "%s_DATE", n);
    sys_setenv(key, d);
    sys_setenv("IMAGE_INDEX", index == 2 ? "2" : "1");
    upg_print(index == 2 ? "Application(IMAGE 2) image upgrade done.\n" : "Application(IMAGE 1) image upgrade done.\n");
  }
  sys_defragenv();
  report(report_on, 100);
  KPLCD_Upgrade(4, 100);
  return 1;
}
