#pragma once

#include <string>

#include "tts/CataloguePickerWnd.h"

namespace DuiLib {
class CLabelUI;
}

// The text-template picker: the templates of a group as a list, each text cut to two lines
// with a button that expands it; "选择" hands the whole text to the editor.
class CSelectTextTemplateWnd : public CCataloguePickerWnd {
 public:
  static constexpr int kCollapsedTextHeight = 40;
  static constexpr int kItemChrome = 112;
  // The group list, the list's and the item's insets and the scroll bar, across.
  static constexpr int kTextInsets = 168 + 32 + 32 + 8;

  CSelectTextTemplateWnd();
  ~CSelectTextTemplateWnd() override;

  // The window manager's entry point: false while a template picker is open.
  static bool Open(DuiLib::HWND parent, std::wstring& text);

  std::wstring GetSelectedText() const { return _chosenText; }

 protected:
  std::vector<GroupRow> GroupRows() const override;
  void FillGroup(const std::wstring& groupId) override;
  bool OnTileNotify(void* param) override;
  void OnUseClicked(const std::wstring&) override {}

 private:
  void ToggleItem(DuiLib::CControlUI* button);
  int MeasureText(DuiLib::CLabelUI& text);

  std::wstring _chosenText;
};
