#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/PageBody.h"

namespace DuiLib {
class CButtonUI;
class CComboUI;
class CLabelUI;
class CRichEditUI;
}  // namespace DuiLib

// The common base of the text tool pages (image OCR, image translation, text translation,
// document translation): a source text box with its limit and length counter, a result box,
// two language lists with a swap button, copy and clear, and the translate button. The pages
// that read a text out of a file (a picture, a document) start that job as a "source task" and
// show it through BeginSourceTask / FailSourceTask / ShowSourceText; a translation's final
// message goes to OnTranslateResult.
//
// Only the latest job of each kind is answered: a message of an older job (one the page gave
// up on, or one that comes after the user went on) is dropped. While a source task or a
// translation runs the page takes no new file, dropped or chosen.
// What a copy button says when its box holds nothing to copy, and when the desktop's clipboard
// did not take the text; the clipboard keeps what it held in both cases.
inline constexpr wchar_t kNothingToCopy[] = L"没有可复制的内容";
inline constexpr wchar_t kCopyFailed[] = L"复制失败，剪贴板不可用";

class IPageToolBoxBase : public CPageBody {
 public:
  // The workspace items these pages use.
  static constexpr int kPaneStart = 0;
  static constexpr int kPaneWorking = 1;
  static constexpr int kPaneText = 2;

  IPageToolBoxBase();
  ~IPageToolBoxBase() override;

  // The subclass builds its skin into the page first, then calls this.
  void Init() override;
  void OnUserLogin() override;
  void OnUserLogout() override;
  void SetPageKind(int kind) override;
  // Refused with a message while a source task or a translation runs.
  void OnDropFiles(const std::vector<std::wstring>& paths) override;
  bool OnSelectFile(void* param) override;
  // A file is read on each offer: the same picture again repeats a recognition that failed or
  // whose text was edited.
  bool TakesItsFileAgain() const override;

  virtual bool OnSrcTextChanged(void* param);
  virtual bool OnSwitchLanguage(void* param);
  virtual bool OnCopyText(void* param);
  virtual bool OnClearText(void* param);
  virtual bool Translate(void* param);
  virtual void ApplyTextLimit();
  virtual void UpdateTextLength();

  // The source text box's limit of a page kind in UTF-16 units; 0 for kinds without one.
  static int TextLimitOfKind(int pageKind);
  int GetTextLimit() const { return TextLimitOfKind(_pageKind); }

  bool IsSourceTaskRunning() const { return _sourceTaskId != 0; }
  bool IsTranslating() const { return _translateTaskId != 0; }
  // The current texts of the boxes (empty when a box is missing).
  std::wstring GetSourceText() const;
  std::wstring GetResultText() const;

 protected:
  // Builds the page's own skin into the page (the subclass's Init, before this class's Init);
  // false when it cannot be built.
  bool BuildPageSkin(const wchar_t* skinPath);
  // Starts the job that reads the text of a file (function type 27 or 29) with {"input": path}
  // and shows the working pane; false (nothing changed, the failure toast shown) when the job
  // could not be started.
  bool StartSourceTask(int funcType, const std::wstring& path, const std::wstring& failText);
  // Stores the pane showing now, shows the working pane and hides the file button.
  void BeginSourceTask();
  // Back to the stored pane (the file button shown on the text pane) with the toast.
  void FailSourceTask(const std::wstring& toast);
  // The text pane with the text in the source box; checkLimit: a text over the page's limit
  // also gets the over-limit tip.
  void ShowSourceText(const std::wstring& text, bool checkLimit);
  // Keys that were in the page when its source task began come back to it when it ends.
  void HandKeysBack();
  // True when msg is the final message of the running source task (which then ends); false
  // for progress and for messages of any other job.
  bool TakeSourceResult(const FFMpegFuncMsg& msg);
  // The text of the running source task's final message, true when it is to be shown. A
  // failure, or a text of blanks only, goes back to the earlier pane with failText or
  // emptyText (the earlier text stays); other messages are ignored. Both false.
  bool TakeSourceText(const FFMpegFuncMsg& msg, const std::wstring& failText,
                      const std::wstring& emptyText, std::wstring& text);
  // The final message of a translation: the busy notice closes, the result box gets the text.
  void OnTranslateResult(const std::shared_ptr<FFMpegFuncMsg>& msg);
  // The tip that at most the page's limit of characters can be translated at a time.
  void ShowOverLimitTip();
  // A short notice over the main window.
  void ShowPageToast(const std::wstring& text);
  // The source text converted from a result's "text" member (UTF-8, missing: empty).
  static std::wstring ResultText(const FFMpegFuncMsg& msg);

  int _savedTabIndex = 0;
  DuiLib::CButtonUI* _btnSelectFile1 = nullptr;
  DuiLib::CComboUI* _comboSrcLan = nullptr;
  DuiLib::CComboUI* _comboDestLan = nullptr;
  DuiLib::CRichEditUI* _richSrcText = nullptr;
  DuiLib::CLabelUI* _lblTextLen = nullptr;
  DuiLib::CRichEditUI* _richDestText = nullptr;

 private:
  void Bind(const wchar_t* name, bool (IPageToolBoxBase::*handler)(void*));
  void ShowBusyNotice();
  void HideBusyNotice();
  // A file offered while a source task runs: refused with a message.
  bool RefuseWhileBusy();

  int64_t _sourceTaskId = 0;
  int64_t _translateTaskId = 0;
};
