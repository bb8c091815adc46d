/*
 * Picks brand-dependent texts by channel key and rewrites a text from one channel's wording to
 * another's. The getters share one exact, case-sensitive comparison. ReplaceBrandWords takes both
 * its search words and its replacements from those getters, so changing a text there also changes
 * what gets replaced.
 */
#include "base/BrandText.h"

#include "base/CommonHelper.h"

namespace {

constexpr char kSecondBrand[] = "tmbr";

// Deployment values: the hosts that serve the two help pages.
constexpr wchar_t kDefaultHelpHost[] = L"https://www.orlunasoft.com";
constexpr wchar_t kSecondHelpHost[] = L"https://www.tembra.cn";

bool IsSecondBrand(const std::string& channel) { return channel == kSecondBrand; }

}  // namespace

std::wstring GetBrandName(const std::string& channel) {
  return IsSecondBrand(channel) ? L"Tembra" : L"Qovi";
}

std::wstring GetProductTitle(const std::string& channel) {
  return IsSecondBrand(channel) ? L"Tembra" : L"Qovi文字转语音";
}

std::wstring GetCompanyName(const std::string& channel) {
  return IsSecondBrand(channel) ? L"Tembra工作室" : L"Orlunasoft";
}

std::wstring GetOtherCompanyName(const std::string& channel) {
  return IsSecondBrand(channel) ? L"Tembra工作室" : L"Kelvrasoft";
}

std::wstring GetHelpUrlByChannel(const std::string& channel) {
  if (IsSecondBrand(channel)) return std::wstring(kSecondHelpHost) + L"/sp-help.html";
  return std::wstring(kDefaultHelpHost) + L"/tutorial/174.html#Guide-64350ee5642e3";
}

void ReplaceBrandWords(const std::string& target, const std::string& source, std::wstring& text) {
  const std::wstring targetCompany = GetCompanyName(target);
  const std::wstring sourceOther = GetOtherCompanyName(source);
  const std::wstring sourceCompany = GetCompanyName(source);
  // Also takes effect between two channels of the default brand, whose other company text differs
  // from its company name.
  if (sourceOther != targetCompany) ReplaceAllW(text, sourceOther, targetCompany);
  if (sourceCompany != sourceOther && sourceCompany != targetCompany)
    ReplaceAllW(text, sourceCompany, targetCompany);
  // The title must go before the brand word: the default title begins with that word, so replacing
  // the word first would leave no whole title to find.
  const std::wstring sourceTitle = GetProductTitle(source);
  const std::wstring targetTitle = GetProductTitle(target);
  if (sourceTitle != targetTitle) ReplaceAllW(text, sourceTitle, targetTitle);
  const std::wstring sourceBrand = GetBrandName(source);
  const std::wstring targetBrand = GetBrandName(target);
  if (sourceBrand != targetBrand) ReplaceAllW(text, sourceBrand, targetBrand);
}

void ReplaceProductName(const char* target, std::wstring& text, const char* source) {
  // A null key becomes the empty one, which selects the default brand.
  ReplaceBrandWords(target != nullptr ? target : "", source != nullptr ? source : "", text);
}
