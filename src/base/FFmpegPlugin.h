#pragma once

#include <string>

// The folder the FFmpeg plug-in is unpacked into (created when missing).
std::wstring GetFFmpegInstallPath();

// The FFmpeg program in a plug-in folder; empty for no folder.
std::wstring FFmpegProgramIn(const std::wstring& folder);

// Whether the plug-in folder holds the FFmpeg program, executable.
bool IsFFmpegPlugInInstalled();
bool IsFFmpegPlugInInstalledIn(const std::wstring& folder);
