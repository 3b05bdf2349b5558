// The digests and the stream cipher of the 802.1X supplicant: MD4 and MD5
// behind one context, MD5 over a list of pieces, HMAC-MD5 for the EAPOL-Key
// signature and RC4 for the keys it carries. All of them are nettle's.
#pragma once
#include <cstddef>
#include <cstdint>

#include <nettle/arcfour.h>
#include <nettle/md4.h>
#include <nettle/md5.h>

constexpr int MD_TYPE_MD4 = 4;
constexpr int MD_TYPE_MD5 = 5;
constexpr size_t MD_DIGEST_LEN = 16;

struct MD_CTX_app {
  int type;  // MD_TYPE_MD4 or MD_TYPE_MD5
  md4_ctx md4;
  md5_ctx md5;
};

// 0, or -1 for another type than MD4 or MD5.
int MD_init_app(MD_CTX_app* ctx, int type);
void MD_update_app(MD_CTX_app* ctx, const uint8_t* data, size_t length);
// Writes the 16-byte digest and starts the context afresh.
void MD_final_app(uint8_t* digest, MD_CTX_app* ctx);

// MD5 over `count` pieces taken in order.
void md5_vector(size_t count, const uint8_t* const* pieces, const size_t* lengths, uint8_t* digest);
// HMAC-MD5 (RFC 2104) of the data under the key.
void dot1xHmacMd5_app(const uint8_t* key, size_t key_length, const uint8_t* data, size_t length, uint8_t* digest);

// RC4: the key schedule (1 to 256 key bytes; -1 otherwise) and the stream,
// applied in place.
struct WB4_CTX_app {
  arcfour_ctx ctx;
};
int dot1xWb4KeyGen_app(WB4_CTX_app* ctx, const uint8_t* key, size_t key_length);
void dot1xWb4_app(WB4_CTX_app* ctx, size_t length, uint8_t* data);
