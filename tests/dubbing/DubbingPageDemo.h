#pragma once

// The dubbing page in a window of its own with a 1280x720 video loaded, for the programs that
// show or measure it outside the tests (the reviewers' demo, the processor-time bench).
#include <QCoreApplication>

#include <cstdint>
#include <memory>
#include <string>

#include "FakeDubbingPageHost.h"
#include "Task/FFMpegFuncTask.h"
#include "dubbing/PageVideoDubbing.h"
#include "duilib/TestWindow.h"

namespace dubbing_demo {

inline const wchar_t kWindow[] =
    LR"(<Window size="1280,800">
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="14" bold="true"/>
  <Font id="2" name="Noto Sans CJK SC" size="20" bold="true"/>
  <VerticalLayout name="host"/>
</Window>)";

// Loads the video into the page as its media information would.
inline void LoadVideo(CPageVideoDubbing* page, const std::string& video, int64_t durationMs) {
  auto info = std::make_shared<FFMpegFuncMsg>();
  info->funcType = FFMPEG_FUNC_GET_MEDIA_INFO;
  info->isResult = info->isTaskFinish = info->isSuccess = true;
  info->paramText = R"({"flag":2})";
  info->result["file"] = video;
  info->result["duration"] = static_cast<Json::Int64>(durationMs);
  info->result["width"] = 1280;
  info->result["height"] = 720;
  info->result["videoFormat"] = "AVC";
  info->result["audioFormat"] = "AAC";
  page->OnTaskResult(info);
}

// Puts a new page into the open window and loads the video.
inline CPageVideoDubbing* LoadPage(duitest::TestWindow& wnd, FakeDubbingPageHost& host,
                                   const std::string& video, int64_t durationMs) {
  auto* page = new CPageVideoDubbing(&host);
  wnd.Find<DuiLib::CContainerUI>(L"host")->Add(page);
  wnd.GetHWND()->move(0, 0);
  wnd.pm.UpdateLayout();
  LoadVideo(page, video, durationMs);
  wnd.pm.UpdateLayout();
  return page;
}

}  // namespace dubbing_demo
