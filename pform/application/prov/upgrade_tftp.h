// Upgrade by TFTP: one image fetched and written ("dl tftp", the auto-upload
// service), and the full upgrade procedure steered by the descriptions on
// the server (configuration script, DSP, boot loader, application), with its
// progress, failure and result screens.
#pragma once
#include <cstddef>
#include <cstdint>

// The download buffer of one image: 3 MB and 19 bytes. A larger file is refused.
constexpr size_t UPGRADE_BUFFER_SIZE = 0x300013;
// Pieces read from the transfer.
constexpr size_t UPGRADE_PIECE = 513;
// A download shorter than this is refused.
constexpr uint32_t UPGRADE_MIN_FILE = 1001;

// Registers the debug-shell command "dl" once.
void sw_upgrade_init();
// The command "dl tftp <type> <server> <file>".
int sw_upgrade_dbg_cmd(int argc, char** argv);
// Fetches "<file>" and "<file>.sig" from the server and writes the image;
// 1 on success (a set restart flag restarts the telephone instead), else 0
// with the reason in upgrade_param.reason.
int upgrade_by_tftp(int type, const char* server, const char* file, int restart, int report);
// The same with the image's signature (UPGRADE_SIGNATURE_LEN bytes) already
// at hand, as the auto-upload client may send it; null fetches "<file>.sig".
int upgrade_by_tftp_signed(int type, const char* server, const char* file, int restart, int report,
                           const uint8_t* signature);
// What a screen of its own adds to the one image download: a buffer limit
// of its own (0: UPGRADE_BUFFER_SIZE), a report of every piece read (its
// index from 0), and one when the whole file is in, before the signature
// and the write.
struct UpgradeFetchHooks {
  size_t buffer_size = 0;
  void (*piece)(long index, void* arg) = nullptr;
  void (*downloaded)(void* arg) = nullptr;
  void* arg = nullptr;
};
// upgrade_by_tftp_signed with the hooks (null: none).
int upgrade_by_tftp_hooked(int type, const char* server, const char* file, int restart, int report,
                           const uint8_t* signature, const UpgradeFetchHooks* hooks);
// The full procedure; 1 when a requested part succeeded. It never restarts.
int kp_upgrade_by_tftp(const char* server);
