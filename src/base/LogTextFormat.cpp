/*
 * Expands a wide printf format into a string without calling the wide printf. AppendLogText copies
 * the literal runs and, at a '%', has ReadConversion fill a Conversion and PutConversion print it.
 * Both take arguments from the same va_list, so these must be consumed in the format's order.
 * Plain integers, characters and strings are built by hand, while floats, pointers and the rarer
 * integer forms go through the narrow snprintf. When reading or printing a conversion fails, the
 * whole call ends and the text appended before it stays in the output.
 */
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
  // A 64-bit value has at most 20 decimal digits, so 32 places are enough for the bases passed in,
  // 10 and 16.
  wchar_t digits[32];
  int count = 0;
  const wchar_t* set = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
  // The body runs once even for 0, which prints as "0". Digits come lowest first and are appended
  // in reverse.
  do {
    digits[count++] = set[value % static_cast<unsigned>(base)];
    value /= static_cast<unsigned>(base);
  } while (value != 0);
  const int length = count + (negative ? 1 : 0);
  const int padding = width > length ? width - length : 0;
  // Spaces go before the sign, zeros after it: -42 in width 5 has length 3 and padding 2, giving "
  // -42" or "-0042".
  if (!left && !zero) Pad(out, padding, L' ');
  if (negative) out.push_back(L'-');
  if (!left && zero) Pad(out, padding, L'0');
  while (count > 0) out.push_back(digits[--count]);
  if (left) Pad(out, padding, L' ');
}

// Elements are widened one by one without decoding, so narrow callers must pass ASCII: a byte from
// 0x80 up could be a negative char. The width never cuts the text.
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
  // snprintf returns the length it needed without the terminator: 511 fits, while 512 was
  // truncated and is printed again into 513 characters.
  if (static_cast<std::size_t>(written) >= sizeof small) {
    large.resize(static_cast<std::size_t>(written) + 1);
    written = std::snprintf(large.data(), large.size(), spec.c_str(), value);
    if (written < 0) return false;
    text = large.data();
  }
  for (int i = 0; i < written; ++i) {
    // A locale can put non-ASCII bytes into a number, for instance as its decimal point. The check
    // precedes the append, so `out` is still untouched here.
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  PutText(out, text, static_cast<std::size_t>(written), 0, false);
  return true;
}

// One conversion as the format wrote it, from the '%' up to the conversion character.
struct Conversion {
  std::string flags;  // as written, for the narrow printf
  bool left = false;
  bool zero = false;
  bool other = false;  // '+', ' ', '#' or '\''
  int width = -1;
  int precision = -1;
  Length length = Length::kNone;
  wchar_t conversion = L'\0';

  // What the narrow printf is given for a number: flags, width and precision as they came,
  // the length normalised to the type the value is passed as.
  std::string NarrowSpec(const char* lengthText) const {
    // Any '*' has been read into a number by now, so the value is the only argument left:
    // "%-8.3hd" with "ll" becomes "%-8.3lld".
    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) {
      spec += '.';
      spec += std::to_string(precision);
    }
    spec += lengthText;
    spec.push_back(static_cast<char>(conversion));
    return spec;
  }
};

// Reads the flags of the conversion at `s` and moves `s` past them.
void ReadFlags(const wchar_t*& s, Conversion& c) {
  for (;; ++s) {
    if (*s == L'-') {
      c.left = true;
    } else if (*s == L'0') {
      c.zero = true;
    } else if (*s == L'+' || *s == L' ' || *s == L'#' || *s == L'\'') {
      c.other = true;
    } else {
      return;
    }
    c.flags.push_back(static_cast<char>(*s));
  }
}

// Width and precision, from the format or ('*') from the arguments; false for a positional
// one and for a width beyond kMostPadding.
bool ReadWidthAndPrecision(const wchar_t*& s, va_list* ap, Conversion& c) {
  if (*s == L'*') {
    ++s;
    if (IsDigit(*s)) return false;
    const int given = va_arg(*ap, int);
    if (given < 0) c.left = true;
    // INT_MIN has no positive int counterpart; it becomes a width just over the limit, which the
    // last check refuses.
    c.width = given < 0 ? (given == INT_MIN ? kMostPadding + 1 : -given) : given;
  } else if (IsDigit(*s)) {
    // The loop stops once the width exceeds 4096, so it reaches 40969 at most and cannot overflow.
    // A '$' after the digits means they named an argument position.
    c.width = 0;
    while (IsDigit(*s) && c.width <= kMostPadding) c.width = c.width * 10 + (*s++ - L'0');
    if (*s == L'$' || IsDigit(*s)) return false;
  }
  if (*s == L'.') {
    ++s;
    if (*s == L'*') {
      ++s;
      if (IsDigit(*s)) return false;
      const int given = va_arg(*ap, int);
      // A negative precision argument counts as no precision at all.
      c.precision = given < 0 ? -1 : given;
    } else {
      // A dot without digits means precision 0. A value over kMostPadding can pass here, since for
      // a string it only limits the length; the integer and float conversions check it themselves.
      c.precision = 0;
      while (IsDigit(*s) && c.precision <= kMostPadding) {
        c.precision = c.precision * 10 + (*s++ - L'0');
      }
      if (IsDigit(*s)) return false;
    }
  }
  return c.width <= kMostPadding;
}

Length ReadLength(const wchar_t*& s) {
  switch (*s) {
    case L'h':
      if (s[1] == L'h') {
        s += 2;
        return Length::kChar;
      }
      ++s;
      return Length::kShort;
    case L'l':
      if (s[1] == L'l') {
        s += 2;
        return Length::kLongLong;
      }
      ++s;
      return Length::kLong;
    // One value serves both uses: long double before a float conversion, long long before an
    // integer one.
    case L'q':
    case L'L':
      ++s;
      return Length::kLongDouble;
    case L'j':
      ++s;
      return Length::kMax;
    case L'z':
    case L'Z':
      ++s;
      return Length::kSize;
    case L't':
      ++s;
      return Length::kPtrDiff;
    default:
      return Length::kNone;
  }
}

// Everything of the conversion after its '%' up to and with its conversion character; false
// for what is left to vswprintf.
bool ReadConversion(const wchar_t*& s, va_list* ap, Conversion& c) {
  ReadFlags(s, c);
  if (!ReadWidthAndPrecision(s, ap, c)) return false;
  // A '-' overrides '0', as in printf; this also lets "%-05s" pass the zero check in
  // PutStringConversion.
  if (c.left) c.zero = false;
  c.length = ReadLength(s);
  // If the format ends here, this steps past its terminator. PutConversion then refuses '\0', and
  // AppendLogText tests `ok` before it looks at the position again.
  c.conversion = *s++;
  return true;
}

// The integer argument as the conversion sees it, sign-extended or cut to its length.
long long IntegerArgument(va_list* ap, Length length, bool isSigned) {
  switch (length) {
    case Length::kNone:
      return isSigned ? static_cast<long long>(va_arg(*ap, int))
                      : static_cast<long long>(va_arg(*ap, unsigned int));
    case Length::kChar: {
      // Variadic calls promote char and short to int, so an int is read and then cut: "%hhx" of -1
      // becomes 255 and prints "ff".
      const int raw = va_arg(*ap, int);
      return isSigned ? static_cast<signed char>(raw) : static_cast<unsigned char>(raw);
    }
    case Length::kShort: {
      const int raw = va_arg(*ap, int);
      return isSigned ? static_cast<short>(raw) : static_cast<unsigned short>(raw);
    }
    case Length::kLong:
      // An unsigned value beyond the range of long long comes back negative; PutIntegerConversion
      // casts it to unsigned again before printing.
      return isSigned ? va_arg(*ap, long) : static_cast<long long>(va_arg(*ap, unsigned long));
    case Length::kLongLong:
    case Length::kLongDouble:
      return isSigned ? va_arg(*ap, long long)
                      : static_cast<long long>(va_arg(*ap, unsigned long long));
    case Length::kMax:
      return isSigned ? va_arg(*ap, intmax_t) : static_cast<long long>(va_arg(*ap, uintmax_t));
    case Length::kSize:
      return isSigned ? static_cast<long long>(va_arg(*ap, ssize_t))
                      : static_cast<long long>(va_arg(*ap, std::size_t));
    case Length::kPtrDiff:
      return va_arg(*ap, ptrdiff_t);
  }
  return 0;
}

bool PutIntegerConversion(std::wstring& out, va_list* ap, const Conversion& c) {
  const bool isSigned = c.conversion == L'd' || c.conversion == L'i';
  const long long value = IntegerArgument(ap, c.length, isSigned);
  // PutInteger knows no precision and no '+', ' ', '#' or grouping, and is called below for bases
  // 10 and 16 only; the rest, octal included, goes to snprintf.
  if (!c.other && c.precision < 0 && c.conversion != L'o') {
    const bool negative = isSigned && value < 0;
    // Subtracting in unsigned arithmetic also works for the smallest long long, whose magnitude, 2
    // to the power 63, does not fit the signed type.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                                  : static_cast<unsigned long long>(value);
    PutInteger(out, magnitude, negative, c.conversion == L'x' || c.conversion == L'X' ? 16 : 10,
               c.conversion == L'X', c.width, c.left, c.zero);
    return true;
  }
  return c.precision <= kMostPadding && PutNarrow(out, c.NarrowSpec("ll"), value);
}

bool PutFloatConversion(std::wstring& out, va_list* ap, const Conversion& c) {
  if (c.precision > kMostPadding) return false;
  if (c.length == Length::kLongDouble) {
    return PutNarrow(out, c.NarrowSpec("L"), va_arg(*ap, long double));
  }
  // "%lf" takes a double just as "%f" does, so the length is dropped.
  return PutNarrow(out, c.NarrowSpec(""), va_arg(*ap, double));
}

bool PutCharConversion(std::wstring& out, va_list* ap, const Conversion& c) {
  if (c.other || c.zero || (c.length != Length::kNone && c.length != Length::kLong)) return false;
  if (c.length == Length::kLong) {
    const wchar_t wide = static_cast<wchar_t>(va_arg(*ap, wint_t));
    PutText(out, &wide, 1, c.width, c.left);
    return true;
  }
  // A narrow character outside ASCII goes through the locale's converter.
  const unsigned char byte = static_cast<unsigned char>(va_arg(*ap, int));
  if (byte >= 0x80) return false;
  PutText(out, &byte, 1, c.width, c.left);
  return true;
}

bool PutStringConversion(std::wstring& out, va_list* ap, const Conversion& c) {
  if (c.other || c.zero) return false;
  const auto limit = static_cast<std::size_t>(c.precision);
  if (c.length == Length::kLong) {
    const wchar_t* text = va_arg(*ap, const wchar_t*);
    // vswprintf's "(null)" depends on the precision.
    if (text == nullptr) return false;
    // With a precision the scan stops at the limit, so the text needs no terminator within that
    // many characters.
    PutText(out, text, c.precision >= 0 ? wcsnlen(text, limit) : std::wcslen(text), c.width,
            c.left);
    return true;
  }
  if (c.length != Length::kNone && c.length != Length::kShort) return false;
  const char* text = va_arg(*ap, const char*);
  if (text == nullptr) return false;
  const std::size_t count = c.precision >= 0 ? strnlen(text, limit) : std::strlen(text);
  // Everything is checked before anything is appended. In ASCII a byte is a character, so `count`
  // serves precision and width alike.
  for (std::size_t i = 0; i < count; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  PutText(out, text, count, c.width, c.left);
  return true;
}

bool PutConversion(std::wstring& out, va_list* ap, const Conversion& c) {
  switch (c.conversion) {
    case L'd':
    case L'i':
    case L'u':
    case L'x':
    case L'X':
    case L'o':
      return PutIntegerConversion(out, ap, c);
    case L'e':
    case L'E':
    case L'f':
    case L'F':
    case L'g':
    case L'G':
    case L'a':
    case L'A':
      return PutFloatConversion(out, ap, c);
    case L'p':
      // A length on "%p" is refused before the argument is read.
      return c.length == Length::kNone && PutNarrow(out, c.NarrowSpec(""), va_arg(*ap, void*));
    case L'c':
      return PutCharConversion(out, ap, c);
    case L's':
      return PutStringConversion(out, ap, c);
    default:
      // "%n", unknown letters and the '\0' of a format that ends inside a conversion arrive here.
      return false;
  }
}

}  // namespace

bool AppendLogText(std::wstring& out, std::size_t stopAfter, const wchar_t* format, va_list args) {
  // The helpers advance this copy through its address. Where va_list is an array type, the
  // parameter `args` has decayed to a pointer, and its address would have the wrong type.
  va_list ap;
  va_copy(ap, args);
  bool ok = true;
  const wchar_t* p = format;
  // Past stopAfter the caller cuts the text anyway.
  while (ok && *p != L'\0' && out.size() <= stopAfter) {
    // The size is tested only between pieces, so one long literal or conversion can carry `out`
    // well past stopAfter.
    const wchar_t* percent = std::wcschr(p, L'%');
    if (percent == nullptr) {
      out.append(p);
      break;
    }
    out.append(p, static_cast<std::size_t>(percent - p));
    p = percent + 1;
    if (*p == L'%') {
      out.push_back(L'%');
      ++p;
      continue;
    }
    Conversion c;
    ok = ReadConversion(p, &ap, c) && PutConversion(out, &ap, c);
  }
  va_end(ap);
  return ok;
}
