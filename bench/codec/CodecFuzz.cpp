// libFuzzer entry for the decoders that take outside bytes. The first byte picks the decoder,
// the rest is its input; every decoder must return without reading past its input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/AesCipher.h"
#include "base/Base64.h"
#include "base/Encoding.h"
#include "base/TextUtil.h"
#include "platform/CodePage936.h"
#include "platform/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 7) {
    case 0: {
      // An exact-size heap copy, so that any read past the end is caught.
      const std::string copy = input;
      std::size_t count = 0;
      const std::string bytes = Base64Decode(copy.data(), copy.size(), &count);
      if (count != bytes.size()) __builtin_trap();
      break;
    }
    case 1: {
      const std::wstring wide = Utf8ToWide(input);
      if (platform::IsValidUtf8(input) && WideToUtf8(wide) != input) __builtin_trap();
      break;
    }
    case 2:
      WideToUtf8(platform::Utf16LeBytesToWide(input));
      break;
    case 3:
      WideToGbk(GbkToWide(input));
      break;
    case 4:
      UnescapeUnicodeToUtf8(input);
      break;
    case 5: {
      std::string out;
      AesCbcDecrypt(std::string(32, 'k'), input, std::string(16, 'v'), out);
      break;
    }
    default:
      platform::IsValidCp936(input);
      platform::IsValidUtf16LeBytes(input);
      break;
  }
  return 0;
}
