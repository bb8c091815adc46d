#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "duilib/UIDefs.h"
#include "tts/PreviewHighlighter.h"
#include "tts/TtsEditorRules.h"
#include "tts/TtsRequestBuilder.h"

namespace DuiLib {
class CButtonUI;
class CControlUI;
class CEditUI;
class CLabelUI;
class CPaintManagerUI;
class CSliderUI;
class CTabLayoutUI;
class CTextUI;
}  // namespace DuiLib
class CTextToAudioEditUI;

// What the page and the dubbing pop-up do differently around the editor they share.
class ITtsEditorHost {
 public:
  virtual ~ITtsEditorHost() = default;
  // The window the editor lives in: parent of the pickers and owner of the drop-downs.
  virtual DuiLib::HWND EditorWindow() = 0;
  // Where the editing toasts go (the page: the main window; the pop-up: itself).
  virtual DuiLib::HWND ToastWindow() = 0;
  // The 10 ms timer that gives the editor its focus and selection back.
  virtual void ArmRestoreTimer() = 0;
  // The file dialog for a document to import; false when nothing was chosen.
  virtual bool ChooseDocument(std::wstring& path) = 0;
  // Starts the document-text job for a Word document (with its busy notice).
  virtual void StartDocumentTask(const std::wstring& path) = 0;
  // The mode the voice picker opens in.
  virtual int AnchorPickerMode() = 0;
  // A voice the user chose in the picker, now shown on the button in place of previousId.
  virtual void OnAnchorChosen(const std::string& voiceId, const std::string& previousId) {
    (void)voiceId;
    (void)previousId;
  }
};

// Looks of the preview buttons while editing and while a preview plays.
struct TtsPreviewButtonLook {
  const wchar_t* editingText;
  const wchar_t* playingText;
};

// The editor rules the text-to-speech page and the dubbing pop-up share: the markup editor with
// its counter, undo and redo, clear, import, insertion commands, readings and sensitive-word
// check; the voice button; the parameter sliders and their edits; the text template; and the
// preview text view with its sentence highlight. The owner binds it to its skin's controls
// after the skin is built; controls the skin lacks are skipped.
class CTtsEditorController {
 public:
  CTtsEditorController(ITtsEditorHost& host, int limit, TtsPreviewButtonLook look);
  ~CTtsEditorController();
  CTtsEditorController(const CTtsEditorController&) = delete;
  CTtsEditorController& operator=(const CTtsEditorController&) = delete;

  // The controls are looked up once, under `root`, before any list row exists: rows of a file
  // list may carry buttons of the same names.
  void Bind(DuiLib::CPaintManagerUI& pm, DuiLib::CControlUI* root, const std::wstring& placeholder);

  // The editor's text; set-text with newStep set is one undoable step. The counter follows.
  std::wstring GetText() const;
  void SetText(const std::wstring& text, bool newStep);
  // The text the editor opens with: where undo stops, so ↶ stays off until the user edits.
  void LoadText(const std::wstring& text);
  void GetSel(long& start, long& end) const;
  void RememberSelection(long start, long end);
  // Arms the restore timer. A button pressed from the keyboard whose work is not in the text
  // (试听一下 reads 停止试听 while the preview plays) keeps the keys; otherwise, and always
  // after an insertion, they go back to the text.
  void ArmRestore(bool keysStayOnButton);
  // The restore timer's work: focus and the remembered selection.
  void RestoreSelection();
  // The keys go to the editor; while a preview hides it they wait for it in the preview's box.
  void GiveKeysToEditor();
  void RefreshCounter();

  // Voice: the button's id, label and tooltip; nothing when the catalogue lacks the voice.
  bool SetCurrentAnchor(const std::string& voiceId);
  std::string CurrentAnchor() const;
  // False with "请选择主播！" or "主播不存在！" on the toast window.
  bool CheckAnchorChosen();
  // The pop-up's default: the first recent voice without styles, else the first such voice.
  void SelectDefaultAnchor();

  // Parameter edits and sliders.
  void SetParamEditText(const wchar_t* editName, const std::wstring& text);
  int SliderValue(const wchar_t* sliderName) const;
  TtsVoiceSettings VoiceSettings() const;

  // Readings, sensitive words and import, also reachable from the owner.
  void CheckSensitiveWords();
  void ImportDocument();
  // A document-text result: its text replaces the editor's (cut to the limit when the editor
  // cuts imports); false for a failed job, the editor unchanged.
  void ApplyImportedText(const std::wstring& text);
  // The text of a document 导入文本 chose, read by a job: it replaces the editor's, and the keys
  // follow it as after a text file.
  void ApplyDocumentText(const std::wstring& text);

  // Preview view.
  bool IsPreviewShown() const;
  void ShowPreview(const std::wstring& text, const std::string& sentencesJson);
  void ShowEditor();
  void OnPreviewProgress(int positionMs);
  void FitPreviewTextHeight();
  const PreviewHighlighter& Highlighter() const { return _highlighter; }

  // Cut imported and template texts to the limit (the pop-up does; the page keeps them whole
  // and shows the red counter).
  void SetCutsToLimit(bool cut) { _cutsToLimit = cut; }
  int Limit() const { return _limit; }

  CTextToAudioEditUI* Editor() const { return _edit; }
  DuiLib::CControlUI* Find(const wchar_t* name) const;

 private:
  struct ParamRow {
    const wchar_t* edit;
    const wchar_t* slider;
    int maximum;  // 0 for the delays, which have no slider
  };

  bool OnEditorNotify(void* param);
  bool OnButtonNotify(void* param);
  bool OnParamEditNotify(void* param);
  bool OnSliderNotify(void* param);
  bool OnShowTextNotify(void* param);
  bool OnShowTextSize(void* param);
  void ApplyParamFix(const ParamRow& row, bool focusLost);
  void OnPauseChosen(const std::wstring& value);
  void OnNumberChosen(const std::wstring& value);
  void InsertPause();
  void InsertNumberReading();
  void InsertAudioEffect();
  void ChooseReadings();
  void ChooseAnchor();
  void ChooseTextTemplate();
  void ReplaceSelectionWithTag(const std::wstring& tag);
  void UpdatePreviewLook(bool previewing);
  void ShowPreviewView(const std::wstring& view);
  DuiLib::POINT ScreenPointAbove(DuiLib::CControlUI* button, int above) const;

  ITtsEditorHost& _host;
  int _limit;
  TtsPreviewButtonLook _look;
  bool _cutsToLimit = false;
  DuiLib::CPaintManagerUI* _pm = nullptr;
  std::map<std::wstring, DuiLib::CControlUI*> _controls;
  CTextToAudioEditUI* _edit = nullptr;
  DuiLib::CLabelUI* _lblLen = nullptr;
  DuiLib::CTabLayoutUI* _tabShowText = nullptr;
  DuiLib::CTextUI* _textTryListen = nullptr;
  DuiLib::CButtonUI* _btnSelAnchor = nullptr;
  long _selRestoreStart = -1;
  long _selRestoreEnd = -1;
  bool _keysStayOnButton = false;
  // The restore was done as the command ended: the timer's turn leaves the keys alone.
  bool _restoredEarly = false;
  PreviewHighlighter _highlighter;
  std::vector<ParamRow> _rows;
};
