#pragma once

#include "pages/IPageToolBoxBase.h"

// The document translation page (page kind 9): the text of a plain-text file (read here) or of
// a Word document (read by the document-text job) goes into the source box, then it is
// translated as on the text page. One document at a time; a new one replaces the text of the
// one before.
class CPageDocTranslate : public IPageToolBoxBase {
 public:
  static constexpr const wchar_t* kSkin = L"MainWnd\\body\\PageToolBox\\PageDocTranslate.xml";
  static constexpr const wchar_t* kReadFailed = L"解析word文档失败!";

  CPageDocTranslate();
  static DuiLib::CControlUI* Create() { return new CPageDocTranslate(); }

  void Init() override;
  // A document-text message (type 29) fills the source box; every other is a translation's.
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override;
  // The document intake: the size check, then a text file is read at once and a Word document
  // goes to the document-text job.
  void AddFileItem(const ToolFileInfoPtr& record) override;
};
