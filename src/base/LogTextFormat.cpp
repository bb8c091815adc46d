#include "base/LogTextFormat.h"

#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Larger widths and precisions are left to vswprintf, which also knows when they overflow.
constexpr int kMostPadding = 4096;

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kLongDouble, kMax, kSize, kPtrDiff };

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

void Pad(std::wstring& out, int count, wchar_t fill) {
  if (count > 0) out.append(static_cast<std::size_t>(count), fill);
}

// Digits of `value`, then sign and padding as "%d", "%-5d" or "%05d" place them.
void PutInteger(std::wstring& out, unsigned long long value, bool negative, int base, bool upper,
                int width, bool left, bool zero) {
  wchar_t digits[32];
  int count = 0;
  const wchar_t* set = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
  do {
    digits[count++] = set[value % static_cast<unsigned>(base)];
    value /= static_cast<unsigned>(base);
  } while (value != 0);
  const int length = count + (negative ? 1 : 0);
  const int padding = width > length ? width - length : 0;
  if (!left && !zero) Pad(out, padding, L' ');
  if (negative) out.push_back(L'-');
  if (!left && zero) Pad(out, padding, L'0');
  while (count > 0) out.push_back(digits[--count]);
  if (left) Pad(out, padding, L' ');
}

template <typename Char>
void PutText(std::wstring& out, const Char* text, std::size_t length, int width, bool left) {
  const int padding = width > static_cast<int>(length) ? width - static_cast<int>(length) : 0;
  if (!left) Pad(out, padding, L' ');
  for (std::size_t i = 0; i < length; ++i) out.push_back(static_cast<wchar_t>(text[i]));
  if (left) Pad(out, padding, L' ');
}

// Narrow and wide printf print numbers alike as long as the result is ASCII; the narrow one
// takes no lock.
template <typename Value>
bool PutNarrow(std::wstring& out, const std::string& spec, Value value) {
  char small[512];
  int written = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (written < 0) return false;
  std::string large;
  const char* text = small;
  if (static_cast<std::size_t>(written) >= sizeof small) {
    large.resize(static_cast<std::size_t>(written) + 1);
    written = std::snprintf(large.data(), large.size(), spec.c_str(), value);
    if (written < 0) return false;
    text = large.data();
  }
  for (int i = 0; i < written; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  PutText(out, text, static_cast<std::size_t>(written), 0, false);
  return true;
}

}  // namespace

bool AppendLogText(std::wstring& out, std::size_t stopAfter, const wchar_t* format, va_list args) {
  va_list ap;
  va_copy(ap, args);
  bool ok = true;
  const wchar_t* p = format;
  // Past stopAfter the caller cuts the text anyway.
  while (ok && *p != L'\0' && out.size() <= stopAfter) {
    const wchar_t* percent = std::wcschr(p, L'%');
    if (percent == nullptr) {
      out.append(p);
      break;
    }
    out.append(p, static_cast<std::size_t>(percent - p));
    const wchar_t* s = percent + 1;
    if (*s == L'%') {
      out.push_back(L'%');
      p = s + 1;
      continue;
    }
    // Flags: '-' and '0' are done here, the others by the narrow printf.
    std::string flags;
    bool left = false;
    bool zero = false;
    bool other = false;
    for (;; ++s) {
      if (*s == L'-') {
        left = true;
      } else if (*s == L'0') {
        zero = true;
      } else if (*s == L'+' || *s == L' ' || *s == L'#' || *s == L'\'') {
        other = true;
      } else {
        break;
      }
      flags.push_back(static_cast<char>(*s));
    }
    int width = -1;
    if (*s == L'*') {
      ++s;
      if (IsDigit(*s)) {  // a positional width
        ok = false;
        break;
      }
      const int given = va_arg(ap, int);
      if (given < 0) left = true;
      width = given < 0 ? (given == INT_MIN ? kMostPadding + 1 : -given) : given;
    } else if (IsDigit(*s)) {
      width = 0;
      while (IsDigit(*s) && width <= kMostPadding) width = width * 10 + (*s++ - L'0');
      if (*s == L'$' || IsDigit(*s)) {
        ok = false;
        break;
      }
    }
    int precision = -1;
    if (*s == L'.') {
      ++s;
      if (*s == L'*') {
        ++s;
        if (IsDigit(*s)) {
          ok = false;
          break;
        }
        const int given = va_arg(ap, int);
        precision = given < 0 ? -1 : given;
      } else {
        precision = 0;
        while (IsDigit(*s) && precision <= kMostPadding) precision = precision * 10 + (*s++ - L'0');
        if (IsDigit(*s)) {
          ok = false;
          break;
        }
      }
    }
    if (width > kMostPadding) {
      ok = false;
      break;
    }
    if (left) zero = false;
    Length length = Length::kNone;
    switch (*s) {
      case L'h':
        length = s[1] == L'h' ? Length::kChar : Length::kShort;
        s += s[1] == L'h' ? 2 : 1;
        break;
      case L'l':
        length = s[1] == L'l' ? Length::kLongLong : Length::kLong;
        s += s[1] == L'l' ? 2 : 1;
        break;
      case L'q':
      case L'L':
        length = Length::kLongDouble;
        ++s;
        break;
      case L'j':
        length = Length::kMax;
        ++s;
        break;
      case L'z':
      case L'Z':
        length = Length::kSize;
        ++s;
        break;
      case L't':
        length = Length::kPtrDiff;
        ++s;
        break;
      default:
        break;
    }
    const wchar_t conversion = *s;
    p = s + 1;
    // What the narrow printf is given for a number: flags, width and precision as they came,
    // the length normalised to the type the value is passed as.
    auto narrowSpec = [&](const char* lengthText) {
      std::string spec = "%" + flags;
      if (width >= 0) spec += std::to_string(width);
      if (precision >= 0) spec += "." + std::to_string(precision);
      spec += lengthText;
      spec.push_back(static_cast<char>(conversion));
      return spec;
    };
    switch (conversion) {
      case L'd':
      case L'i':
      case L'u':
      case L'x':
      case L'X':
      case L'o': {
        const bool isSigned = conversion == L'd' || conversion == L'i';
        // The value as the conversion sees it, sign-extended or cut to its length.
        long long value = 0;
        switch (length) {
          case Length::kNone:
            value = isSigned ? static_cast<long long>(va_arg(ap, int))
                             : static_cast<long long>(va_arg(ap, unsigned int));
            break;
          case Length::kChar: {
            const int raw = va_arg(ap, int);
            value = isSigned ? static_cast<signed char>(raw) : static_cast<unsigned char>(raw);
            break;
          }
          case Length::kShort: {
            const int raw = va_arg(ap, int);
            value = isSigned ? static_cast<short>(raw) : static_cast<unsigned short>(raw);
            break;
          }
          case Length::kLong:
            value = isSigned ? va_arg(ap, long) : static_cast<long long>(va_arg(ap, unsigned long));
            break;
          case Length::kLongLong:
          case Length::kLongDouble:
            value = isSigned ? va_arg(ap, long long)
                             : static_cast<long long>(va_arg(ap, unsigned long long));
            break;
          case Length::kMax:
            value = isSigned ? va_arg(ap, intmax_t) : static_cast<long long>(va_arg(ap, uintmax_t));
            break;
          case Length::kSize:
            value = isSigned ? static_cast<long long>(va_arg(ap, ssize_t))
                             : static_cast<long long>(va_arg(ap, std::size_t));
            break;
          case Length::kPtrDiff:
            value = va_arg(ap, ptrdiff_t);
            break;
        }
        if (!other && precision < 0 && conversion != L'o') {
          const bool negative = isSigned && value < 0;
          const unsigned long long magnitude = negative
                                                   ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
          PutInteger(out, magnitude, negative, conversion == L'x' || conversion == L'X' ? 16 : 10,
                     conversion == L'X', width, left, zero);
        } else if (precision > kMostPadding) {
          ok = false;
        } else {
          ok = PutNarrow(out, narrowSpec("ll"), value);
        }
        break;
      }
      case L'e':
      case L'E':
      case L'f':
      case L'F':
      case L'g':
      case L'G':
      case L'a':
      case L'A':
        if (precision > kMostPadding) {
          ok = false;
        } else if (length == Length::kLongDouble) {
          ok = PutNarrow(out, narrowSpec("L"), va_arg(ap, long double));
        } else {
          ok = PutNarrow(out, narrowSpec(""), va_arg(ap, double));
        }
        break;
      case L'p':
        ok = length == Length::kNone && PutNarrow(out, narrowSpec(""), va_arg(ap, void*));
        break;
      case L'c':
        if (other || zero || (length != Length::kNone && length != Length::kLong)) {
          ok = false;
        } else if (length == Length::kLong) {
          const wchar_t c = static_cast<wchar_t>(va_arg(ap, wint_t));
          PutText(out, &c, 1, width, left);
        } else {
          // A narrow character outside ASCII goes through the locale's converter.
          const int c = va_arg(ap, int);
          const unsigned char byte = static_cast<unsigned char>(c);
          ok = byte < 0x80;
          if (ok) PutText(out, &byte, 1, width, left);
        }
        break;
      case L's':
        if (other || zero) {
          ok = false;
        } else if (length == Length::kLong) {
          const wchar_t* text = va_arg(ap, const wchar_t*);
          ok = text != nullptr;  // vswprintf's "(null)" depends on the precision
          if (ok) {
            const std::size_t count = precision >= 0
                                          ? wcsnlen(text, static_cast<std::size_t>(precision))
                                          : std::wcslen(text);
            PutText(out, text, count, width, left);
          }
        } else if (length == Length::kNone || length == Length::kShort) {
          const char* text = va_arg(ap, const char*);
          ok = text != nullptr;
          if (ok) {
            const std::size_t count = precision >= 0
                                          ? strnlen(text, static_cast<std::size_t>(precision))
                                          : std::strlen(text);
            for (std::size_t i = 0; ok && i < count; ++i) {
              ok = static_cast<unsigned char>(text[i]) < 0x80;
            }
            if (ok) PutText(out, text, count, width, left);
          }
        } else {
          ok = false;
        }
        break;
      default:
        ok = false;
        break;
    }
  }
  va_end(ap);
  return ok;
}
