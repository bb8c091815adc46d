#pragma once

#include <string>

// The folder the FFmpeg plug-in is unpacked into (created when missing).
std::wstring GetFFmpegInstallPath();

// Whether the plug-in folder holds the FFmpeg program, executable.
bool IsFFmpegPlugInInstalled();
bool IsFFmpegPlugInInstalledIn(const std::wstring& folder);
