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
// tasks. The media fields stay at -1 until the file's media information has arrived.
struct ToolFileInfo {
  std::wstring fileId;  // braced upper-case GUID, also the user data of the file's row
  std::wstring filePath;
  std::wstring resultPath;
  int32_t fileKind = 0;  // 1 video, 2 audio, 3 image, 4 plain text, 5 document
  std::wstring extName;  // upper case without the dot, or "未知"
  int64_t fileSize = 0;
  int64_t duration = -1;  // milliseconds
  int32_t width = -1;
  int32_t height = -1;
  int32_t realWidth = -1;
  int32_t realHeight = -1;
  int32_t videoBitrate = 0;
  std::string videoFormat;
  std::string audioFormat;
  std::wstring textContent;
  bool hasKeptResult = false;
  std::string keptResult;  // JSON text
  // 1 待转换, 2 排队中, 3 转换中, 4 转换失败, 5 转换成功
  int32_t status = 1;
};
