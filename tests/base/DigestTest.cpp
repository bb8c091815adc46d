/*
 * Checks the MD5 and Base64 helpers against known values and against each other's routes: pieces
 * against the whole, a file against its bytes in memory, decoding against encoding. Generated data
 * comes from generators with fixed seeds, so a failure repeats on the next run. The file test
 * writes into its own temporary folder, and the rest work in memory.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/Base64.h"
#include "base/Md5.h"
#include "base/TempFolder.h"

namespace {

// Digests are 32 lowercase hex digits. The input of a single zero byte differs from the empty one,
// so the string's length counts and not a terminator.
TEST(Md5, DigestTextOfKnownInputs) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {std::string(1, '\0'), "93b885adfe0da089cdf634904fd59f71"},
      // Leading zero digits must be kept: 0x0a is written "0a", never "a".
      {"\n", "68b329da9893e34099c7d8ad5cb9c940"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetStringMd5(c.input), c.digest) << c.input;
}

TEST(Md5, UpdatesInPiecesGiveTheWholeDigest) {
  CMD5Checksum md5;
  md5.Update("a", 1);
  md5.Update("bc", 2);
  EXPECT_EQ(md5.Final(), GetStringMd5("abc"));
}

TEST(Md5, FileDigestStreamsBlocksAndMatchesTheBytes) {
  TempFolder dir;
  // 3,145,745 bytes: the odd 17 at the end leave a short last block for any power-of-two block
  // size above one.
  std::string bytes(3 * 0x100000 + 17, '\0');
  std::mt19937 rng(7);
  for (auto& b : bytes) b = static_cast<char>(rng());
  dir.Write("big.bin", bytes);
  dir.Write("empty.bin", "");
  EXPECT_EQ(GetFileMd5(dir.Utf8("big.bin")), GetStringMd5(bytes));
  EXPECT_EQ(GetFileMd5(dir.Utf8("empty.bin")), "d41d8cd98f00b204e9800998ecf8427e");
  // Failure is an empty string, which differs from the digest of an empty file, so a caller can
  // tell the two apart.
  EXPECT_EQ(GetFileMd5(dir.Utf8("missing.bin")), "");
  EXPECT_EQ(GetFileMd5(dir.Utf8()), "") << "a folder is not a file";
}

TEST(Base64, EncodeTable) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFB\xFF", "+/8="},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64EncodeString(c.bytes), c.text) << c.text;
}

std::string Decode(const std::string& text, std::size_t* counter = nullptr) {
  return Base64Decode(text.data(), text.size(), counter);
}

// Worked values: in "Zm9*" the last character counts as 0, so the third byte keeps only the low
// two bits of '9' (61), which is 64 or '@'. In "Zm9vY" the lone 'Y' (24) supplies the top six
// bits, 24 * 4 = 96, which is '`'.
TEST(Base64, DecodeTable) {
  const struct {
    const char* name;
    std::string text;
    std::string bytes;
  } cases[] = {
      {"empty", "", ""},
      {"padded one byte", "Zg==", "f"},
      {"padded two bytes", "Zm8=", "fo"},
      {"blanks between groups", " Zm9v\r\n\tYg==", "foob"},
      {"characters outside the alphabet count as zero", "Zm9*", "fo@"},
      // Input that ends inside a group is read as if padded, never past its end.
      {"missing padding", "Zm8", "fo"},
      {"one character of a second pair", "Zm9vY", "foo`"},
      {"trailing blank only", "Zm9v ", "foo"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.text), c.bytes) << c.name;
}

TEST(Base64, DecodeStopsAtTheGivenCount) {
  const std::string text = "Zm9vYmFy";
  EXPECT_EQ(Base64Decode(text.data(), 4, nullptr), "foo");
  // A count that ends inside a group reads the rest as padding, not the bytes beyond it.
  EXPECT_EQ(Base64Decode(text.data(), 6, nullptr), "foob");
}

TEST(Base64, CounterGrowsByTheDecodedBytes) {
  // Starting at 5 shows that the count is added and not assigned: 5 + 4 = 9.
  std::size_t counter = 5;
  EXPECT_EQ(Decode("Zm9vYg==", &counter), "foob");
  EXPECT_EQ(counter, 9u);
}

TEST(Base64, RoundTripWithLineBreaksEvery76Characters) {
  std::mt19937 rng(3);
  // The sizes cover every remainder modulo 3, hence each form of padding. 57 bytes encode to
  // exactly 76 characters, one full line.
  for (std::size_t size : {0u, 1u, 2u, 3u, 57u, 1000u, 4099u}) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    const std::string text = Base64EncodeString(bytes);
    EXPECT_EQ(Decode(text), bytes) << size;
    std::string wrapped;
    for (std::size_t i = 0; i < text.size(); i += 76) wrapped += text.substr(i, 76) + "\r\n";
    EXPECT_EQ(Decode(wrapped), bytes) << size;
  }
}

}  // namespace
