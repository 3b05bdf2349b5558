// Fread: the raw flash image, every 16-bit pair swapped, stored on an FTP
// server for a laboratory. The image holds every secret of the telephone, so
// the command runs only while it is allowed (off at every start), and the
// password it is given is never printed.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "bsp/flash/flash_hw.h"
#include "pform/application/prov/shell_settings.h"
#include "vx_ftp.h"
#include "vx_io.h"

namespace {

// One chunk is the unit of the whole copy: the size of both heap buffers, the step through the
// flash and the length of each FTP write. It must stay even for the pair swap and must divide a
// megabyte (256 chunks each), or the last chunk would run past the requested size.
constexpr uint32_t kChunk = 4096;
constexpr uint32_t kMegabyte = 1u << 20;
std::atomic<int> g_enabled{0};

bool missing(const char* s) { return !s || !*s; }

}  // namespace

void fread_set_enable(int on) { g_enabled.store(on ? 1 : 0); }
int fread_enabled() { return g_enabled.load(); }

int Fread(const char* file, const char* server, const char* login, const char* password, int size_mb) {
  if (missing(file) || missing(server) || missing(login) || missing(password)) {
    vx::printf("usage: Fread \"filename\", \"ServerAddr\", \"login ID\", \"login PW\", Flashsize(MByte)\n");
    return 1;
  }
  if (!g_enabled.load()) {
    vx::printf("Fread: refused: the flash image holds the telephone's secrets; allow it first with "
               "fread_set_enable 1 (off again at the next start)\n");
    return 3;
  }
  // Widening to 64 bits before the multiplication matters: 4096 MB is 2^32 bytes, which 32 bits
  // would turn into 0 and let through. A size of 0 passes and sends no bytes.
  if (size_mb < 0 || (uint64_t)size_mb * kMegabyte > FLASH_TOTAL_SIZE) {
    vx::printf("Fread: refused: the flash holds %u MB\n", (unsigned)(FLASH_TOTAL_SIZE / kMegabyte));
    return 4;
  }
  uint8_t* copy = new (std::nothrow) uint8_t[kChunk];
  uint8_t* swapped = new (std::nothrow) uint8_t[kChunk];
  if (!copy || !swapped) {
    delete[] copy;
    delete[] swapped;
    vx::printf("Can't allocate buffer\n");
    return 2;
  }
  vx::printf("Reading flash into %s, this may take a while...\n", file);
  vx::FtpPut* t = vx::ftp_put_begin(server, login, password, file);
  int result = 0;
  if (!t) {
    vx::printf("Read failure.\n");
  } else {
    uint32_t total = (uint32_t)size_mb * kMegabyte;
    bool ok = true;
    for (uint32_t off = 0; off < total && ok; off += kChunk) {
      const uint8_t* p = flash_ptr(FLASH_START_ADDR + off);
      // No pointer for this offset: t stays open, so the common ending below closes the transfer
      // as failed.
      if (!p) {
        ok = false;
        break;
      }
      std::memcpy(copy, p, kChunk);
      // Bytes 12 34 56 78 go out as 34 12 78 56.
      for (uint32_t i = 0; i + 1 < kChunk; i += 2) {
        swapped[i] = copy[i + 1];
        swapped[i + 1] = copy[i];
      }
      if (vx::ftp_put_write(t, swapped, kChunk) != (long)kChunk) {
        vx::printf("error writing ftp file\n");
        vx::ftp_put_end(t, false);
        // The transfer has already been ended here; the null keeps the block after the loop from
        // ending it a second time.
        t = nullptr;
        result = 5;
        break;
      }
      vx::printf(".");
    }
    if (t) {
      if (vx::ftp_put_end(t, ok) != 0 || !ok)
        vx::printf("Error in closing ftp connection.\n");
      else
        vx::printf("\nRead complete.\n");
    }
  }
  std::memset(copy, 0, kChunk);
  std::memset(swapped, 0, kChunk);
  delete[] copy;
  delete[] swapped;
  return result;
}
