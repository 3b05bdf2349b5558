// Firmware images: the upgrade file as a server holds it (a 25-byte vendor
// prefix, the 36-byte FlashImageHeader, the code), its checks, its detached
// signature, and the writing of an image into its flash section (the boot
// loader, the spare application image or the DSP image) with the boot-
// environment keys that name it. This is the one place that lays out both
// the prefix and the header; the DSP loader reads the same header.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- the upgrade file ----
// offset 0: vendor tag (7), 7: not examined, 8: version as four decimal
// digits, 12: not examined, 13: date text (10), 23: not examined (2),
// 25: the header, 61: code and further data.
constexpr char UPGRADE_VENDOR_TAG[] = "KORVANE";
constexpr size_t UPGRADE_VENDOR_LEN = 7;
constexpr size_t UPGRADE_VERSION_OFFSET = 8;
constexpr size_t UPGRADE_DATE_OFFSET = 13;
constexpr size_t UPGRADE_DATE_LEN = 10;
constexpr size_t UPGRADE_PREFIX_LEN = 25;

// ---- the header: nine 32-bit words, big-endian ----
constexpr size_t FLASH_IMAGE_HEADER_LEN = 36;
constexpr uint32_t FLASH_IMAGE_MAGIC = 0xFF544E49;
constexpr uint32_t FLASH_IMAGE_OPT_COMPRESSED = 1u << 0;
constexpr uint32_t FLASH_IMAGE_OPT_APPLICATION = 1u << 1;
constexpr uint32_t FLASH_IMAGE_OPT_DSP = 1u << 2;
constexpr uint32_t FLASH_IMAGE_OPT_BOOT = 1u << 3;

struct FlashImageHeader {
  uint32_t magic;
  uint32_t code_length;      // bytes checked and programmed
  uint32_t code_offset;      // from the start of the header to the code
  uint32_t dest_address;
  uint32_t exec_address;
  uint32_t header_checksum;  // words 1 + 2 + 3 + 4, modulo 2^32
  uint32_t code_checksum;    // sum of the code-length bytes after the header
  uint32_t next_header;
  uint32_t options;
};

// Image types the callers pass.
constexpr int UPGRADE_TYPE_PSP = 0;
constexpr int UPGRADE_TYPE_IMAGE = 1;
constexpr int UPGRADE_TYPE_DSP = 9;

// Bytes programmed for the boot loader start this much further into the image.
constexpr uint32_t UPGRADE_PSP_SKIP = 32;

// The read position behind the header after flash_sw_update_read_header.
extern uint32_t flash_sw_update_read_pos;
// Decodes the nine words at the start of `image`; leaves the read position at 36.
void flash_sw_update_read_header(const uint8_t* image, FlashImageHeader* header);
// Encodes a header into 36 bytes (the image tool).
void flash_image_header_encode(const FlashImageHeader& header, uint8_t* out);
// The header checksum of words 1 to 4, and the code checksum of n bytes.
uint32_t flash_image_header_sum(const FlashImageHeader& header);
uint32_t flash_image_code_sum(const uint8_t* code, size_t n);

// The prefix: whether the file starts with the vendor tag; its version (the
// four digits read as a number, kept to 16 bits) and date text (ten
// characters and a terminator into `date`).
bool upgrade_prefix_vendor_ok(const uint8_t* file, size_t length);
int upgrade_prefix_version(const uint8_t* file);
void upgrade_prefix_date(const uint8_t* file, char date[UPGRADE_DATE_LEN + 1]);
// Writes a prefix: the tag, the version as four digits, the date text.
void upgrade_prefix_encode(int version, const char* date, uint8_t out[UPGRADE_PREFIX_LEN]);

// ---- the signature ----
// Every upgrade file comes with a detached Ed25519 signature over the whole
// file ("<file>.sig", 64 bytes), checked against the public key in the
// boot-environment key UPGRADE_PUBKEY (64 hex digits) before anything is
// erased.
constexpr size_t UPGRADE_SIGNATURE_LEN = 64;
constexpr size_t UPGRADE_PUBLIC_KEY_LEN = 32;
constexpr const char* UPGRADE_KEY_SETTING = "UPGRADE_PUBKEY";
constexpr const char* UPGRADE_SIGNATURE_SUFFIX = ".sig";
// The signature that goes with the next image written (a copy is kept); a
// null or a wrong length forgets it. Each write uses it once.
void upgrade_set_signature(const uint8_t* signature, size_t length);
// The public key of the setting; false when missing or not 64 hex digits.
bool upgrade_public_key(uint8_t out[UPGRADE_PUBLIC_KEY_LEN]);
// Whether `signature` is a good signature of the file by the key.
bool upgrade_signature_ok(const uint8_t* file, size_t length, const uint8_t* signature,
                          const uint8_t* public_key);

// ---- writing ----
// Checks the image (the header inside a downloaded file of `total_length`
// bytes that starts UPGRADE_PREFIX_LEN bytes before it), its signature, and
// writes it into the section of its type, then the keys that name it. A
// non-zero `report` sends progress to the auto-upload client. Once the
// image is accepted (signature good), and not before, `UPGRADE` becomes
// "PROGRESS" and `IPA_SVR` the server it came from (when one is named).
// 1 when the image is in flash and the keys are written, else 0 with the
// reason in upgrade_param.reason.
int upgrade_image_write_flash(const uint8_t* image, uint32_t total_length, const char* file_name,
                              int version, int type, int report, const char* date,
                              const char* server = nullptr);
