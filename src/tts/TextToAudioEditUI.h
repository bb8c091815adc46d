#pragma once

#include <map>
#include <memory>

#include "duilib/UIRichEdit.h"
#include "tts/MarkupEditRules.h"

class QEvent;
class QKeyEvent;
class QObject;
class CTextToAudioEditEvents;

// The rich edit of the text-to-speech editors. Between the user's input and the native editor
// it drops the key codes of `_swallowKeys`, lets the owner's `_msgFilter` take a message
// over, and after every message that can move the caret (button releases, double clicks, the
// key-up of a navigation key) sends "my_caret_pos_change", so the owner can keep the caret
// out of a markup tag. Programmatic caret moves send nothing.
class CTextToAudioEditUI : public DuiLib::CRichEditUI {
 public:
  using MsgFilter = DuiLib::LRESULT (*)(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                        DuiLib::LPARAM lParam, bool* bHandled, void* param);

  CTextToAudioEditUI();
  ~CTextToAudioEditUI() override;

  DuiLib::LPCTSTR GetClass() const override;
  DuiLib::LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
  void DoInit() override;

  virtual bool IsCaretChangeMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                    DuiLib::LPARAM lParam) const;

  // The selection as the user holds it: the end that stays and the end that moves (the caret),
  // in UTF-16 units; equal without a selection.
  void GetAnchorAndCaret(long& anchor, long& caret) const;
  // While "my_caret_pos_change" is handled: the way Left or Right, just let go, moved the caret;
  // Unknown for the mouse, the other navigation keys, and a key that left it where it was.
  CaretMove GetCaretMove() const { return _caretMove; }

  // Filled by the owner right after the skin is built.
  std::map<DuiLib::DWORD, bool> _swallowKeys;
  MsgFilter _msgFilter = nullptr;
  void* _msgFilterParam = nullptr;

 protected:
  // Pasted, dropped, imported and template texts lose their control characters here, where
  // they enter the editor: the speech services refuse a text that holds one.
  std::wstring FilterIncomingText(std::wstring text) const override;
  // A paste that meets the limit keeps whole tags.
  std::u16string_view FitToRoom(std::u16string_view text, std::size_t room) const override;
  // A drop is a caret placement followed by an insertion: the owner's caret rule places it, as
  // it places a click, so dropped text never lands inside a markup tag.
  long DropPosition(long position) override;

 private:
  friend class CTextToAudioEditEvents;
  bool IsSwallowed(DuiLib::DWORD code) const;
  bool SwallowsKey(const QKeyEvent& key) const;
  // True when the owner's filter took the message.
  bool RunFilter(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam);
  void NotifyCaretChange();
  long CaretPosition() const;

  std::unique_ptr<CTextToAudioEditEvents> _events;
  // Where the caret stood when the navigation key went down (-1: no key is down).
  long _caretBeforeKey = -1;
  CaretMove _caretMove = CaretMove::Unknown;
};
