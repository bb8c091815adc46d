#pragma once

#include <string>

// Texts of the two brands the program ships under. The channel key "tmbr" (exactly) selects
// the second brand; every other key, the empty one included, the default brand.
std::wstring GetBrandName(const std::string& channel);
std::wstring GetProductTitle(const std::string& channel);
std::wstring GetCompanyName(const std::string& channel);
std::wstring GetOtherCompanyName(const std::string& channel);
std::wstring GetHelpUrlByChannel(const std::string& channel);

// Rewrites text from the source channel's words to the target channel's words: company texts
// first, then the product title, then the brand word.
void ReplaceBrandWords(const std::string& target, const std::string& source, std::wstring& text);

// The same swap in the argument order of the skin engine's product-name callback.
void ReplaceProductName(const char* target, std::wstring& text, const char* source);
