#pragma once

#include "pages/IPageToolBoxBase.h"

// The image OCR page (page kind 6): the text of one picture, to copy or to hand to the
// text-to-speech page.
class CPageImageOcrText : public IPageToolBoxBase {
 public:
  static constexpr const wchar_t* kSkin = L"MainWnd\\body\\PageToolBox\\PageImageOcrText.xml";
  // The most a hand-over to the text-to-speech page takes at a time, in UTF-16 units.
  static constexpr int kSpeechLimit = 3000;

  CPageImageOcrText();
  static DuiLib::CControlUI* Create() { return new CPageImageOcrText(); }

  void Init() override;
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override;
  void AddFileItem(const ToolFileInfoPtr& record) override;

  bool OnTextToAudio(void* param);
};
