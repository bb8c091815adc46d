#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/BaseWnd.h"

namespace DuiLib {
class CControlUI;
}

// The subtitle colour picker: a pop-up of colour tiles under the button that opened it. A tile
// or the focus going away sends the button exactly one "my_select" (wParam the colour, the
// unchanged one when nothing was picked); the picker then closes and deletes itself.
class CSelectFontColorWnd : public BaseWnd {
 public:
  // The tile colours, 0xAARRGGBB, in tile order.
  static const std::vector<uint32_t>& Colours();
  // What a person calls a tile's colour, with its value ("红色 #FF0000"): the tile's tool tip,
  // read beside the focus frame by a keyboard user. The value alone for a colour not listed.
  static std::wstring NameOf(uint32_t colour);
  // Rows of six tiles, 5 to 10 of them; the window is 165 wide and rows x 25 + 20 high.
  static int RowsFor(size_t colourCount);

  // Opens the picker at the screen point; null when it could not be built (the anchor then
  // still gets its "my_select" with the unchanged colour).
  static CSelectFontColorWnd* Show(DuiLib::HWND parent, DuiLib::CControlUI* anchor, int x, int y,
                                   uint32_t current);

  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                DuiLib::LPARAM lParam) override;
  bool IsClosingFlag() const { return _closing; }

 protected:
  bool OnEscape() override;
  void InitWindow() override;
  void OnFinalMessage(DuiLib::HWND hWnd) override;

 private:
  CSelectFontColorWnd(DuiLib::HWND parent, DuiLib::CControlUI* anchor, uint32_t current);
  ~CSelectFontColorWnd() override;
  bool Open(int x, int y);
  bool OnColorSelectChanged(void* param);
  void Report(uint32_t colour);

  DuiLib::HWND _parent;
  std::shared_ptr<DuiLib::CControlUI*> _anchor;
  uint32_t _current;
  bool _closing = false;
  bool _opening = false;
};
