#pragma once

#include <string>
#include <vector>

// The channel key: the first non-empty value given is kept for the life of the process;
// before one is given, the built-in brand key.
std::wstring GetChannel(const std::wstring& initial);

// "test" from the program's "data/config.ini", else the part after the first "_" of the
// installer's "ChannelName", else "qvdx"; found once, then cached.
std::wstring GetSubChannel();
// The same without the cache, from a given program folder and install-values file.
std::wstring FindSubChannel(const std::wstring& moduleDir, const std::wstring& installIni,
                            const std::wstring& channelKey);
// The parts between "_" in order, empty ones kept, no empty last part for a trailing "_".
std::vector<std::wstring> SplitSubChannel(const std::wstring& value);

// "a.b.c.d" of the running program; other files carry no version on Linux and give "".
std::wstring GetFileVersion(const std::wstring& path);
std::wstring GetAppVersion();
bool IsVistaOrLater();
// The system's own name ("Debian GNU/Linux 12 (bookworm)"); empty when unknown.
std::wstring GetOSName();
