// The 802.1X supplicant's pieces without a network: nettle's digests and
// cipher checked against the RFCs' vectors, the MD5-Challenge answer, the
// refused challenges, the Nak for another method, and the logon's limits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dot1x_start.h"

#include "pform/application/net/dot1x.h"
#include "pform/application/net/dot1x_crypto.h"
#include "sim/sim.h"
#include "support/hex_text.h"

namespace {

using hex_text::hex;

// Feeds fixed inputs straight into the supplicant's digest, cipher, EAP and key functions and
// compares the results with known bytes. The digest and cipher tests need no supplicant. The EAP
// tests pass hand-built requests to a DOT1X_SUPP_app that belongs to the test, then read the flags
// and the pending response left in it. A pending response is a heap array that the test has to
// release. The logon test alone starts the real supplicant, and so needs the manual clock.
struct DigestCase { int type; const char* text; const char* digest; };
// RFC 1321 appendix A.5 and RFC 1320 appendix A.5
const DigestCase kDigests[] = {
    {MD_TYPE_MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {MD_TYPE_MD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
    {MD_TYPE_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {MD_TYPE_MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {MD_TYPE_MD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {MD_TYPE_MD5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {MD_TYPE_MD5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {MD_TYPE_MD4, "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {MD_TYPE_MD4, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {MD_TYPE_MD4, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "e33b4ddc9c38f2199c3e7b164fcc0536"},
};

TEST(Dot1xDigest, MatchesTheRfcVectorsWholeAndInPieces) {
  for (const auto& c : kDigests) {
    // Each text is hashed twice for MD5, once per interface, and once for MD4. Of the 80 digits,
    // the first update passes 26 bytes and the second 54, so the second one crosses the 64-byte
    // block boundary. The empty text gives two updates of length zero, which must not disturb the
    // digest.
    const uint8_t* t = reinterpret_cast<const uint8_t*>(c.text);
    size_t n = std::strlen(c.text);
    MD_CTX_app ctx;
    ASSERT_EQ(MD_init_app(&ctx, c.type), 0);
    MD_update_app(&ctx, t, n / 3);  // in two updates: the buffering across blocks
    MD_update_app(&ctx, t + n / 3, n - n / 3);
    uint8_t d[16];
    MD_final_app(d, &ctx);
    EXPECT_EQ(hex(d, 16), c.digest) << "MD" << c.type << " \"" << c.text << "\"";
    if (c.type != MD_TYPE_MD5) continue;
    // The three pieces are a half, a quarter and the rest: 40, 20 and 20 bytes for the 80 digits,
    // but 0, 0 and 1 for "a", so empty pieces are covered too.
    const uint8_t* pieces[3] = {t, t + n / 2, t + n / 2 + n / 4};
    size_t lengths[3] = {n / 2, n / 4, n - n / 2 - n / 4};
    md5_vector(3, pieces, lengths, d);
    EXPECT_EQ(hex(d, 16), c.digest) << "md5_vector \"" << c.text << "\"";
  }
  MD_CTX_app ctx;
  EXPECT_EQ(MD_init_app(&ctx, 2), -1) << "only MD4 and MD5";
}

TEST(Dot1xDigest, HmacMd5AndRc4MatchTheirVectors) {
  // RFC 2104 section 2 examples
  uint8_t key1[16];
  std::memset(key1, 0x0b, sizeof key1);
  uint8_t d[16];
  dot1xHmacMd5_app(key1, 16, reinterpret_cast<const uint8_t*>("Hi There"), 8, d);
  EXPECT_EQ(hex(d, 16), "9294727a3638bb1c13f48ef8158bfc9d");
  dot1xHmacMd5_app(reinterpret_cast<const uint8_t*>("Jefe"), 4,
                   reinterpret_cast<const uint8_t*>("what do ya want for nothing?"), 28, d);
  EXPECT_EQ(hex(d, 16), "750c783e6ab0b503eaa86e310a5db738");
  uint8_t key3[16], data3[50];
  std::memset(key3, 0xAA, sizeof key3);
  std::memset(data3, 0xDD, sizeof data3);
  dot1xHmacMd5_app(key3, 16, data3, 50, d);
  EXPECT_EQ(hex(d, 16), "56be34521d144c88dbb8c733f0e8b3f6");
  // the common RC4 vector: key "Key", "Plaintext"
  WB4_CTX_app c;
  ASSERT_EQ(dot1xWb4KeyGen_app(&c, reinterpret_cast<const uint8_t*>("Key"), 3), 0);
  uint8_t text[] = "Plaintext";
  // The cipher works in place. The length 9 leaves out the terminating zero of the array.
  dot1xWb4_app(&c, 9, text);
  EXPECT_EQ(hex(text, 9), "bbf316e8d940af0ad3");
  EXPECT_EQ(dot1xWb4KeyGen_app(&c, text, 0), -1);
}

// Googletest builds a new fixture for each test, so no flag, method or pending response carries
// over from one test to the next.
class Dot1xMethodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(usrDot1xSuppLibInit(), 0);
    std::snprintf(supp.password, sizeof supp.password, "secret");
  }
  DOT1X_SUPP_app supp;
};

TEST_F(Dot1xMethodTest, AnMd5ChallengeIsAnsweredWithTheDigestOfIdPasswordAndChallenge) {
  // The EAP length 22 is the 4-byte header, the type, the value size and 16 challenge bytes. The
  // answer has the same length because an MD5 digest is also 16 bytes: 02 (response), 07 (the
  // request's id), 0016, 04 (MD5), 10 (value size).
  uint8_t req[5 + 1 + 16] = {EAP_REQUEST, 7, 0, 22, EAP_TYPE_MD5, 16};
  for (int i = 0; i < 16; ++i) req[6 + i] = (uint8_t)i;
  ASSERT_EQ(dot1xSuppEapProcess_app(&supp, req, sizeof req), 0);
  ASSERT_NE(supp.pending, nullptr);
  EXPECT_EQ(supp.reqAuth, 1);
  EXPECT_EQ(supp.receivedId, 7);
  ASSERT_NE(supp.method, nullptr);
  EXPECT_EQ(supp.method->type, EAP_TYPE_MD5);
  // MD5(0x07 "secret" 00 01 .. 0f), worked out apart from the firmware
  EXPECT_EQ(hex(supp.pending, 6), "020700160410");
  EXPECT_EQ(hex(supp.pending + 6, 16), "821643665b430359e52ac524d29c8f95");
  // Nothing sends the response here, so the test frees it and clears the pointer.
  delete[] supp.pending;
  supp.pending = nullptr;
}

TEST_F(Dot1xMethodTest, BadChallengesGetNoResponse) {
  struct Case { std::vector<uint8_t> eap; const char* text; };
  // In order: no value size at all, a value size of zero, and a value size of 3 with only two
  // bytes behind it.
  const Case cases[] = {
      {{EAP_REQUEST, 1, 0, 5, EAP_TYPE_MD5}, "Invalid Challenge MD5 request!!!"},
      {{EAP_REQUEST, 1, 0, 7, EAP_TYPE_MD5, 0, 9}, "Invalid MD5 Challenge..!!!"},
      {{EAP_REQUEST, 1, 0, 8, EAP_TYPE_MD5, 3, 9, 9}, "Invalid MD5 Challenge..!!!"},
  };
  for (const auto& c : cases) {
    // A new capture per case matters because the last two cases expect the same text, and the
    // earlier message would otherwise satisfy the later check.
    sim::ConsoleCapture cap;
    EXPECT_EQ(dot1xSuppEapProcess_app(&supp, c.eap.data(), c.eap.size()), -1) << c.text;
    EXPECT_EQ(supp.pending, nullptr) << c.text;
    EXPECT_EQ(supp.reqAuth, 0) << c.text;
    sim::settle();
    EXPECT_NE(cap.text().find(c.text), std::string::npos) << cap.text();
  }
  // an EAP length beyond the received bytes is refused before any method sees it
  const uint8_t longer[] = {EAP_REQUEST, 1, 0, 40, EAP_TYPE_MD5, 16, 1, 2};
  EXPECT_EQ(dot1xSuppEapProcess_app(&supp, longer, sizeof longer), -1);
  EXPECT_EQ(supp.pending, nullptr);
}

TEST_F(Dot1xMethodTest, AnotherMethodBeforeAnyIsCurrentGetsANakProposingMd5) {
  const uint8_t tls[] = {EAP_REQUEST, 9, 0, 6, 13, 0x20};  // EAP-TLS start
  ASSERT_EQ(dot1xSuppEapProcess_app(&supp, tls, sizeof tls), 0);
  ASSERT_NE(supp.pending, nullptr);
  // The Nak reads 02 (response), 09 (the request's id), 0006 (length), 03 (Nak), 04 (MD5
  // proposed). It selects no method, yet raises reqAuth just as a real answer does.
  EXPECT_EQ(hex(supp.pending, 6), "020900060304");
  EXPECT_EQ(supp.method, nullptr);
  EXPECT_EQ(supp.reqAuth, 1);
  delete[] supp.pending;
  supp.pending = nullptr;
}

TEST_F(Dot1xMethodTest, SuccessAndFailureAndIdentitySetTheirFlags) {
  const uint8_t ident[] = {EAP_REQUEST, 3, 0, 5, EAP_TYPE_IDENTITY};
  ASSERT_EQ(dot1xSuppEapProcess_app(&supp, ident, sizeof ident), 0);
  EXPECT_EQ(supp.reqId, 1);
  EXPECT_EQ(supp.receivedId, 3);
  // Success and failure are bare 4-byte headers without a type byte, so the length check must
  // accept less than a request needs.
  const uint8_t ok[] = {EAP_SUCCESS, 3, 0, 4};
  EXPECT_EQ(dot1xSuppEapProcess_app(&supp, ok, sizeof ok), 0) << "success is acted on at once";
  EXPECT_EQ(supp.eapSuccess, 1);
  const uint8_t fail[] = {EAP_FAILURE, 3, 0, 4};
  EXPECT_EQ(dot1xSuppEapProcess_app(&supp, fail, sizeof fail), 0);
  EXPECT_EQ(supp.eapFail, 1);
  // 9 is none of the EAP codes.
  const uint8_t other[] = {9, 3, 0, 4};
  EXPECT_EQ(dot1xSuppEapProcess_app(&supp, other, sizeof other), -1);
}

TEST(Dot1xLogon, TextsOfMoreThan255CharactersAreRefused) {
  // This test has no fixture to set the clock, and dot1x_init_on_clock works by advancing it.
  sim::clock_set_manual(true);
  std::string ok(255, 'a'), too_long(256, 'a');
  EXPECT_EQ(usrDot1xSuppLogonSet(ok.c_str(), ok.c_str()), 0);
  EXPECT_EQ(usrDot1xSuppLogonSet(too_long.c_str(), "pw"), -1);
  EXPECT_EQ(usrDot1xSuppLogonSet("id", too_long.c_str()), -1);
  EXPECT_EQ(usrDot1xSuppLogonSet(nullptr, "pw"), -1);
  sim::ConsoleCapture cap;
  // The start applies the same limit as the logon call. The helper's result stays 2 until the
  // start returns, so -1 is the start's own answer.
  EXPECT_EQ(dot1x_init_on_clock(too_long.c_str(), "pw"), -1);
  sim::settle();
  EXPECT_NE(cap.text().find("dot1xSuppLogonSet() Failed..\n"), std::string::npos) << cap.text();
  EXPECT_EQ(usrDot1xSuppGet(), nullptr);
}

// A key an EAPOL-Key frame carries is deciphered with RC4 keyed by the
// frame's own key IV (bytes 11 to 26 of the body) and the session key.
TEST(Dot1xKey, TheCarriedKeyIsDecipheredWithTheFramesKeyIv) {
  std::unique_ptr<DOT1X_SUPP_app> s(new DOT1X_SUPP_app());
  s->sessionKeyLength = 32;
  for (size_t i = 0; i < 32; ++i) s->sessionKey[i] = uint8_t(0xA0 + i);
  const uint8_t plain[13] = {'t', 'h', 'e', ' ', 'w', 'e', 'p', ' ', 'k', 'e', 'y', '!', '!'};
  // The body is 44 fixed bytes followed by the 13-byte key, whose length stands in bytes 1 and 2.
  uint8_t body[44 + 13] = {1, 0, 13};
  for (int i = 0; i < 8; ++i) body[3 + i] = uint8_t(i);            // replay counter
  for (int i = 0; i < 16; ++i) body[11 + i] = uint8_t(0x30 + 7 * i);  // key IV
  body[27] = 0x81;
  // This filler was not computed over the frame, and deciphering still succeeds: checking the
  // signature is not part of that call.
  for (int i = 0; i < 16; ++i) body[28 + i] = 0xEE;                // signature
  uint8_t rc4_key[16 + 32];
  std::memcpy(rc4_key, body + 11, 16);
  // The order counts: the IV comes first, then the session key, 48 bytes in all. RC4 is symmetric,
  // so enciphering here with the same key prepares what the call must undo.
  std::memcpy(rc4_key + 16, s->sessionKey, 32);
  WB4_CTX_app c;
  ASSERT_EQ(dot1xWb4KeyGen_app(&c, rc4_key, sizeof rc4_key), 0);
  std::memcpy(body + 44, plain, 13);
  dot1xWb4_app(&c, 13, body + 44);
  uint8_t key[13];
  ASSERT_EQ(dot1xSuppKeyDecipher_app(s.get(), body, 13, key), 0);
  EXPECT_EQ(hex(key, 13), hex(plain, 13));
  // 14 must be refused before any copying, since both the carried key and the output buffer hold
  // 13 bytes.
  EXPECT_EQ(dot1xSuppKeyDecipher_app(s.get(), body, 14, key), -1) << "longer than a key can be";
}

}  // namespace
