#pragma once

#include "pages/IPageToolBoxBase.h"

// The text translation page (page kind 8): the user types or pastes a text and translates it.
class CPageTextTranslate : public IPageToolBoxBase {
 public:
  static constexpr const wchar_t* kSkin = L"MainWnd\\body\\PageToolBox\\PageTextTranslate.xml";

  CPageTextTranslate();
  static DuiLib::CControlUI* Create() { return new CPageTextTranslate(); }

  void Init() override;
  // Every message of this page is a translation's.
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override;
};
