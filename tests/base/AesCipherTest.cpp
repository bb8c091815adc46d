/*
 * Checks AES-256-CBC decryption and the strict removal of its padding. The tests encrypt
 * hand-padded plain text with one fixed key and vector, then decrypt it: success replaces the
 * output string, while bad padding or a wrong length returns false and leaves it alone.
 */
#include "base/AesCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace {

const std::string kKey = "0123456789abcdef0123456789ABCDEF";
const std::string kIv = "fedcba9876543210";

// Fixture ciphertext made with the library directly, without padding, so the plain bytes
// (including the last one) are exactly what each case needs.
std::string Encrypt(const std::string& plain) {
  // Call results are not checked here: a plain text that is not a multiple of 16 bytes makes the
  // final step fail unnoticed, so each case has to count its bytes.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(kKey.data()),
                     reinterpret_cast<const unsigned char*>(kIv.data()));
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  // With padding off and whole blocks, the ciphertext is exactly as long as the plain text.
  std::string out(plain.size(), '\0');
  int len = 0;
  int tail = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                    reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &tail);
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

// The 27-byte body plus five bytes fills two blocks. In the third case 32 + 16 bytes lose only the
// last 16, and the \x01 then exposed at the end must stay: padding is cut once.
TEST(AesCipher, WholePaddingIsCut) {
  const std::string body(27, 'w');
  const struct {
    const char* name;
    std::string plain;
    std::string expected;
  } cases[] = {
      {"pad 5 cuts 5", body + "\x05\x05\x05\x05\x05", body},
      {"pad 1 cuts 1", body + "xxxx\x01", body + "xxxx"},
      {"pad 16 cuts a whole block", body + "xxxx\x01" + std::string(16, '\x10'), body + "xxxx\x01"},
      {"pad 16 of a single block leaves nothing", std::string(16, '\x10'), ""},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(AesCbcDecrypt(kKey, Encrypt(c.plain), kIv, out)) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// Each plain text is still whole blocks, so only the padding can be at fault. In the third case 15
// + 17 bytes make 32 and all 17 agree with their count, yet a count above the block size of 16 is
// refused.
TEST(AesCipher, BadPaddingFailsAndLeavesTheOutput) {
  const std::string body(27, 'w');
  const struct {
    const char* name;
    std::string plain;
  } cases[] = {
      {"pad 0", body + std::string(4, 'x') + '\0'},
      {"negative byte", body + "xxxx\x80"},
      {"17 bytes of 17", std::string(15, 'w') + std::string(17, '\x11')},
      {"pad bytes that differ from their count", body + "abcd\x03"},
      {"one wrong byte inside the padding", body + "x\x04\x04\x05\x04"},
      {"pad larger than the data", std::string(15, 'q') + "\x7F"},
  };
  for (const auto& c : cases) {
    std::string out = "untouched";
    EXPECT_FALSE(AesCbcDecrypt(kKey, Encrypt(c.plain), kIv, out)) << c.name;
    EXPECT_EQ(out, "untouched") << c.name;
  }
}

TEST(AesCipher, WrongLengthsFailAndLeaveTheOutput) {
  // Sixteen \x01 bytes are validly padded, so each case below fails for its one shortened argument
  // alone.
  const std::string data = Encrypt(std::string(16, '\x01'));
  const struct {
    const char* name;
    std::string key;
    std::string iv;
    std::string data;
  } cases[] = {
      {"31-byte key", kKey.substr(1), kIv, data},
      {"15-byte vector", kKey, kIv.substr(1), data},
      {"partial block", kKey, kIv, data.substr(1)},
  };
  for (const auto& c : cases) {
    std::string out = "untouched";
    EXPECT_FALSE(AesCbcDecrypt(c.key, c.data, c.iv, out)) << c.name;
    EXPECT_EQ(out, "untouched") << c.name;
  }
}

// Unlike a failure, empty input succeeds and clears what the output held.
TEST(AesCipher, EmptyDataGivesEmptyText) {
  std::string out = "old";
  EXPECT_TRUE(AesCbcDecrypt(kKey, "", kIv, out));
  EXPECT_EQ(out, "");
}

TEST(AesCipher, WrongKeyFails) {
  const std::string plain = std::string(31, 'p') + '\x01';
  std::string out = "untouched";
  std::string otherKey = kKey;
  // One flipped bit garbles the whole result. Garbage can end in valid padding by chance, so the
  // fixed key, vector and text keep this outcome the same on each run.
  otherKey[0] ^= 1;
  EXPECT_FALSE(AesCbcDecrypt(otherKey, Encrypt(plain), kIv, out));
  EXPECT_EQ(out, "untouched");
}

}  // namespace
