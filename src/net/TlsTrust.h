#pragma once

#include <curl/curl.h>

#include <string>

// Which certificate authorities a transfer trusts beyond the system store: the PEM bundle named
// by "ca_bundle" in "QvAudioUrl.ini" (a company's own authority), and the files and folders of
// SSL_CERT_FILE and SSL_CERT_DIR, which Debian's libcurl would otherwise ignore. Verification
// itself always stays on.

// Gives the handle the system store plus the extra authorities; nothing when none is set.
// A bundle that is missing or unreadable is logged once per file and the system store alone
// is used.
void ApplyExtraTrust(CURL* handle);

// Whether the transfer failed because the server's certificate could not be verified, as
// opposed to an unreachable or misbehaving server.
bool IsTlsVerificationFailure(CURLcode code);

// Writes the line that tells "certificate not trusted" apart from other failures, naming only
// the scheme, host and port of the address (a query may hold a key). Nothing for other codes.
void LogTlsVerificationFailure(CURL* handle, CURLcode code, const wchar_t* unit);

// "scheme://host[:port]" of an address, without user information, path or query.
std::string OriginOfUrl(const std::string& url);
