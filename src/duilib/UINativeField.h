#pragma once

#include <QKeyEvent>

#include "duilib/UILabel.h"

class QWidget;

namespace DuiLib {

// The undo and redo keys of every text field: the platform's standard keys for undo and redo,
// and ctrl+y for redo whatever the desktop's key scheme says.
enum class EditHistoryKey { kNone, kUndo, kRedo };
EditHistoryKey EditHistoryKeyOf(const QKeyEvent& e);
// Tab in a field that leaves it: forward, unless shift is held (or it is the back-tab key).
bool TabGoesForward(const QKeyEvent& e);

// A control shown by a native field placed over its rectangle (the one-line edit, the text
// editor). The field follows the control: its place inside the text padding, whether it shows
// and takes input, the control's font and text colour. It takes the keys when the control does,
// and the pointer over it is an I-beam. The control paints only the prompt of an empty field.
class CNativeFieldUI : public CLabelUI {
 public:
  LPVOID GetInterface(LPCTSTR pstrName) override;
  bool PassesKeysToNativeWidget() const override { return true; }

  void SetPromptText(LPCTSTR text);
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  // Null without a window, and while the window's host widget takes the field down.
  virtual QWidget* NativeField() const = 0;
  // Brings the field in line with the control: the settings of its own kind, then
  // SyncLooksAndPlace.
  virtual void SyncNative() = 0;
  // Looks, state and place; never the text, which belongs to whoever changed it last (the user
  // typing or SetText), and a layout must not put an older one back.
  void SyncLooksAndPlace(QWidget& field) const;
  // The prompt of the empty field, over the field's rectangle.
  void PaintPrompt(HDC hDC, DWORD color, UINT uStyle) const;

  CDuiString m_sPrompt;
};

}  // namespace DuiLib
