#pragma once

#include <string>
#include <string_view>

namespace platform {

// The user's home: $HOME, else the password database; empty when neither knows it.
std::wstring GetHomeFolder();

// Where the per-user folder lives (the roaming application-data folder of the Windows build):
// $XDG_DATA_HOME when it is an absolute path, else <home>/.local/share; empty without a home.
std::wstring GetAppDataFolder();

enum class KnownFolder { Desktop, Documents, Downloads, Music, Pictures, Videos };

// The user's folder of that kind from $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or absolute
// values), else <home>/<English name>; empty without a home.
std::wstring GetKnownFolder(KnownFolder folder);

// The value user-dirs.dirs gives for a variable such as "XDG_DESKTOP_DIR", with "$HOME"
// expanded; empty when the text does not set it.
std::wstring ParseUserDirsValue(std::string_view text, std::string_view variable,
                                const std::wstring& home);

}  // namespace platform
