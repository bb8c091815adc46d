#include "dubbing/SelectFontColorWnd.h"

#include <QWidget>

#include <algorithm>

#include "base/Logger.h"
#include "duilib/UIOption.h"
#include "duilib/UITileLayout.h"
#include "duilib/UIWindowHost.h"

using namespace DuiLib;

const std::vector<uint32_t>& CSelectFontColorWnd::Colours() {
  static const std::vector<uint32_t> kColours = {
      0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFF00,
      0xFF000000, 0xFF70DB93, 0xFF5C3317, 0xFF9F5F9F, 0xFFA64212, 0xFFD9D919, 0xFFA67D3D,
      0xFF8C7853, 0xFF9F9F18, 0xFF871919, 0xFF7F0021, 0xFF42426F, 0xFF5C4033, 0xFF2F4F2F,
      0xFF4A766E, 0xFF4F4F2F, 0xFF9932CD, 0xFF871F78};
  return kColours;
}

int CSelectFontColorWnd::RowsFor(size_t colourCount) {
  return std::clamp(static_cast<int>((colourCount + 5) / 6), 5, 10);
}

CSelectFontColorWnd::CSelectFontColorWnd(HWND parent, CControlUI* anchor, uint32_t current)
    : _parent(parent), _anchor(std::make_shared<CControlUI*>(anchor)), _current(current) {
  _shadowEnabled = false;
  _style = 0x96C80000;
  _exStyle = 0x00020080;
  SetClassAndTitle(L"SelectFontColorWndClass007", L"选择字体颜色");
  _skinPath = L"SelectFontColorWnd\\SelectFontColorWnd.xml";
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
  for (uint32_t colour : Colours()) {
    auto* tile = new COptionUI;
    tile->SetAttribute(L"width", L"20");
    tile->SetAttribute(L"height", L"20");
    tile->SetAttribute(L"bordersize", L"1");
    tile->SetAttribute(L"bordercolor", L"0xffe8e8e8");
    tile->SetAttribute(L"selectedbordercolor", L"#FF2D7FF9");
    tile->SetBkColor(colour);
    tile->SetTag(colour);
    tiles->Add(tile);
    if (colour == _current) tile->Selected(true, false);
    tile->OnNotify += MakeDelegate(this, &CSelectFontColorWnd::OnColorSelectChanged);
  }
  tiles->SetFixedHeight(RowsFor(Colours().size()) * 25);
}

bool CSelectFontColorWnd::OnColorSelectChanged(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || !msg->pSender) return true;
  // A click on the selected tile changes nothing it could report: it still means that colour.
  if (msg->sType == DUI_MSGTYPE_SELECTCHANGED || msg->sType == DUI_MSGTYPE_CLICK)
    Report(static_cast<uint32_t>(msg->pSender->GetTag()));
  return true;
}

void CSelectFontColorWnd::Report(uint32_t colour) {
  if (_closing) return;
  _closing = true;
  if (CControlUI* anchor = *_anchor) {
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
