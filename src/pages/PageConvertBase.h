#pragma once

#include "logic/IPageBody.h"
#include "pages/ConvertPageRules.h"
#include "ui/PageBody.h"

#include <functional>
#include <string>

namespace DuiLib {
class CControlUI;
class COptionUI;
}  // namespace DuiLib

// The start of the audio-to-text, video-to-text and video-to-audio pages: every acceptable file
// of the list becomes a task handed to the task list; files too large or too long are refused
// with one tip after the walk.
class CPageConvertBase : public CPageBody, public IPageBody {
 public:
  explicit CPageConvertBase(const ConvertPageSpec& spec);

  // IPageBody: the logic layer's calls land on the page base's own operations.
  void ClosePreview() override { CPageBody::ClosePreview(); }
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override {
    CPageBody::OnTaskResult(msg);
  }
  void OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) override;
  using CPageBody::OnDownloadFile;

  void Init() override;
  bool OnStart(void* param) override;

  // The picture that flies from the start button to the task-list node of the main window
  // (the main window's node and the flying window by default).
  using FlyAnimation = std::function<void(const std::wstring& image, DuiLib::CControlUI* from)>;
  static void SetFlyAnimation(FlyAnimation animation);

  const ConvertPageSpec& GetSpec() const { return _spec; }

 protected:
  bool OnOutputFormatChanged(void* param);

  const ConvertPageSpec& _spec;
  DuiLib::COptionUI* _optOutputTxt = nullptr;
  DuiLib::COptionUI* _optOutputWord = nullptr;
  DuiLib::COptionUI* _optOutputSrt = nullptr;
  DuiLib::COptionUI* _optLanZh = nullptr;
  DuiLib::COptionUI* _optLanEng = nullptr;
};
