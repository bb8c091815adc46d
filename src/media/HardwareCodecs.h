#pragma once

#include "media/DubbingCommand.h"

#include <string>
#include <vector>

// The graphics vendors' FFmpeg codecs for the dubbing export.
constexpr unsigned kVendorNvidia = 0x10DE;
constexpr unsigned kVendorIntel = 0x8086;

#include <functional>

// PCI vendor ids of the machine's graphics adapters, from the DRM devices under the folder.
std::vector<unsigned> ProbeGpuVendors(const std::string& drmFolder = "/sys/class/drm");
// The machine's adapters as the export sees them; tests hand in others (empty restores).
std::vector<unsigned> MachineGpuVendors();
void SetGpuVendorProbe(std::function<std::vector<unsigned>()> probe);

// Decoder and encoder for the source's format name (as the media information gives it) on
// the first NVIDIA adapter, else the first Intel one; none without either.
DubbingCodecs ChooseHardwareCodecs(const std::string& videoFormat,
                                   const std::vector<unsigned>& vendors);

// The setting "hwaccel" of config.ini, section "Param"; on by default only for the default
// brand key.
bool IsHardwareCodingEnabled(const std::wstring& configIni, const std::string& channel);
