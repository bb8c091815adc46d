#pragma once

#include <string>

// The channel's service links and QR pictures from "QvAudioUrl.ini" (section "Param"), with the
// built-in values while a key is empty.
std::wstring GetOfficialUrl(const std::string& channel);
std::wstring GetUseHelpUrl(const std::string& channel);
std::wstring GetWechatQrcodePath(const std::string& channel);
std::wstring GetPhoneSetupQrcodePath(const std::string& channel);

// Whether an address from the service or the settings may go to the desktop's opener: only
// http and https with a host. Anything else (file:, a bare path, another scheme) would let a
// setting or an advert start a local program.
bool IsWebAddress(const std::wstring& address);
