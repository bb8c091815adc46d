#pragma once

#include <string>

#include "ui/ServiceLinks.h"

// The channel's service links and QR pictures from "QvAudioUrl.ini" (section "Param"), with the
// built-in values while a key is empty.
std::wstring GetUseHelpUrl(const std::string& channel);
std::wstring GetWechatQrcodePath(const std::string& channel);
std::wstring GetPhoneSetupQrcodePath(const std::string& channel);
