#pragma once

#include <cstdint>
#include <string>

// A request for a modal message box, built on the caller's stack.
struct MsgBoxParam {
  std::wstring title;
  std::wstring text;
  int32_t iconKind = 2;  // 1 to 4 pick an icon; anything else shows none
  int32_t showCancel = 1;
  std::wstring okText = L"确定";
  std::wstring cancelText = L"取消";
};

// One file in a tool page's conversion list; shared between the page, its list items and its
// tasks.
struct ToolFileInfo {
  std::wstring fileId;
  std::wstring path;
  std::wstring resultPath;
  int32_t kind = 0;
  std::wstring extension;  // upper case without the dot, or "未知"
  uint64_t fileSize = 0;
  int64_t durationMs = -1;
  int32_t width = -1;
  int32_t height = -1;
  int32_t realWidth = -1;
  int32_t realHeight = -1;
  int32_t videoBitrate = 0;
  std::string videoFormat;
  std::string audioFormat;
  std::wstring textContent;
  // 1 待转换, 2 排队中, 3 转换中, 4 转换失败, 5 转换成功
  int32_t status = 1;
};
