/*
 * Resolves a channel's help address and QR picture paths by passing a key and a channel-based
 * default to one shared lookup.
 */
#include "pages/MainWndLinks.h"

#include "base/BrandText.h"
#include "base/Encoding.h"
#include "net/ServiceSettings.h"

namespace {

std::wstring ReadOr(const std::string& channel, const wchar_t* key, const std::wstring& fallback) {
  // An empty result counts as unset, so a blank entry cannot suppress the fallback.
  const std::wstring value = ReadUrlIniValue(channel, key, kUrlIniSection, L"");
  return value.empty() ? fallback : value;
}

}  // namespace

std::wstring GetUseHelpUrl(const std::string& channel) {
  return ReadOr(channel, L"use_help_url", GetHelpUrlByChannel(channel));
}

std::wstring GetWechatQrcodePath(const std::string& channel) {
  return ReadOr(channel, L"wechat_qrcode_path",
                L"ChannelImage/" + Utf8ToWide(channel) + L"/wechat_qrcode.png");
}

std::wstring GetPhoneSetupQrcodePath(const std::string& channel) {
  // With channel "abc" and an empty setting, this gives
  // "ChannelImage/abc/phone_download_qrcode.png".
  return ReadOr(channel, L"phone_setup_qrcode_path",
                L"ChannelImage/" + Utf8ToWide(channel) + L"/phone_download_qrcode.png");
}
