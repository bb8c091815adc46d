/*
 * Finds the graphics vendors of the machine and picks FFmpeg decoder and encoder names for them.
 * Vendor ids come from an installed probe or, without one, from the DRM folder;
 * ChooseHardwareCodecs then looks the source format up in a fixed table. The replaceable probe is
 * the only changing state shared between threads, and a mutex guards it.
 */
#include "media/HardwareCodecs.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

// The names must be lower case, as the format is lowered before the comparison. An empty decoder
// means none is named for that format; the encoder is filled in every row, with H.264 standing in
// where the source format has no encoder of its own here.
struct CodecRow {
  std::vector<const char*> names;
  const wchar_t* nvidiaDecoder;
  const wchar_t* nvidiaEncoder;
  const wchar_t* intelDecoder;
  const wchar_t* intelEncoder;
};

const std::vector<CodecRow>& Table() {
  static const std::vector<CodecRow> rows = {
      {{"avc", "h264", "h.264", "mpeg-4 avc", "mpeg-4 part 10"},
       L"h264_cuvid",
       L"h264_nvenc",
       L"h264_qsv",
       L"h264_qsv"},
      {{"hevc", "h265", "h.265"}, L"hevc_cuvid", L"hevc_nvenc", L"hevc_qsv", L"hevc_qsv"},
      {{"mpeg1video", "mpeg-1 video"}, L"mpeg1_cuvid", L"h264_nvenc", L"", L"h264_qsv"},
      {{"mpeg2video", "mpeg-2 video"}, L"mpeg2_cuvid", L"h264_nvenc", L"mpeg2_qsv", L"h264_qsv"},
      {{"mpeg4", "mpeg-4 part 2"}, L"mpeg4_cuvid", L"h264_nvenc", L"", L"h264_qsv"},
      {{"vc1"}, L"vc1_cuvid", L"h264_nvenc", L"vc1_qsv", L"h264_qsv"},
      {{"vp8"}, L"vp8_cuvid", L"h264_nvenc", L"vp8_qsv", L"h264_qsv"},
      {{"vp9"}, L"vp9_cuvid", L"h264_nvenc", L"", L"h264_qsv"},
  };
  return rows;
}

std::mutex g_probeLock;
std::function<std::vector<unsigned>()> g_probe;

}  // namespace

std::vector<unsigned> MachineGpuVendors() {
  // The probe is copied under the lock and called after it is released, so a slow probe blocks
  // nobody and one that calls SetGpuVendorProbe does not deadlock.
  std::function<std::vector<unsigned>()> probe;
  {
    std::lock_guard<std::mutex> guard(g_probeLock);
    probe = g_probe;
  }
  return probe ? probe() : ProbeGpuVendors();
}

void SetGpuVendorProbe(std::function<std::vector<unsigned>()> probe) {
  std::lock_guard<std::mutex> guard(g_probeLock);
  g_probe = std::move(probe);
}

std::vector<unsigned> ProbeGpuVendors(const std::string& drmFolder) {
  std::vector<unsigned> vendors;
  std::error_code error;
  std::vector<std::filesystem::path> cards;
  // With the error code a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(drmFolder, error)) {
    const std::string name = entry.path().filename().string();
    // "card0", not its connectors such as "card0-HDMI-A-1".
    if (name.rfind("card", 0) == 0 && name.find('-') == std::string::npos) {
      cards.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting makes the result repeatable. It sorts as text, so
  // "card10" comes before "card2".
  std::sort(cards.begin(), cards.end());
  for (const auto& card : cards) {
    std::ifstream file(card / "device" / "vendor");
    std::string text;
    if (!(file >> text)) continue;
    // Base 16 accepts the "0x" prefix: "0x10de" becomes 4318, kVendorNvidia. Text that is no
    // number gives 0 and is dropped.
    const unsigned long id = std::strtoul(text.c_str(), nullptr, 16);
    if (id != 0) vendors.push_back(static_cast<unsigned>(id));
  }
  return vendors;
}

DubbingCodecs ChooseHardwareCodecs(const std::string& videoFormat,
                                   const std::vector<unsigned>& vendors) {
  const bool nvidia = std::find(vendors.begin(), vendors.end(), kVendorNvidia) != vendors.end();
  const bool intel = std::find(vendors.begin(), vendors.end(), kVendorIntel) != vendors.end();
  if (!nvidia && !intel) return {};
  std::string format = videoFormat;
  for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const CodecRow* row = nullptr;
  for (const CodecRow& r : Table()) {
    for (const char* name : r.names) {
      if (format == name) row = &r;
    }
    if (row != nullptr) break;
  }
  // NVIDIA wins whatever the order of the adapters. "VP9" there gives vp9_cuvid with h264_nvenc; a
  // format without a row gives an empty decoder and still h264_nvenc.
  if (nvidia) return {row ? row->nvidiaDecoder : L"", row ? row->nvidiaEncoder : L"h264_nvenc"};
  return {row ? row->intelDecoder : L"", row ? row->intelEncoder : L"h264_qsv"};
}

bool IsHardwareCodingEnabled(const std::wstring& configIni, const std::string& channel) {
  const int fallback = channel == "qvdx" ? 1 : 0;
  if (configIni.empty()) return fallback != 0;
  return platform::GetPrivateProfileInt(L"Param", L"hwaccel", fallback, configIni) != 0;
}
