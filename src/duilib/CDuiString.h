#pragma once

#include <string>

namespace DuiLib {

// DuiLib's string: a wide string with the few helpers the windows call.
class CDuiString : public std::wstring {
 public:
  using std::wstring::wstring;
  CDuiString() = default;
  CDuiString(const std::wstring& s) : std::wstring(s) {}
  CDuiString(std::wstring&& s) : std::wstring(std::move(s)) {}
  CDuiString(const wchar_t* s) : std::wstring(s ? s : L"") {}

  const wchar_t* GetData() const { return c_str(); }
  int GetLength() const { return static_cast<int>(size()); }
  bool IsEmpty() const { return empty(); }
  void Empty() { clear(); }
  operator const wchar_t*() const { return c_str(); }

  // printf-style with wide formats (%ls for wide strings, %d ...); any length.
  int Format(const wchar_t* format, ...);
  int SmallFormat(const wchar_t* format, ...);

  int Compare(const wchar_t* s) const { return compare(s ? s : L""); }
  int CompareNoCase(const wchar_t* s) const;
  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* s, int start = 0) const;
  int Replace(const wchar_t* from, const wchar_t* to);
  CDuiString Left(int n) const { return CDuiString(substr(0, n < 0 ? 0 : n)); }
  CDuiString Mid(int pos, int n = -1) const;
  CDuiString Right(int n) const;
  void MakeUpper();
  void MakeLower();
};

// Case-insensitive comparison of ASCII-range text, as the builder's attribute names need.
bool EqualsNoCase(const wchar_t* a, const wchar_t* b);

}  // namespace DuiLib
