/*
 * Converts bytes to Base64 text and back. Both directions rest on one alphabet: the encoder
 * indexes it, and the decoder uses a reverse table built from it at compile time. Each sizes its
 * output first and then writes through a raw pointer, so the size formulas must cover whatever the
 * loops write. The encoder appends to the caller's string, while the decoder returns a new one,
 * trimmed at the end to what was written.
 */
#include "base/Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet, '=' among them, keep the initial 0, which is also the value of
// 'A'.
constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

}  // namespace

void Base64Encode(std::string& output, const unsigned char* bytes, std::size_t count) {
  const std::size_t start = output.size();
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  output.resize(start + (count + 2) / 3 * 4);
  char* out = output.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 0x3F];
    *out++ = kAlphabet[(v >> 6) & 0x3F];
    *out++ = kAlphabet[v & 0x3F];
  }
  // One byte left: 0x41 becomes 0x410000, whose top two sextets are 16 and 16, giving "QQ==".
  if (count - i == 1) {
    const uint32_t v = bytes[i] << 16;
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 0x3F];
    *out++ = '=';
    *out++ = '=';
  } else if (count - i == 2) {
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 0x3F];
    *out++ = kAlphabet[(v >> 6) & 0x3F];
    *out++ = '=';
  }
}

std::string Base64EncodeString(const std::string& bytes) {
  std::string out;
  Base64Encode(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return out;
}

std::string Base64Decode(const char* chars, std::size_t count, std::size_t* decodedCount) {
  std::string out;
  if (chars == nullptr) return out;
  // An upper bound: four characters yield at most three bytes, and the extra 3 cover a group cut
  // short at the end.
  out.resize(count / 4 * 3 + 3);
  char* dst = out.data();
  std::size_t i = 0;
  while (i < count) {
    // Whole groups without padding are the common case and need no bounds checks per byte.
    if (i + 4 <= count && chars[i + 2] != '=' && chars[i + 3] != '=' && !IsBlank(chars[i])) {
      const uint32_t v = (kDecode[static_cast<unsigned char>(chars[i])] << 18) |
                         (kDecode[static_cast<unsigned char>(chars[i + 1])] << 12) |
                         (kDecode[static_cast<unsigned char>(chars[i + 2])] << 6) |
                         kDecode[static_cast<unsigned char>(chars[i + 3])];
      *dst++ = static_cast<char>(v >> 16);
      *dst++ = static_cast<char>(v >> 8);
      *dst++ = static_cast<char>(v);
      i += 4;
      continue;
    }
    if (IsBlank(chars[i])) {
      ++i;
      continue;
    }
    auto at = [&](std::size_t k) { return i + k < count ? chars[i + k] : '='; };
    const uint32_t v0 = kDecode[static_cast<unsigned char>(at(0))];
    const uint32_t v1 = kDecode[static_cast<unsigned char>(at(1))];
    *dst++ = static_cast<char>((v0 << 2) | (v1 >> 4));
    if (at(2) != '=') {
      const uint32_t v2 = kDecode[static_cast<unsigned char>(at(2))];
      *dst++ = static_cast<char>((v1 << 4) | (v2 >> 2));
      if (at(3) != '=') {
        *dst++ = static_cast<char>((v2 << 6) | kDecode[static_cast<unsigned char>(at(3))]);
      }
    }
    // May step past count after a short last group, which ends the loop.
    i += 4;
  }
  out.resize(dst - out.data());
  if (decodedCount != nullptr) *decodedCount += out.size();
  return out;
}
