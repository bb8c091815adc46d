/*
 * Runs the shared part of the text tool pages: it wires the controls of a skin, guards the text
 * limit and follows two kinds of background job. A source task reads text out of a file and moves
 * the workspace from the stored pane to the working pane, then on to the text pane or back. A
 * translation sends the source box's text and fills the result box. Each kind remembers the id of
 * its running job; zero means none, and the id both marks the page as busy and tells current
 * messages from stale ones.
 */
#include "pages/IPageToolBoxBase.h"

#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "base/TextUtil.h"
#include "duilib/UIButton.h"
#include "duilib/UICombo.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UILabel.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UITabLayout.h"
#include "net/DataPostEvents.h"
#include "pages/PageNotices.h"
#include "pages/ToolBoxRules.h"
#include "platform/Unicode.h"
#include "ui/CustomCtrlBuildCallback.h"

using namespace DuiLib;

namespace {

constexpr const wchar_t* kCopyResultButton = L"btn_copy_dest_text";

// Delegates hand the notification over as an untyped pointer, so the handlers test it here first;
// a null one matches no type, which lets them dereference it afterwards.
bool IsType(void* param, const wchar_t* type) {
  const auto* msg = static_cast<const TNotifyUI*>(param);
  return msg != nullptr && msg->sType == type;
}

// Gives null when the name is not in the skin, so a page may leave controls out. The interface
// name must belong to T, because the cast from the returned pointer is unchecked.
template <class T>
T* FindAs(CContainerUI& root, const wchar_t* name, const wchar_t* iface) {
  CControlUI* control = root.FindSubControl(name);
  return control ? static_cast<T*>(control->GetInterface(iface)) : nullptr;
}

std::wstring TextOf(const CRichEditUI* box) {
  return box ? std::wstring(box->GetText().GetData()) : std::wstring();
}

}  // namespace

IPageToolBoxBase::IPageToolBoxBase() = default;

IPageToolBoxBase::~IPageToolBoxBase() = default;

int IPageToolBoxBase::TextLimitOfKind(int pageKind) { return ToolBoxTextLimit(pageKind); }

bool IPageToolBoxBase::BuildPageSkin(const wchar_t* skinPath) {
  CPaintManagerUI* pm = GetManager();
  CDialogBuilder builder;
  // The skin is built against the page's paint manager, so the page must already belong to one;
  // without it this ends in the same error as a skin that fails to build.
  CControlUI* root =
      pm ? builder.Create(skinPath, nullptr, CustomCtrlBuildCallback::Instance(), pm) : nullptr;
  if (!root) {
    LOG_ERROR(L"the page could not be built from %ls", skinPath);
    return false;
  }
  Add(root);
  return true;
}

void IPageToolBoxBase::Init() {
  CPageBody::Init();
  // These lookups see only controls that are already in the page, which is why the skin has to be
  // built before. Pointers that stay null are tested wherever they are used.
  _btnSelectFile1 = FindAs<CButtonUI>(*this, L"btn_select_file_1", L"Button");
  _comboSrcLan = FindAs<CComboUI>(*this, L"combo_src_lan", L"Combo");
  _comboDestLan = FindAs<CComboUI>(*this, L"combo_dest_lan", L"Combo");
  _richSrcText = FindAs<CRichEditUI>(*this, L"richedit_src_text", L"RichEdit");
  _lblTextLen = FindAs<CLabelUI>(*this, L"lbl_text_len", L"Label");
  _richDestText = FindAs<CRichEditUI>(*this, L"richedit_dest_text", L"RichEdit");
  // The lists start on different entries, 0 for the source and 1 for the target.
  if (_comboSrcLan) _comboSrcLan->SelectItemV2(0, false, false);
  if (_comboDestLan) _comboDestLan->SelectItemV2(1, false, false);
  Bind(L"richedit_src_text", &IPageToolBoxBase::OnSrcTextChanged);
  Bind(L"btn_switch", &IPageToolBoxBase::OnSwitchLanguage);
  Bind(L"btn_copy_text", &IPageToolBoxBase::OnCopyText);
  Bind(kCopyResultButton, &IPageToolBoxBase::OnCopyText);
  Bind(L"btn_clear_text", &IPageToolBoxBase::OnClearText);
  Bind(L"btn_text_translate", &IPageToolBoxBase::Translate);
}

void IPageToolBoxBase::Bind(const wchar_t* name, bool (IPageToolBoxBase::*handler)(void*)) {
  // A control that the skin lacks is passed over silently, so one list of bindings serves pages
  // with different controls.
  if (CControlUI* control = FindSubControl(name)) control->OnNotify += MakeDelegate(this, handler);
}

void IPageToolBoxBase::OnUserLogin() {
  UpdateLimitTip();
  ApplyTextLimit();
}

void IPageToolBoxBase::OnUserLogout() {
  UpdateLimitTip();
  ApplyTextLimit();
}

void IPageToolBoxBase::SetPageKind(int kind) {
  CPageBody::SetPageKind(kind);
  // The limit is worked out from the page kind, so it is applied after the base class has taken
  // the new kind.
  ApplyTextLimit();
}

// True tells the caller to stop. Either kind of job is enough to refuse, since a new file would
// replace the text that a running translation belongs to.
bool IPageToolBoxBase::RefuseWhileBusy() {
  if (!IsSourceTaskRunning() && !IsTranslating()) return false;
  ShowPageToast(L"当前任务还未完成，请稍后再添加文件");
  return true;
}

void IPageToolBoxBase::OnDropFiles(const std::vector<std::wstring>& paths) {
  if (RefuseWhileBusy()) return;
  CPageBody::OnDropFiles(paths);
}

bool IPageToolBoxBase::OnSelectFile(void* param) {
  if (!IsType(param, DUI_MSGTYPE_CLICK)) return true;
  if (RefuseWhileBusy()) return true;
  return CPageBody::OnSelectFile(param);
}

bool IPageToolBoxBase::TakesItsFileAgain() const { return true; }

bool IPageToolBoxBase::OnSrcTextChanged(void* param) {
  if (IsType(param, DUI_MSGTYPE_TEXTCHANGED)) UpdateTextLength();
  return true;
}

bool IPageToolBoxBase::OnSwitchLanguage(void* param) {
  if (!IsType(param, DUI_MSGTYPE_CLICK) || !_comboSrcLan || !_comboDestLan) return true;
  // Both selections are read before either is changed; setting the source first and then reading
  // it would give both lists the same entry. With source 0 and target 1 the result is 1 and 0.
  const int src = _comboSrcLan->GetCurSel();
  const int dest = _comboDestLan->GetCurSel();
  _comboSrcLan->SelectItemV2(dest, false, false);
  _comboDestLan->SelectItemV2(src, false, false);
  return true;
}

bool IPageToolBoxBase::OnCopyText(void* param) {
  if (!IsType(param, DUI_MSGTYPE_CLICK)) return true;
  const auto* msg = static_cast<const TNotifyUI*>(param);
  // Each box has its own button: the one beside the translation copies the translation.
  const bool result = msg->pSender && msg->pSender->GetName() == kCopyResultButton;
  CRichEditUI* box = result ? _richDestText : _richSrcText;
  if (!box) return true;
  const std::wstring text = TextOf(box);
  // Copying nothing would empty the clipboard and lose what the user had put there.
  if (text.find_first_not_of(L" \t\r\n\u3000") == std::wstring::npos) {
    ShowPageToast(kNothingToCopy);
    return true;
  }
  if (!CopyTextToClipboard(text)) {
    LOG_WARN(L"the clipboard refused the text");
    ShowPageToast(kCopyFailed);
    return true;
  }
  ShowPageToast(L"已复制到剪贴板");
  return true;
}

bool IPageToolBoxBase::OnClearText(void* param) {
  if (!IsType(param, DUI_MSGTYPE_CLICK)) return true;
  // The recognition page has no result box; its text goes all the same.
  if (_richSrcText) _richSrcText->SetText(L"", true);
  if (_richDestText) _richDestText->SetText(L"", true);
  UpdateTextLength();
  // As the editor's tool buttons: the keys go on with the text, where ctrl+z brings it back.
  if (_richSrcText && GetManager()) {
    GetManager()->Navigator().HandKeysTo(_richSrcText,
                                         static_cast<TNotifyUI*>(param)->bFromKeyboard);
  }
  return true;
}

bool IPageToolBoxBase::Translate(void* param) {
  if (!IsType(param, DUI_MSGTYPE_CLICK) || !_richSrcText || !_comboSrcLan || !_comboDestLan) {
    return true;
  }
  // A second click during a translation is ignored without a notice; the id that blocks it is
  // cleared in OnTranslateResult.
  if (IsTranslating()) return true;
  const std::wstring text = TextOf(_richSrcText);
  if (text.empty()) {
    ShowPageToast(L"需要翻译的内容为空！");
    return true;
  }
  const int limit = GetTextLimit();
  // Lengths are compared in UTF-16 units, as the limit is defined, not in wchar_t elements: a
  // character outside the basic plane counts as two even where one wchar_t holds it.
  if (platform::Utf16Length(text) > static_cast<std::size_t>(limit)) {
    ShowOverLimitTip();
    return true;
  }
  Json::Value params = BuildTranslateParams(text, _comboSrcLan->GetText().GetData(),
                                            _comboDestLan->GetText().GetData());
  const int64_t id = StartPageTask(FFMPEG_FUNC_TEXT_TRANSLATE, params, false, Json::Value());
  if (id <= 0) {
    LOG_WARN(L"the translation could not be started");
    ShowPageToast(L"翻译失败!");
    return true;
  }
  // The id is stored only after a successful start. Set earlier, a failed start would leave the
  // page busy with no message coming to release it.
  _translateTaskId = id;
  GetPageNotices().ShowBusy(L"正在翻译");
  if (_pageKind == PAGE_KIND_TEXT_TRANSLATE) ReportTextTranslation();
  return true;
}

void IPageToolBoxBase::ApplyTextLimit() {
  if (_richSrcText) _richSrcText->SetLimitText(GetTextLimit());
  UpdateTextLength();
}

void IPageToolBoxBase::UpdateTextLength() {
  if (!_lblTextLen || !_richSrcText) return;
  // The range test relies on the tool page kinds being numbered without a gap from image OCR to
  // document translation; for other kinds the label stays as it is.
  if (_pageKind < PAGE_KIND_IMAGE_OCR || _pageKind > PAGE_KIND_DOC_TRANSLATE) return;
  _lblTextLen->SetText(
      TextLengthLabel(platform::Utf16Length(TextOf(_richSrcText)), GetTextLimit()).c_str());
}

std::wstring IPageToolBoxBase::GetSourceText() const { return TextOf(_richSrcText); }

std::wstring IPageToolBoxBase::GetResultText() const { return TextOf(_richDestText); }

bool IPageToolBoxBase::StartSourceTask(int funcType, const std::wstring& path,
                                       const std::wstring& failText) {
  Json::Value params(Json::objectValue);
  params["input"] = platform::WideToUtf8String(path);
  const int64_t id = StartPageTask(funcType, params, false, Json::Value());
  if (id <= 0) {
    LOG_WARN(L"the job reading %ls could not be started", path.c_str());
    ShowPageToast(failText);
    return false;
  }
  // The id is set before the pane changes, so the page already counts as busy while the working
  // pane appears. A failed start returns above with pane, button and keys untouched.
  _sourceTaskId = id;
  BeginSourceTask();
  return true;
}

void IPageToolBoxBase::BeginSourceTask() {
  // The button that opened the file dialog goes with the start pane or hides, and what stays
  // (the languages, the header) is no place for the next Return: the page holds the keys until
  // its work ends (HandKeysBack).
  if (CPaintManagerUI* pm = GetManager(); pm && pm->Navigator().HasKeysIn(this)) {
    pm->Navigator().HoldKeys(this);
  }
  _savedTabIndex = _tabWorkspace ? _tabWorkspace->GetCurSel() : 0;
  // A second start while the first runs would store the working pane itself.
  if (_savedTabIndex == kPaneWorking) _savedTabIndex = kPaneStart;
  if (_tabWorkspace) _tabWorkspace->SelectItem(kPaneWorking);
  if (_btnSelectFile1) _btnSelectFile1->SetVisible(false);
}

void IPageToolBoxBase::FailSourceTask(const std::wstring& toast) {
  // The button's visibility and the pane are restored before the keys are handed back, because
  // HandKeysBack offers this button as the first place for them.
  if (_btnSelectFile1) _btnSelectFile1->SetVisible(FileButtonShownOnPane(_savedTabIndex));
  if (_tabWorkspace) _tabWorkspace->SelectItem(_savedTabIndex);
  HandKeysBack();
  ShowPageToast(toast);
}

void IPageToolBoxBase::ShowSourceText(const std::wstring& text, bool checkLimit) {
  if (_tabWorkspace) _tabWorkspace->SelectItem(kPaneText);
  if (_btnSelectFile1) _btnSelectFile1->SetVisible(true);
  HandKeysBack();
  if (!_richSrcText) return;
  _richSrcText->SetText(text.c_str(), true);
  UpdateTextLength();
  // A text over the limit is still shown in full length to SetText; the tip only tells the user
  // that it is too long to translate at once.
  if (checkLimit && platform::Utf16Length(text) > static_cast<std::size_t>(GetTextLimit())) {
    ShowOverLimitTip();
  }
}

void IPageToolBoxBase::HandKeysBack() {
  CPaintManagerUI* pm = GetManager();
  if (!pm) return;
  // 换一张图片 where it shows, else 添加图片 of the start pane, else the text.
  pm->Navigator().ReleaseKeys(this,
                              {_btnSelectFile1, FindSubControl(L"btn_select_file"), _richSrcText});
}

bool IPageToolBoxBase::TakeSourceResult(const FFMpegFuncMsg& msg) {
  if (!msg.isResult) return false;
  if (_sourceTaskId == 0 || msg.taskId != _sourceTaskId) {
    LOG_INFO(L"the result of an earlier job %d is dropped", msg.taskId);
    return false;
  }
  // Clearing the id ends the task and frees the page for a new file. It also means a message can
  // be taken once: a second call with it returns false. If job 12 has replaced job 11, a late
  // result of 11 stops above and 12 stays pending.
  _sourceTaskId = 0;
  return true;
}

bool IPageToolBoxBase::TakeSourceText(const FFMpegFuncMsg& msg, const std::wstring& failText,
                                      const std::wstring& emptyText, std::wstring& text) {
  if (!TakeSourceResult(msg)) return false;
  if (!msg.isSuccess) {
    LOG_WARN(L"reading the file's text failed: %ls", platform::Utf8ToWideString(msg.msg).c_str());
    FailSourceTask(TaskFailureText(failText, msg));
    return false;
  }
  // The caller's string is overwritten before the blank test, so it is meaningful only when this
  // returns true.
  text = ResultText(msg);
  if (IsBlankText(text)) {
    FailSourceTask(emptyText);
    return false;
  }
  return true;
}

void IPageToolBoxBase::OnTranslateResult(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  if (!msg || !msg->isResult) return;
  if (_translateTaskId == 0 || msg->taskId != _translateTaskId) {
    LOG_INFO(L"the translation of an earlier job %d is dropped", msg->taskId);
    return;
  }
  // The id is cleared and the busy notice closed before success is looked at, so a failed
  // translation can be started again at once. Messages dropped above leave the notice open, as it
  // belongs to the job still running.
  _translateTaskId = 0;
  GetPageNotices().HideBusy();
  if (!msg->isSuccess) {
    LOG_WARN(L"the translation failed: %ls", platform::Utf8ToWideString(msg->msg).c_str());
    ShowPageToast(TaskFailureText(L"翻译失败!", *msg));
    return;
  }
  switch (_pageKind) {
    case PAGE_KIND_IMAGE_TRANSLATE:
      ReportPictureTranslationSuccess();
      break;
    case PAGE_KIND_TEXT_TRANSLATE:
      ReportTextTranslationSuccess();
      break;
    case PAGE_KIND_DOC_TRANSLATE:
      ReportDocTranslationSuccess();
      break;
    // Kinds without a counter of their own, such as image OCR, still get their result below; they
    // are just not reported.
    default:
      break;
  }
  if (_richDestText) _richDestText->SetText(ResultText(*msg).c_str(), false);
}

void IPageToolBoxBase::ShowOverLimitTip() { ShowTip(TranslateOverLimitTip(GetTextLimit())); }

void IPageToolBoxBase::ShowPageToast(const std::wstring& text) {
  GetPageNotices().ShowToast(nullptr, text, 4);
}

std::wstring IPageToolBoxBase::ResultText(const FFMpegFuncMsg& msg) {
  return platform::Utf8ToWideString(JsonGetString(msg.result, "text", ""));
}
