// The SRTP key blocks of the PBX's audio-control message: RC4 (nettle's
// ARCFOUR) under the key that the telephone shares with the PBX, which is a
// setting and never printed; and the shell aid that draws fresh master keys
// and salts from the random source.
#include <cstring>
#include <mutex>

#include "pform/application/main/main_mcb.h"
#include "pform/application/main/rtp_action.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"
#include "vx_io.h"
#include "vx_random.h"

namespace {

constexpr size_t kCipherKeyMax = 32;
QKernelMutex g_key_mx;
char g_cipher_key[kCipherKeyMax + 1] = "TRKq7";

constexpr int kGeneratedKeys = 128;
constexpr int kMasterKeyBytes = 16;
constexpr int kSaltBytes = 14;

void print_lines(int bytes) {
  uint8_t v[kMasterKeyBytes];
  for (int i = 0; i < kGeneratedKeys; ++i) {
    if (vx::random_bytes(v, (size_t)bytes) != 0) {
      vx::printf("random source failed\n");
      return;
    }
    vx::printf("{");
    for (int b = 0; b < bytes - 1; ++b) vx::printf("0x%2x, ", v[b]);
    vx::printf("0x%2x", v[bytes - 1]);
    vx::printf("},\n");
  }
  std::memset(v, 0, sizeof v);
}

}  // namespace

int set_srtp_pbx_cipher_key(const char* key) {
  if (!key || !*key || std::strlen(key) > kCipherKeyMax) return -1;
  std::lock_guard<QKernelMutex> lk(g_key_mx);
  std::memset(g_cipher_key, 0, sizeof g_cipher_key);
  std::memcpy(g_cipher_key, key, std::strlen(key));
  return 0;
}

void swap_byte(uint8_t* a, uint8_t* b) {
  uint8_t t = *a;
  *a = *b;
  *b = t;
}

void prepare_key(const uint8_t* key, int key_length, rc4_key* state) {
  arcfour_set_key(&state->ctx, (size_t)key_length, key);
}

void rc4(uint8_t* data, int length, rc4_key* state) { arcfour_crypt(&state->ctx, (size_t)length, data, data); }

void mRC4_Decrypt(const uint8_t* key, int key_length, uint8_t* data, int length) {
  if (!key || key_length < ARCFOUR_MIN_KEY_SIZE || key_length > ARCFOUR_MAX_KEY_SIZE || !data || length <= 0)
    return;
  rc4_key state;
  prepare_key(key, key_length, &state);
  rc4(data, length, &state);
  std::memset(&state, 0, sizeof state);
}

void mRC4_Encrypt(const uint8_t* key, int key_length, uint8_t* data, int length) {
  mRC4_Decrypt(key, key_length, data, length);
}

void set_kp_srtp_key(uint8_t* first, uint8_t* second) {
  if (!first || !second) return;
  {
    std::lock_guard<QKernelMutex> lk(g_key_mx);
    const uint8_t* k = reinterpret_cast<const uint8_t*>(g_cipher_key);
    int n = (int)std::strlen(g_cipher_key);
    // each block under a fresh key schedule, the second first
    mRC4_Decrypt(k, n, second, (int)SRTP_KEY_BLOCK);
    mRC4_Decrypt(k, n, first, (int)SRTP_KEY_BLOCK);
  }
  std::memcpy(main_mcb.srtp_remote_key, first, SRTP_KEY_BLOCK);
  std::memcpy(main_mcb.srtp_local_key, second, SRTP_KEY_BLOCK);
}

void gen_master_key() {
  vx::printf("\n====== SRTP master key value ======\n");
  vx::printf("master key = \n");
  print_lines(kMasterKeyBytes);
  vx::printf("\nsalt key = \n");
  print_lines(kSaltBytes);
}
