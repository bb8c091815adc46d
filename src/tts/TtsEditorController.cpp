/*
 * Runs the speech-markup editor inside a host window: Bind finds the controls by name and routes
 * their notifications to the handlers here. The inserting commands share one path: remember the
 * selection, let a picker run, replace the remembered range with a tag, then bring keys and caret
 * back, with a timer of the host as the second chance. The pause and number pickers answer through
 * a notification of their button, the modal windows through a reference argument. The remembered
 * selection also serves the return from a preview. Bind has to come first, because controls that
 * were not found are skipped silently.
 */
#include "tts/TtsEditorController.h"

#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "duilib/UIButton.h"
#include "duilib/UIContainer.h"
#include "duilib/UIEdit.h"
#include "duilib/UILabel.h"
#include "duilib/UIManager.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "duilib/UIText.h"
#include "duilib/WindowWnd.h"
#include "logic/DataMgr.h"
#include "logic/UserInfoMgr.h"
#include "net/DataPostEvents.h"
#include "platform/Unicode.h"
#include "tts/MarkupEditorHooks.h"
#include "tts/PolyphonicDisplayText.h"
#include "tts/SelectAudioBreakWnd.h"
#include "tts/SelectNumberReadWnd.h"
#include "tts/SensitiveDisplayText.h"
#include "tts/SpeechMarkup.h"
#include "tts/TextFileImport.h"
#include "tts/TextToAudioEditUI.h"
#include "tts/TtsDataSource.h"
#include "tts/TtsNotices.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/TextLimitNotice.h"
#include "ui/UIMgr.h"

#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <utility>

using namespace DuiLib;

namespace {

// The editing buttons a playing preview disables.
constexpr const wchar_t* kEditingButtons[] = {
    L"btn_import_doc",   L"btn_muti_pinyin", L"btn_sensitive_word", L"btn_insert_pause",
    L"btn_insert_audio", L"btn_clear_text",  L"btn_read_number"};
// The editor's own controls a playing preview hides.
constexpr const wchar_t* kEditingLabels[] = {L"lbl_text_len", L"btn_undo", L"btn_redo"};

// Find knows only the names in this list. A control that a handler looks up must be added here, or
// the lookup gives null and the handler quietly does nothing.
constexpr const wchar_t* kControlNames[] = {L"richedit_text",
                                            L"lbl_text_len",
                                            L"tab_show_text",
                                            L"text_try_listen",
                                            L"btn_import_doc",
                                            L"btn_muti_pinyin",
                                            L"btn_sensitive_word",
                                            L"btn_insert_pause",
                                            L"btn_insert_audio",
                                            L"btn_read_number",
                                            L"btn_clear_text",
                                            L"btn_undo",
                                            L"btn_redo",
                                            L"btn_sel_anchor",
                                            L"btn_sel_text_template",
                                            L"btn_try_listen",
                                            L"btn_try_listen_short_text",
                                            L"slider_anchor_vol",
                                            L"slider_anchor_speed",
                                            L"slider_anchor_intonation",
                                            L"slider_bgm_vol",
                                            L"edit_anchor_vol",
                                            L"edit_anchor_speed",
                                            L"edit_anchor_intonation",
                                            L"edit_bgm_vol",
                                            L"edit_text_delay",
                                            L"edit_bgmusic_delay"};

// Bind attaches OnButtonNotify to these. The two listen buttons are absent because that handler
// has no branch for them; this class only changes their look.
constexpr const wchar_t* kCommandButtons[] = {
    L"btn_import_doc",   L"btn_muti_pinyin", L"btn_sensitive_word",   L"btn_insert_pause",
    L"btn_insert_audio", L"btn_read_number", L"btn_clear_text",       L"btn_undo",
    L"btn_redo",         L"btn_sel_anchor",  L"btn_sel_text_template"};

// A null user record counts as not logged in.
bool IsLoggedIn() {
  const auto user = UserInfoMgr::Instance().GetUserInfo();
  return user && user->islogin;
}

// Cuts at each underscore and keeps empty pieces: "a_b" gives "a" and "b", "a_" gives "a" and an
// empty string. An empty id gives one empty string, so the result has at least one element.
std::vector<std::string> SplitId(const std::string& id) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= id.size()) {
    const std::size_t at = id.find('_', from);
    parts.push_back(id.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return parts;
}

}  // namespace

CTtsEditorController::CTtsEditorController(ITtsEditorHost& host, int limit,
                                           TtsPreviewButtonLook look)
    : _host(host), _limit(limit), _look(look) {
  // The number is the row's maximum. A value above 0 sends the edit through ClampParamEdit; 0
  // marks the two delay edits, which have no slider and go through ClampDelayEdit.
  _rows = {{L"edit_anchor_vol", L"slider_anchor_vol", 10},
           {L"edit_anchor_speed", L"slider_anchor_speed", 20},
           {L"edit_anchor_intonation", L"slider_anchor_intonation", 10},
           {L"edit_bgm_vol", L"slider_bgm_vol", 10},
           {L"edit_text_delay", nullptr, 0},
           {L"edit_bgmusic_delay", nullptr, 0}};
}

CTtsEditorController::~CTtsEditorController() = default;

// Gives null for a control that Bind did not find, so callers have to test the result.
CControlUI* CTtsEditorController::Find(const wchar_t* name) const {
  const auto it = _controls.find(name);
  return it == _controls.end() ? nullptr : it->second;
}

// With a container as root, names are looked up only below it, which keeps equally named controls
// elsewhere in the window out. With a null or plain root the paint manager is asked instead.
void CTtsEditorController::Bind(CPaintManagerUI& pm, CControlUI* root,
                                const std::wstring& placeholder) {
  _pm = &pm;
  auto* container = dynamic_cast<CContainerUI*>(root);
  for (const wchar_t* name : kControlNames) {
    CControlUI* control = container ? container->FindSubControl(name) : pm.FindControl(name);
    if (control) _controls[name] = control;
  }
  // A control that is absent or of another type leaves its pointer null, and the methods below
  // test for that instead of relying on a complete skin.
  _edit = dynamic_cast<CTextToAudioEditUI*>(Find(L"richedit_text"));
  _lblLen = dynamic_cast<CLabelUI*>(Find(L"lbl_text_len"));
  _tabShowText = dynamic_cast<CTabLayoutUI*>(Find(L"tab_show_text"));
  _textTryListen = dynamic_cast<CTextUI*>(Find(L"text_try_listen"));
  _btnSelAnchor = dynamic_cast<CButtonUI*>(Find(L"btn_sel_anchor"));
  if (_edit) {
    CMarkupEditorHooks::Install(_edit);
    _edit->SetLimitText(_limit);
    _edit->SetPromptText(placeholder.c_str());
    _edit->OnNotify += MakeDelegate(this, &CTtsEditorController::OnEditorNotify);
  }
  for (const wchar_t* name : kCommandButtons) {
    if (CControlUI* button = Find(name)) {
      button->OnNotify += MakeDelegate(this, &CTtsEditorController::OnButtonNotify);
    }
  }
  for (const ParamRow& row : _rows) {
    if (CControlUI* edit = Find(row.edit)) {
      edit->OnNotify += MakeDelegate(this, &CTtsEditorController::OnParamEditNotify);
    }
    if (CControlUI* slider = row.slider ? Find(row.slider) : nullptr) {
      slider->OnNotify += MakeDelegate(this, &CTtsEditorController::OnSliderNotify);
    }
  }
  if (_tabShowText) {
    _tabShowText->OnNotify += MakeDelegate(this, &CTtsEditorController::OnShowTextNotify);
    _tabShowText->OnSize += MakeDelegate(this, &CTtsEditorController::OnShowTextSize);
  }
  // Gives the counter and the undo buttons their first state, before an edit notification arrives.
  RefreshCounter();
}

std::wstring CTtsEditorController::GetText() const {
  return _edit ? std::wstring(_edit->GetText()) : std::wstring();
}

void CTtsEditorController::SetText(const std::wstring& text, bool newStep) {
  if (!_edit) return;
  _edit->SetText(text.c_str(), newStep);
  // A programmatic set sends no change note: the nested tags and the counter follow here.
  CMarkupEditorHooks::RemoveNestedTags(_edit);
  RefreshCounter();
}

// For a text that starts a new editing session: the undo buffer is emptied after the set, so undo
// cannot go back to the previous text. The counter is refreshed last, because it also reads
// CanUndo and CanRedo and would otherwise show the state from before the emptying.
void CTtsEditorController::LoadText(const std::wstring& text) {
  if (!_edit) return;
  _edit->SetText(text.c_str(), true);
  CMarkupEditorHooks::RemoveNestedTags(_edit);
  _edit->EmptyUndoBuffer();
  RefreshCounter();
}

void CTtsEditorController::GetSel(long& start, long& end) const {
  start = end = 0;
  if (_edit) _edit->GetSel(start, end);
}

// Positions count UTF-16 units, not wchar_t: where wchar_t has 32 bits, a character beyond U+FFFF
// still takes two positions. That is why the methods below convert the text to UTF-16 before
// cutting it with these values.
void CTtsEditorController::RememberSelection(long start, long end) {
  _selRestoreStart = start;
  _selRestoreEnd = end;
}

// The flag is cleared before the restore: one left over from an earlier command, whose timer has
// not come yet, would make RestoreSelection return without doing its work.
void CTtsEditorController::ArmRestore(bool keysStayOnButton) {
  _keysStayOnButton = keysStayOnButton;
  _restoredEarly = false;
  if (!keysStayOnButton) {
    // The keys typed ahead through the picker (a Return after the choice, a Tab on) are handled
    // before a timer's turn comes: they must find the editor and its caret already, or the
    // Return handed back late breaks the line and the Tab lands in the text. The timer then
    // has nothing left to do.
    RestoreSelection();
    // Set only after the call above, since RestoreSelection returns at once when it finds the
    // flag.
    _restoredEarly = true;
  }
  _host.ArmRestoreTimer();
}

// The flag is read and cleared in one step, so one early restore cancels one later call, and the
// call after that restores again.
void CTtsEditorController::RestoreSelection() {
  // Done as the command ended: keys typed since may have moved the keys and the caret on.
  if (!_edit || std::exchange(_restoredEarly, false)) return;
  CPaintManagerUI* pm = _edit->GetManager();
  CControlUI* focus = pm ? pm->GetFocus() : nullptr;
  // Handing the keys to the text, hidden behind the preview, let them drift on to the first tool
  // button, and the next Return opened the import.
  const bool stay = _keysStayOnButton && focus && focus != _edit && focus->IsVisible();
  if (!stay) GiveKeysToEditor();
  // With a negative position nothing is selected and the caret stays where it is.
  if (_selRestoreStart >= 0 && _selRestoreEnd >= 0) _edit->SetSel(_selRestoreStart, _selRestoreEnd);
}

// While the preview covers the editor, the tab box holds the keys in its place, and ShowEditor
// later releases them from there.
void CTtsEditorController::GiveKeysToEditor() {
  CPaintManagerUI* pm = _edit ? _edit->GetManager() : nullptr;
  if (!pm) return;
  if (IsPreviewShown()) {
    pm->Navigator().HoldKeys(_tabShowText);
  } else {
    pm->Navigator().HandKeysTo(_edit, false);
  }
}

void CTtsEditorController::RefreshCounter() {
  if (_lblLen && _edit) {
    // The markup tags count too, since the length is taken from the raw text. A character beyond
    // U+FFFF, such as an emoji, adds 2.
    const int length = static_cast<int>(platform::Utf16Length(GetText()));
    _lblLen->SetText(FormatTextLengthCounter(length, _limit).c_str());
    // Widened before measuring, so that a narrower width from the previous text does not influence
    // the result. The label is then fitted with 4 to spare: a measured 52 gives 56. If nothing
    // could be measured, 150 stays.
    _lblLen->SetFixedWidth(150);
    const SIZE size = _lblLen->GetTextSize();
    if (size.cx > 0) _lblLen->SetFixedWidth(size.cx + 4);
  }
  // Code that changes the text without a change note has to call this method, or the undo and redo
  // buttons keep their old state.
  if (_edit) {
    if (CControlUI* undo = Find(L"btn_undo")) undo->SetEnabled(_edit->CanUndo());
    if (CControlUI* redo = Find(L"btn_redo")) redo->SetEnabled(_edit->CanRedo());
  }
}

bool CTtsEditorController::OnEditorNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg->sType == DUI_MSGTYPE_TEXTCHANGED) {
    // The cleanup comes before the counter because it can shorten the text that is counted.
    CMarkupEditorHooks::RemoveNestedTags(_edit);
    RefreshCounter();
  } else if (msg->sType == L"my_caret_pos_change") {
    CMarkupEditorHooks::ApplyCaretRule(_edit);
  } else if (msg->sType == L"maxtext") {
    // The counter alone would not tell that the end of the paste is missing.
    TtsNotices::Toast(_host.ToastWindow(), TextLimitNotice(_limit));
  }
  return true;
}

// Handles two kinds of message: a click starts a command, and "my_select" brings a picker's answer
// back through the button that opened it, with the chosen value in the button's user data.
bool CTtsEditorController::OnButtonNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  const std::wstring name = msg->pSender->GetName();
  if (msg->sType == L"my_select") {
    const std::wstring value = msg->pSender->GetUserData();
    if (name == L"btn_insert_pause") OnPauseChosen(value);
    if (name == L"btn_read_number") OnNumberChosen(value);
    return true;
  }
  if (msg->sType != DUI_MSGTYPE_CLICK) return true;
  // A click on these has given the keys to the text already (the skin's "clickfocus").
  if (name == L"btn_clear_text") {
    SetText(L"", true);
    // From the keyboard too: nothing is left to press again, and ctrl+z there brings it back.
    GiveKeysToEditor();
  } else if (name == L"btn_undo" && _edit) {
    _edit->Undo();
    RefreshCounter();
  } else if (name == L"btn_redo" && _edit) {
    _edit->Redo();
    RefreshCounter();
  } else if (name == L"btn_import_doc") {
    ImportDocument();
  } else if (name == L"btn_insert_pause") {
    InsertPause();
  } else if (name == L"btn_read_number") {
    InsertNumberReading();
  } else if (name == L"btn_insert_audio") {
    InsertAudioEffect();
  } else if (name == L"btn_muti_pinyin") {
    ChooseReadings();
  } else if (name == L"btn_sensitive_word") {
    if (!IsLoggedIn()) {
      if (const auto& login = UIMgr::EditorOpeners().login) login(L"", 0, 0, nullptr);
    }
    // The login state is read again after the login opener returns. A user who is logged in by
    // then gets the check without a second click; otherwise the command ends here.
    if (IsLoggedIn()) CheckSensitiveWords();
  } else if (name == L"btn_sel_anchor") {
    ChooseAnchor();
  } else if (name == L"btn_sel_text_template") {
    ChooseTextTemplate();
  }
  return true;
}

// Maps the button's top left corner from the window to the screen and raises it. A button at (100,
// 200) in a window at (50, 50) with above 30 gives (150, 220). Without an editor window the
// coordinates stay unmapped.
POINT CTtsEditorController::ScreenPointAbove(CControlUI* button, int above) const {
  const RECT& rc = button->GetPos();
  QPoint at(rc.left, rc.top);
  if (DuiLib::HWND window = _host.EditorWindow()) at = window->mapToGlobal(at);
  return POINT{at.x(), at.y() - above};
}

// The selection is remembered before the picker opens, because the insertion happens later, in
// OnPauseChosen, when the editor may no longer have the keys. The button goes along as the control
// through which the choice is reported.
void CTtsEditorController::InsertPause() {
  CControlUI* button = Find(L"btn_insert_pause");
  if (!_edit || !button) return;
  long start = 0;
  long end = 0;
  GetSel(start, end);
  RememberSelection(start, end);
  const POINT at = ScreenPointAbove(button, CSelectAudioBreakWnd::kOffsetAbove);
  CSelectAudioBreakWnd::Show(_host.EditorWindow(), button, at.x, at.y);
}

void CTtsEditorController::OnPauseChosen(const std::wstring& value) {
  if (value.empty()) {
    // An empty value means that nothing was chosen. Keys and caret are then brought back only if
    // the editor holds text.
    if (!GetText().empty()) ArmRestore(false);
    return;
  }
  ReplaceSelectionWithTag(MakeBreakTag(value));
}

void CTtsEditorController::InsertNumberReading() {
  CControlUI* button = Find(L"btn_read_number");
  if (!_edit || !button) return;
  long start = 0;
  long end = 0;
  GetSel(start, end);
  // Unlike a pause or a sound, a reading needs a selection, because its tag takes the place of an
  // existing number and contains it.
  if (start == end) {
    TtsNotices::Toast(_host.ToastWindow(), L"请选择要设置数字读法的数字!");
    return;
  }
  RememberSelection(start, end);
  const std::u16string units = platform::WideToUtf16(GetText());
  // The selection may come in either order, and its end is held to the length of the text. A
  // selection from 7 to 3 in a text of 5 units gives from 3 and to 5, so two units are tested.
  const long from = std::min(start, end);
  const long to = std::min<long>(std::max(start, end), static_cast<long>(units.size()));
  const std::wstring selected =
      platform::Utf16ToWide(std::u16string_view(units).substr(from, to - from));
  if (!IsMarkupNumber(selected)) {
    TtsNotices::Toast(_host.ToastWindow(), L"您选择的不是数字类型!");
    ArmRestore(false);
    return;
  }
  const POINT at = ScreenPointAbove(button, CSelectNumberReadWnd::kOffsetAbove);
  CSelectNumberReadWnd::Show(_host.EditorWindow(), button, at.x, at.y);
}

void CTtsEditorController::OnNumberChosen(const std::wstring& value) {
  if (value.empty()) {
    ArmRestore(false);
    return;
  }
  // The text is read afresh and the range computed again, since the remembered positions date from
  // before the picker opened.
  const std::u16string units = platform::WideToUtf16(GetText());
  const long from = std::min(_selRestoreStart, _selRestoreEnd);
  const long to =
      std::min<long>(std::max(_selRestoreStart, _selRestoreEnd), static_cast<long>(units.size()));
  // A text that has become too short leaves nothing to wrap: with a remembered range of 3 to 5 and
  // 3 units of text, to becomes 3, which is not above from, and the method ends without inserting.
  if (units.empty() || from < 0 || from >= to) return;
  const std::wstring number =
      platform::Utf16ToWide(std::u16string_view(units).substr(from, to - from));
  // The number goes into the tag as well, because the tag replaces the selected digits and they
  // would be lost from the text otherwise.
  ReplaceSelectionWithTag(MakeNumberReadingTag(value, number));
}

void CTtsEditorController::InsertAudioEffect() {
  if (!_edit) return;
  long start = 0;
  long end = 0;
  GetSel(start, end);
  RememberSelection(start, end);
  std::string effectId;
  // This window hands its choice back in effectId before the call returns, so the insertion
  // follows directly and needs no notification. An id that is still empty means no choice was
  // made.
  UIMgr::Instance().ShowSelectAudioEffectWnd(_host.EditorWindow(), effectId);
  if (effectId.empty()) {
    ArmRestore(false);
    return;
  }
  ReplaceSelectionWithTag(MakeAudioTag(Utf8ToWide(effectId)));
}

// Works on the remembered selection, not on the current one, so RememberSelection must have run
// for the same command. Whether the tag fits or not, the method ends by giving keys and caret
// back.
void CTtsEditorController::ReplaceSelectionWithTag(const std::wstring& tag) {
  // A position that was never remembered, and is therefore negative, counts as 0, and the two ends
  // are put in order.
  const long start = std::max(0L, std::min(_selRestoreStart, _selRestoreEnd));
  const long end = std::max(0L, std::max(_selRestoreStart, _selRestoreEnd));
  // A tag refused at the limit leaves the text and the selection as they were.
  if (CMarkupEditorHooks::InsertTag(_edit, start, end, tag.c_str())) {
    // The caret that the insertion left becomes both ends of the remembered selection. With the
    // old range kept, the restore below would select part of the new text, and the next key would
    // overwrite it.
    long caret = 0;
    long ignored = 0;
    _edit->GetSel(caret, ignored);
    RememberSelection(caret, caret);
    RefreshCounter();
  } else {
    // Nothing went in, so the paste's "the rest was left out" would not be true.
    TtsNotices::Toast(_host.ToastWindow(),
                      L"插入后将超过" + std::to_wstring(_limit) + L"字，未插入");
  }
  ArmRestore(false);
}

// Builds a display text in which characters with several readings become links, lets the user
// choose in a window, and takes the whole edited text back as the answer.
void CTtsEditorController::ChooseReadings() {
  int links = 0;
  const std::wstring display = BuildPolyphonicDisplayText(
      GetText(),
      [](wchar_t c) {
        std::wstring readings;
        // The lookup takes a single UTF-16 unit. A wider character is passed over, as the cast
        // would turn it into another one: U+20000 would become U+0000.
        if (c <= 0xFFFF) {
          TtsData().GetPolyphonicReadings(static_cast<char16_t>(c), readings);
        }
        return readings;
      },
      &links);
  if (links == 0) {
    TtsNotices::Toast(_host.ToastWindow(), L"不存在多音字!");
    return;
  }
  long start = 0;
  long end = 0;
  GetSel(start, end);
  RememberSelection(start, end);
  std::wstring answer;
  UIMgr::Instance().ShowPolyphonicWnd(answer, _host.EditorWindow(), display);
  const std::wstring text = GetText();
  // Confirmed with no reading changed: no step for undo to spend on nothing.
  if (!answer.empty() && answer != text) {
    SetText(answer, true);
    // The new text is read back from the editor instead of using the answer, since SetText removes
    // nested tags and the result can differ. Both texts are compared in UTF-16, the unit in which
    // the caret is set.
    const long caret =
        CaretAfterChange(platform::WideToUtf16(text), platform::WideToUtf16(GetText()));
    RememberSelection(caret, caret);
  }
  // As after every insertion, the editor gets the keys back, confirmed or not.
  ArmRestore(false);
}

void CTtsEditorController::CheckSensitiveWords() {
  // Stands before the search, so a check that finds nothing is reported too.
  ReportSensitive();
  const std::wstring text = GetText();
  std::map<int32_t, int32_t> stretches;
  TtsData().FindSensitiveWords(text, stretches);
  if (stretches.empty()) {
    TtsNotices::Toast(_host.ToastWindow(), L"不存在敏感词!");
    return;
  }
  // Goes in as the current text and comes out as the window's result. An empty result leaves the
  // editor as it is, so the text cannot be cleared this way.
  std::wstring edited = text;
  UIMgr::Instance().ShowSensitiveWordsWnd(edited, BuildSensitiveDisplayText(text, stretches));
  if (!edited.empty()) SetText(_cutsToLimit ? CutToLimit(edited, _limit) : edited, true);
}

// The size limit is tested before the kind of file, so it holds for plain text and for other
// documents alike, and nothing is read or started for a file above it.
void CTtsEditorController::ImportDocument() {
  std::wstring path;
  if (!_host.ChooseDocument(path) || path.empty()) return;
  uint64_t size = 0;
  if (!GetFileSizeByPath(path, size)) {
    TtsNotices::Toast(_host.ToastWindow(), TextImportErrorMessage(TextImportError::kUnreadable));
    return;
  }
  if (size > kImportSizeLimit) {
    TtsNotices::Tip(_host.EditorWindow(), L"上传的文档大小不能超过1M");
    return;
  }
  // Only plain text is read here and now. For other documents the host starts a task, and their
  // text arrives later through ApplyDocumentText.
  if (!IsPlainTextPath(path)) {
    _host.StartDocumentTask(path);
    return;
  }
  std::wstring text;
  const TextImportError error = ReadImportTextFile(path, text);
  if (error != TextImportError::kNone) {
    // The user's text stays as it was: an unreadable file never replaces it.
    TtsNotices::Toast(_host.ToastWindow(), TextImportErrorMessage(error));
    return;
  }
  ApplyImportedText(text);
}

void CTtsEditorController::ApplyDocumentText(const std::wstring& text) {
  ApplyImportedText(text);
  // The window waited for the document disabled, which took the keys from the text's native
  // field: a text that had them takes them back.
  CPaintManagerUI* pm = _edit ? _edit->GetManager() : nullptr;
  if (pm && pm->GetFocus() == _edit) GiveKeysToEditor();
}

// Files, documents and templates meet here. The whole text is replaced in one undo step, so a
// single undo brings the former text back. Without _cutsToLimit the text is handed to the editor
// at full length.
void CTtsEditorController::ApplyImportedText(const std::wstring& text) {
  SetText(_cutsToLimit ? CutToLimit(text, _limit) : text, true);
}

void CTtsEditorController::ChooseAnchor() {
  // Goes in as the present voice and comes out as the chosen one.
  std::string id = _btnSelAnchor ? WideToUtf8(_btnSelAnchor->GetUserData().GetData()) : "";
  UIMgr::Instance().ShowSelectAnchorWnd(id, _host.AnchorPickerMode(), _host.EditorWindow());
  // An id that is empty or unknown to the catalogue changes neither the button nor the host.
  if (id.empty() || !TtsData().GetCatalogueStore().GetAnchorInfo(id)) return;
  // The host compares the new voice with the one the button held, so it is read first.
  const std::string previous = CurrentAnchor();
  SetCurrentAnchor(id);
  _host.OnAnchorChosen(id, previous);
}

void CTtsEditorController::ChooseTextTemplate() {
  std::wstring text;
  UIMgr::Instance().ShowSelectTextTemplateWnd(_host.EditorWindow(), text);
  if (!text.empty()) ApplyImportedText(text);
}

// The button's user data is where the current voice is kept; CurrentAnchor reads it from there.
// For an unknown voice or a missing button the result is false and the previous choice stays.
bool CTtsEditorController::SetCurrentAnchor(const std::string& voiceId) {
  const auto info = TtsData().GetCatalogueStore().GetAnchorInfo(voiceId);
  if (!info || !_btnSelAnchor) return false;
  const std::vector<std::string> parts = SplitId(voiceId);
  std::wstring label = info->title + L"/";
  // For a voice with styles, the first two parts of the id select the text after the slash: "a_b"
  // looks up "a" with "b", and further parts are ignored. A voice without styles, or an id with no
  // underscore, shows the description.
  if (info->styles.empty() || parts.size() < 2) {
    label += info->describe;
  } else {
    label += TtsData().GetCatalogueStore().GetAnchorStyleEmotion(parts[0], parts[1]);
  }
  _btnSelAnchor->SetUserData(Utf8ToWide(voiceId).c_str());
  _btnSelAnchor->SetText(label.c_str());
  _btnSelAnchor->SetToolTip(label.c_str());
  return true;
}

std::string CTtsEditorController::CurrentAnchor() const {
  return _btnSelAnchor ? WideToUtf8(_btnSelAnchor->GetUserData().GetData()) : std::string();
}

// Shows the reason for a refusal itself, so a caller only has to stop on false. An id on the
// button is not enough: the catalogue must know it at this moment.
bool CTtsEditorController::CheckAnchorChosen() {
  const std::string id = CurrentAnchor();
  if (id.empty()) {
    TtsNotices::Toast(_host.ToastWindow(), L"请选择主播！");
    return false;
  }
  if (!TtsData().GetCatalogueStore().GetAnchorInfo(id)) {
    TtsNotices::Toast(_host.ToastWindow(), L"主播不存在！");
    return false;
  }
  return true;
}

// Tries the most recent voice first, then the catalogue in its own order, and accepts only voices
// without styles. Just the front of the recent list is looked at: if that voice has styles, the
// search goes on in the catalogue and not with the second recent one. If nothing fits, the button
// stays as it was.
void CTtsEditorController::SelectDefaultAnchor() {
  CatalogueStore& store = TtsData().GetCatalogueStore();
  std::string candidate;
  if (const auto recent = store.GetAnchorGroup(GetRecentUseGroupId());
      recent && !recent->anchorIds.empty()) {
    candidate = recent->anchorIds.front();
    const auto info = store.GetAnchorInfo(candidate);
    if (!info || !info->styles.empty()) candidate.clear();
  }
  if (candidate.empty()) {
    for (const auto& info : store.GetAnchorInfos()) {
      if (info->styles.empty()) {
        candidate = info->id;
        break;
      }
    }
  }
  if (!candidate.empty()) SetCurrentAnchor(candidate);
}

void CTtsEditorController::SetParamEditText(const wchar_t* editName, const std::wstring& text) {
  for (const ParamRow& row : _rows) {
    if (std::wcscmp(row.edit, editName) != 0) continue;
    if (CControlUI* edit = Find(row.edit)) {
      edit->SetText(text.c_str());
      // Applies the same correction as typing does, so the slider follows the new text without
      // relying on a change note from the edit.
      ApplyParamFix(row, false);
    }
  }
}

int CTtsEditorController::SliderValue(const wchar_t* sliderName) const {
  auto* slider = dynamic_cast<CSliderUI*>(Find(sliderName));
  return slider ? slider->GetValue() : 0;
}

// Reads the sliders and not the edits: an edit can be empty or half typed, while its slider holds
// the number that the correction made of it. A missing slider gives 0.
TtsVoiceSettings CTtsEditorController::VoiceSettings() const {
  TtsVoiceSettings settings;
  settings.voiceId = CurrentAnchor();
  settings.volume = SliderValue(L"slider_anchor_vol");
  settings.speed = SliderValue(L"slider_anchor_speed");
  settings.pitch = SliderValue(L"slider_anchor_intonation");
  return settings;
}

bool CTtsEditorController::OnParamEditNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  // Passed on so that the clamping functions can tell a number still being typed from a finished
  // entry.
  const bool focusLost = msg->sType == DUI_MSGTYPE_WNDKILLFOCUS;
  if (!focusLost && msg->sType != DUI_MSGTYPE_TEXTCHANGED) return true;
  for (const ParamRow& row : _rows) {
    if (msg->pSender->GetName() == row.edit) ApplyParamFix(row, focusLost);
  }
  return true;
}

void CTtsEditorController::ApplyParamFix(const ParamRow& row, bool focusLost) {
  auto* edit = dynamic_cast<CEditUI*>(Find(row.edit));
  if (!edit) return;
  const std::wstring text = edit->GetText().GetData();
  const ParamEditFix fix = row.maximum > 0 ? ClampParamEdit(text, row.maximum, focusLost)
                                           : ClampDelayEdit(text, focusLost);
  // The text is written back only when the correction asks for it, so accepted typing keeps its
  // caret.
  if (fix.rewrite) {
    edit->SetText(fix.text.c_str());
    edit->SetSel(fix.caret, fix.caret);
  }
  if (auto* slider = row.slider ? dynamic_cast<CSliderUI*>(Find(row.slider)) : nullptr) {
    slider->SetValue(fix.slider);
  }
}

// The opposite direction to ApplyParamFix: a moved slider writes its number into the edit and puts
// the caret behind it, at 2 for "10".
bool CTtsEditorController::OnSliderNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg->sType != DUI_MSGTYPE_VALUECHANGED) return true;
  for (const ParamRow& row : _rows) {
    // The delay rows have a null slider name, which must be ruled out before the comparison.
    if (!row.slider || msg->pSender->GetName() != row.slider) continue;
    auto* edit = dynamic_cast<CEditUI*>(Find(row.edit));
    auto* slider = static_cast<CSliderUI*>(msg->pSender);
    if (!edit) continue;
    const std::wstring value = std::to_wstring(slider->GetValue());
    edit->SetText(value.c_str());
    edit->SetSel(static_cast<long>(value.size()), static_cast<long>(value.size()));
  }
  return true;
}

// Page 0 of the tab is the editor and page 1 the preview. A skin without the tab never counts as
// previewing.
bool CTtsEditorController::IsPreviewShown() const {
  return _tabShowText && _tabShowText->GetCurSel() == 1;
}

// The keys are moved before the page turns, while the editor is still visible and its focus can
// still be recognised.
void CTtsEditorController::ShowPreview(const std::wstring& text, const std::string& sentencesJson) {
  // The editor goes out of sight: the keys it had wait in the preview's box rather than drift
  // to the next button (a space there would press it), and come back to it when the preview
  // ends.
  if (CPaintManagerUI* pm = _edit ? _edit->GetManager() : nullptr;
      pm && _tabShowText && pm->GetFocus() == _edit) {
    pm->Navigator().HoldKeys(_tabShowText);
  }
  // Emptied before the page turns, so the text of an earlier preview does not show.
  if (_textTryListen) _textTryListen->SetText(L"");
  // The true asks for the tab's select notification, from which OnShowTextNotify switches the
  // buttons to their preview look. Without it they would stay as they were.
  if (_tabShowText) _tabShowText->SelectItem(1, true);
  if (_edit) _edit->ShowCaret(false);
  _highlighter.Reset(text, sentencesJson);
  // The first view is shown at once, so the page has text before the first progress report
  // arrives.
  ShowPreviewView(_highlighter.Start());
}

void CTtsEditorController::ShowEditor() {
  // The page turns back first, so the editor is visible again by the time ReleaseKeys hands it the
  // keys.
  if (_tabShowText) _tabShowText->SelectItem(0, true);
  if (_edit) _edit->ShowCaret(true);
  // Unless the user took them elsewhere meanwhile, the keys the preview's box held go back to
  // the editor, at the caret the preview left.
  CPaintManagerUI* pm = _edit ? _edit->GetManager() : nullptr;
  if (pm && pm->Navigator().ReleaseKeys(_tabShowText, {_edit}) && _selRestoreStart >= 0 &&
      _selRestoreEnd >= 0) {
    _edit->SetSel(_selRestoreStart, _selRestoreEnd);
  }
}

// Progress reports can come far more often than the sentence changes. The control is touched only
// when Update reports a new view, which spares a new layout for each report. Without sentences the
// view from ShowPreview stays.
void CTtsEditorController::OnPreviewProgress(int positionMs) {
  std::wstring view;
  if (_highlighter.HasSentences() && _highlighter.Update(positionMs, view)) ShowPreviewView(view);
}

void CTtsEditorController::ShowPreviewView(const std::wstring& view) {
  if (!_textTryListen) return;
  _textTryListen->SetText(view.c_str());
  FitPreviewTextHeight();
}

void CTtsEditorController::FitPreviewTextHeight() {
  if (!_textTryListen) return;
  // Without a fixed height the text control measures its wrapped text at the width it has (the
  // tab's width less 20, set by the tab's size handler).
  _textTryListen->SetFixedHeight(0);
  _textTryListen->NeedParentUpdate();
}

bool CTtsEditorController::OnShowTextNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg->sType == DUI_MSGTYPE_TABSELECT && msg->pSender == _tabShowText) {
    UpdatePreviewLook(_tabShowText->GetCurSel() == 1);
  }
  return true;
}

// The text is kept 20 narrower than the tab: a tab 320 wide gives 300. Widths up to 20 are passed
// over, as they would leave nothing or less. The comparison with the present width avoids a new
// layout, and with it possible further size events, when nothing has changed.
bool CTtsEditorController::OnShowTextSize(void*) {
  if (!_tabShowText || !_textTryListen) return true;
  const int width = _tabShowText->GetPos().right - _tabShowText->GetPos().left;
  if (width > 20 && _textTryListen->GetFixedWidth() != width - 20) {
    _textTryListen->SetFixedWidth(width - 20);
    FitPreviewTextHeight();
  }
  return true;
}

// Called with both values, so each change made for a preview needs its counterpart for the way
// back. Undo and redo are hidden and not disabled, which leaves the enabled state set by
// RefreshCounter intact for their return.
void CTtsEditorController::UpdatePreviewLook(bool previewing) {
  for (const wchar_t* name : kEditingButtons) {
    if (CControlUI* control = Find(name)) control->SetEnabled(!previewing);
  }
  for (const wchar_t* name : kEditingLabels) {
    if (CControlUI* control = Find(name)) control->SetVisible(!previewing);
  }
  if (CControlUI* button = Find(L"btn_try_listen")) {
    button->SetText(previewing ? _look.playingText : _look.editingText);
    button->SetAttribute(
        L"foreimage",
        previewing
            ? L"file='MainWnd/body/PageTextToAudio/image/icon_try_listen_stop.png' "
              L"dest='20,12,40,32'"
            : L"file='MainWnd/body/PageTextToAudio/image/icon_try_listen.png' dest='20,12,40,32'");
  }
  if (CControlUI* button = Find(L"btn_try_listen_short_text")) {
    // Both images are read as two 16 by 16 pictures, one above the other: the upper is the normal
    // look, the lower serves for hot and pushed. A replacement image needs the same layout.
    const wchar_t* file = previewing ? L"icon_insert_pause.png" : L"icon_try_listen_short_text.png";
    const std::wstring base = std::wstring(L"file='MainWnd/body/PageTextToAudio/image/") + file;
    button->SetText(previewing ? L"停止试听" : L"短句试听");
    button->SetAttribute(L"foreimage", (base + L"' source='0,0,16,16' dest='12,6,28,22'").c_str());
    button->SetAttribute(L"hotforeimage",
                         (base + L"' source='0,16,16,32' dest='12,6,28,22'").c_str());
    button->SetAttribute(L"pushedforeimage",
                         (base + L"' source='0,16,16,32' dest='12,6,28,22'").c_str());
  }
  // Also covers a page change that did not come from ShowEditor, which shows the caret itself.
  if (!previewing && _edit) _edit->ShowCaret(true);
}
