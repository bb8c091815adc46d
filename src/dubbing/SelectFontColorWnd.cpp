/*
 * Shows a pop-up of colour tiles and tells its anchor control which colour was chosen. Show builds
 * the object, Open creates and places the window, and InitWindow fills the tile list. A tile,
 * escape, the loss of the focus and a close command all lead to Report, which notifies the anchor
 * and closes the window. OnFinalMessage then frees the object, so the holder of the pointer from
 * Show must not delete it.
 */
#include "dubbing/SelectFontColorWnd.h"

#include <QWidget>

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "base/Logger.h"
#include "duilib/UIOption.h"
#include "duilib/UITileLayout.h"
#include "duilib/UIWindowHost.h"

using namespace DuiLib;

namespace {

struct NamedColour {
  uint32_t colour;
  const wchar_t* name;
};

// In tile order: six to a row.
constexpr NamedColour kNamedColours[] = {
    {0xFFFFFFFF, L"白色"},     {0xFFFF0000, L"红色"},     {0xFF00FF00, L"绿色"},
    {0xFF0000FF, L"蓝色"},     {0xFFFF00FF, L"品红"},     {0xFF00FFFF, L"青色"},
    {0xFFFFFF00, L"黄色"},     {0xFF000000, L"黑色"},     {0xFF70DB93, L"碧绿"},
    {0xFF5C3317, L"巧克力色"}, {0xFF9F5F9F, L"紫罗兰色"}, {0xFFA64212, L"砖红"},
    {0xFFD9D919, L"亮金色"},   {0xFFA67D3D, L"古铜色"},   {0xFF8C7853, L"浅棕"},
    {0xFF9F9F18, L"橄榄黄"},   {0xFF871919, L"暗红"},     {0xFF7F0021, L"酒红"},
    {0xFF42426F, L"灰蓝"},     {0xFF5C4033, L"深棕"},     {0xFF2F4F2F, L"墨绿"},
    {0xFF4A766E, L"暗青"},     {0xFF4F4F2F, L"暗橄榄绿"}, {0xFF9932CD, L"深兰紫"},
    {0xFF871F78, L"暗紫红"}};

}  // namespace

const std::vector<uint32_t>& CSelectFontColorWnd::Colours() {
  static const std::vector<uint32_t> kColours = [] {
    std::vector<uint32_t> colours;
    for (const NamedColour& c : kNamedColours) colours.push_back(c.colour);
    return colours;
  }();
  return kColours;
}

std::wstring CSelectFontColorWnd::NameOf(uint32_t colour) {
  // "#RRGGBB" and its terminator fill the eight places exactly. The mask drops the alpha byte:
  // 0xFFFF0000 unmasked would print eight digits and not fit.
  wchar_t value[8];
  std::swprintf(value, std::size(value), L"#%06X", colour & 0xFFFFFFu);
  for (const NamedColour& c : kNamedColours) {
    if (c.colour == colour) return std::wstring(c.name) + L" " + value;
  }
  return value;
}

int CSelectFontColorWnd::RowsFor(size_t colourCount) {
  // Rounded up to whole rows: 25 colours give 30 / 6 = 5 rows, 31 give 6, and beyond 60 it stays
  // at 10.
  return std::clamp(static_cast<int>((colourCount + 5) / 6), 5, 10);
}

CSelectFontColorWnd::CSelectFontColorWnd(HWND parent, CControlUI* anchor, uint32_t current)
    : _parent(parent), _anchor(std::make_shared<CControlUI*>(anchor)), _current(current) {
  _shadowEnabled = false;
  _style = 0x96C80000;
  _exStyle = 0x00020080;
  _focusOnOpen = true;
  SetClassAndTitle(L"SelectFontColorWndClass007", L"选择字体颜色");
  _skinPath = L"SelectFontColorWnd\\SelectFontColorWnd.xml";
  // The anchor may be destroyed while the picker is open. Its handler then nulls the shared
  // pointer cell, so Report finds no anchor; holding the cell weakly, the handler does nothing
  // once the picker itself is gone.
  if (anchor) {
    std::weak_ptr<CControlUI*> alive = _anchor;
    anchor->OnDestroy += [alive](void*) {
      if (auto a = alive.lock()) *a = nullptr;
      return true;
    };
  }
}

CSelectFontColorWnd::~CSelectFontColorWnd() = default;

CSelectFontColorWnd* CSelectFontColorWnd::Show(HWND parent, CControlUI* anchor, int x, int y,
                                               uint32_t current) {
  auto* wnd = new CSelectFontColorWnd(parent, anchor, current);
  if (wnd->Open(x, y)) return wnd;
  delete wnd;
  return nullptr;
}

bool CSelectFontColorWnd::Open(int x, int y) {
  // Keeps OnFinalMessage from deleting the object if the window goes down during Create: Show
  // deletes it after a failed Open, and it would be freed twice.
  _opening = true;
  const bool created = Create(_parent, x, y) && GetHWND();
  _opening = false;
  if (!created) {
    LOG_ERROR(L"the colour picker could not be built from %ls", _skinPath.c_str());
    Report(_current);
    return false;
  }
  const int rows = RowsFor(Colours().size());
  GetHWND()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  GetHWND()->setGeometry(x, y, 165, rows * 25 + 20);
  // As a menu: a click outside closes it with the colour unchanged (through the loss of the
  // focus) and then reaches what it was aimed at.
  if (auto* host = UIWindowHost::From(GetHWND())) host->SetClickOutsideCloses(true);
  ShowWindow(true, false);
  return true;
}

void CSelectFontColorWnd::InitWindow() {
  BaseWnd::InitWindow();
  auto* tiles = dynamic_cast<CTileLayoutUI*>(_pm.FindControl(L"tile_color_list"));
  if (!tiles) return;
  // One Tab stop walked with the arrows, entered on the colour in use.
  tiles->SetAttribute(L"tabgroup", L"true");
  for (uint32_t colour : Colours()) {
    auto* tile = new COptionUI;
    tile->SetToolTip(NameOf(colour).c_str());
    tile->SetAttribute(L"width", L"20");
    tile->SetAttribute(L"height", L"20");
    tile->SetAttribute(L"bordersize", L"1");
    tile->SetAttribute(L"bordercolor", L"0xffe8e8e8");
    tile->SetAttribute(L"selectedbordercolor", L"#FF2D7FF9");
    tile->SetBkColor(colour);
    // The tag carries the colour to OnColorSelectChanged, which reads it back from the sender.
    tile->SetTag(colour);
    tiles->Add(tile);
    if (colour == _current) {
      tile->Selected(true, false);
      tiles->SetTabGroupItem(tiles->GetCount() - 1);
    }
    // Attached after the preselection, so that a notification delivered during it cannot reach
    // Report and close the picker.
    tile->OnNotify += MakeDelegate(this, &CSelectFontColorWnd::OnColorSelectChanged);
  }
  // Five rows make 125, which leaves 20 of the window's height of 145 around the list.
  tiles->SetFixedHeight(RowsFor(Colours().size()) * 25);
}

bool CSelectFontColorWnd::OnColorSelectChanged(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || !msg->pSender) return true;
  // A click on the selected tile changes nothing it could report: it still means that colour.
  // Return or space on the tile the keys stand on chooses it as a click does.
  if (msg->sType == DUI_MSGTYPE_SELECTCHANGED || msg->sType == DUI_MSGTYPE_CLICK ||
      msg->sType == DUI_MSGTYPE_ITEMACTIVATE)
    Report(static_cast<uint32_t>(msg->pSender->GetTag()));
  return true;
}

void CSelectFontColorWnd::Report(uint32_t colour) {
  if (_closing) return;
  // Set before the notification and the closing, since either can take the focus away and bring
  // WM_KILLFOCUS back here, which would report a second time.
  _closing = true;
  if (CControlUI* anchor = *_anchor) {
    // Sent through the anchor's own manager, so that the handlers of the window it sits in hear
    // it.
    CPaintManagerUI* pm = anchor->GetManager() ? anchor->GetManager() : &_pm;
    pm->SendNotify(anchor, L"my_select", colour, 0, false);
  }
  if (GetHWND() && !_isClosing) CloseWindow(1);
}

bool CSelectFontColorWnd::OnEscape() {
  Report(_current);
  return true;
}

LRESULT CSelectFontColorWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_KILLFOCUS:
      Report(_current);
      return 0;
    case WM_SYSCOMMAND:
      // Once _closing is set the command must go on to the base class: Report would return at
      // once, and the command would be swallowed.
      if ((wParam & 0xFFF0) == SC_CLOSE && !_closing) {
        Report(_current);
        return 0;
      }
      break;
    default:
      break;
  }
  return BaseWnd::HandleMessage(uMsg, wParam, lParam);
}

void CSelectFontColorWnd::OnFinalMessage(HWND) {
  if (!_opening) delete this;
}
