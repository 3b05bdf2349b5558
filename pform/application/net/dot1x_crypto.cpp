// The supplicant's digests and cipher, each a thin call into nettle.
#include "dot1x_crypto.h"

#include <nettle/hmac.h>

// Hashes and enciphers through nettle's contexts, with no algorithm code of its own. MD4 and MD5
// share one context, whose type, set by the init call, selects the nettle state that update and
// final work on. The RC4 calls form a pair: the key schedule must succeed before the stream is
// applied.
int MD_init_app(MD_CTX_app* ctx, int type) {
  if (!ctx || (type != MD_TYPE_MD4 && type != MD_TYPE_MD5)) return -1;
  ctx->type = type;
  if (type == MD_TYPE_MD4) md4_init(&ctx->md4);
  else md5_init(&ctx->md5);
  return 0;
}

void MD_update_app(MD_CTX_app* ctx, const uint8_t* data, size_t length) {
  if (!ctx || (!data && length)) return;
  if (ctx->type == MD_TYPE_MD4) md4_update(&ctx->md4, length, data);
  else md5_update(&ctx->md5, length, data);
}

void MD_final_app(uint8_t* digest, MD_CTX_app* ctx) {
  if (!ctx || !digest) return;
  if (ctx->type == MD_TYPE_MD4) md4_digest(&ctx->md4, MD_DIGEST_LEN, digest);
  else md5_digest(&ctx->md5, MD_DIGEST_LEN, digest);
}

// Piece boundaries leave no trace in the digest: "ab" followed by "c" hashes like "abc".
void md5_vector(size_t count, const uint8_t* const* pieces, const size_t* lengths, uint8_t* digest) {
  md5_ctx c;
  md5_init(&c);
  for (size_t i = 0; i < count; ++i) md5_update(&c, lengths[i], pieces[i]);
  md5_digest(&c, MD_DIGEST_LEN, digest);
}

void dot1xHmacMd5_app(const uint8_t* key, size_t key_length, const uint8_t* data, size_t length, uint8_t* digest) {
  hmac_md5_ctx c;
  hmac_md5_set_key(&c, key_length, key);
  hmac_md5_update(&c, length, data);
  hmac_md5_digest(&c, MD_DIGEST_LEN, digest);
}

int dot1xWb4KeyGen_app(WB4_CTX_app* ctx, const uint8_t* key, size_t key_length) {
  if (!ctx || !key || key_length < ARCFOUR_MIN_KEY_SIZE || key_length > ARCFOUR_MAX_KEY_SIZE) return -1;
  arcfour_set_key(&ctx->ctx, key_length, key);
  return 0;
}

// A further call continues the key stream where the last one ended, so a new message needs a new
// key schedule.
void dot1xWb4_app(WB4_CTX_app* ctx, size_t length, uint8_t* data) { arcfour_crypt(&ctx->ctx, length, data, data); }
