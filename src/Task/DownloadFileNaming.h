#pragma once

#include "base/FileUtil.h"

#include <string>

// The naming rules of the download task, apart from any transfer.

// The extension of the URL's last segment as a file name has it: from its last dot to the end,
// empty when it has none. Only a URL holding '/' has such a segment.
std::wstring UrlSegmentExtension(const std::string& url);

// The extension a "Content-Type:" header line (lower-cased) names for the kind; the kind's own
// default extension when nothing matches (none for kind 4 and unknown kinds).
std::wstring ExtensionForContentType(int kind, const std::string& lowerHeaderLine);

// The store folder of the kind (ends with '/').
std::wstring StoreFolderOfKind(int kind);

// Whether the address may be fetched for data the service handed over: http and https, or no
// scheme at all (read as http). file:, ftp: and the like would read local files or reach
// services the client never talks to.
bool IsFetchableUrl(const std::string& url);
