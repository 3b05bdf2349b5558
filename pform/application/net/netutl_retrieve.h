// Fetching whole files into memory for the DSP image and the VLAN command
// file: from a TFTP server, from an FTP server, or from the fixed DSP area
// of the flash. The descriptor belongs to its caller; its buffer comes from
// hwu_malloc and goes back by hwu_free.
#pragma once
#include <cstdint>

constexpr uint32_t HWU_METHOD_TFTP = 1;
constexpr uint32_t HWU_METHOD_NONE = 3;   // cannot retrieve; its buffer is not freed by the next retrieval
constexpr uint32_t HWU_METHOD_FLASH = 5;
constexpr uint32_t HWU_KIND_DSP = 1;
constexpr uint32_t HWU_KIND_VLAN = 3;
constexpr int HWU_PIECE = 512;            // bytes read at a time
// Largest file a TFTP or FTP fetch takes into memory: a bigger one fails.
constexpr uint32_t HWU_RETRIEVE_MAX = 16u << 20;

struct hwu_image_desc {
  uint32_t size = 0;        // bytes
  uint8_t* buffer = nullptr;
  uint8_t* end = nullptr;   // the last byte (TFTP, FTP); one past the end (flash)
  uint32_t method = 0;
  uint32_t kind = 0;        // kept across retrievals
};

// Always the fixed flash area (5); the name becomes "flash" (at least 6 bytes).
uint32_t hwu_get_retrieval_method(uint32_t kind, char* name);
// Frees the old buffer (unless its method was 3), clears the descriptor but
// its kind, and fetches by `method` (1 TFTP, 5 flash). 1, or 0.
int hwu_retrieve_image(uint32_t method, hwu_image_desc* d, const char* name);
// From the server IPA_SVR; a bare file name only when FTP_SERVER_DIR is set.
int hwu_retrieve_tftp_image(hwu_image_desc* d, const char* path);
int hwu_get_tftp_image(const char* server, const char* path, hwu_image_desc* d);
// DSP_SIZE bytes from the start of the flash section "DSP".
int hwu_retrieve_flash_image(hwu_image_desc* d, const char* name);
// From the server IPA_SVR as FTP_SERVER_USER with FTP_SERVER_PASS; a path
// without a folder is taken from FTP_SERVER_DIR.
int hwu_retrieve_ftp_image(hwu_image_desc* d, const char* path);
// The file's size from the folder's listing; 0 when not found or on failure.
uint32_t hwu_get_ftp_file_size(const char* server, const char* user, const char* password, const char* directory,
                               const char* file);
// Fetches at most `size` bytes into the descriptor's buffer (of that size). 1, or 0.
int hwu_get_ftp_image(const char* server, const char* user, const char* password, const char* directory,
                      const char* file, hwu_image_desc* d, uint32_t size);
void* hwu_malloc(uint32_t size);
void hwu_free(void* p);
