#pragma once

#include <string>

// The web addresses of the about window and the main window, from "QvAudioUrl.ini" (section
// "Param"). Only http and https addresses are ever handed to the desktop (IsWebAddress).

// "official_url", or the brand's web site while it is empty.
std::wstring GetOfficialUrl(const std::string& channel);
// "qq_url", the customer service; empty when unset.
std::wstring GetQqUrl(const std::string& channel);
