/*
 * Drives named controls of the main window's skin for the user display, the adverts and the QR
 * panels. Controls are looked up by name on each call and tested for null, so a skin may lack some
 * of them. Two things are remembered between calls: the alert image's size, needed to lay out its
 * box again, and the QR panel that the pointer opened, which decides what the next click does.
 * Pointer, key and click handling all end in ShowQrPanel or HideQrPanel.
 */
#include "pages/MainWndUserArea.h"

#include <algorithm>

#include <QCursor>
#include <QWidget>

#include <sys/stat.h>

#include "base/Encoding.h"
#include "base/Logger.h"
#include "duilib/UIButton.h"
#include "duilib/UIRender.h"
#include "pages/MainWndRules.h"

using namespace DuiLib;

namespace {

bool FileExists(const std::wstring& path) {
  struct stat st {};
  // Only a regular file counts; an empty path or a directory does not.
  return !path.empty() && ::stat(WideToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Contains(const RECT& rc, const QPoint& p) {
  // The right and bottom edges lie outside, so a point between two adjoining rectangles belongs to
  // one of them only.
  return p.x() >= rc.left && p.x() < rc.right && p.y() >= rc.top && p.y() < rc.bottom;
}

}  // namespace

std::wstring MainWndUserArea::FileImage(const std::wstring& path, const wchar_t* dest) {
  // The description quotes the file name with ' and has no escape for it.
  if (path.empty() || path.find(L'\'') != std::wstring::npos) return L"";
  std::wstring image = L"file='" + path + L"'";
  if (dest) image += std::wstring(L" dest='") + dest + L"'";
  return image;
}

void MainWndUserArea::ShowUser(const IMainWndHost::User& user) {
  auto* button = static_cast<CButtonUI*>(Find(L"btn_user_center"));
  if (!button) return;
  const std::wstring name =
      MainWndRules::UserDisplayName(user.phone, user.wechatName, user.qqName, user.userId);
  button->SetTextPadding({0, 0, 0, 0});
  button->SetFixedWidth(90);
  const SIZE text = CRenderEngine::GetTextSize(&_pm, name.c_str(), button->GetFont(), DT_SINGLELINE,
                                               0, false, false);
  // The 33 leaves room for the 28 wide avatar and a gap of 5, and the left padding below moves the
  // text past it. A name 60 wide gives a button of 93.
  button->SetFixedWidth(text.cx + 33);
  button->SetNormalImage(L"");
  button->SetTextPadding({33, 0, 0, 0});
  button->SetText(name.c_str());
  button->SetToolTip(name.c_str());
  // A missing file and a path that FileImage rejects both end as an empty string, so both get the
  // default picture.
  std::wstring avatar =
      FileExists(user.avatarPath) ? FileImage(user.avatarPath, L"0,0,28,28") : L"";
  if (!avatar.empty()) {
    button->SetBkImage(avatar.c_str());
    button->SetForeImage(L"file='MainWnd/mask.png' dest='0,0,28,28'");
  } else {
    button->SetBkImage(L"file='MainWnd/icon_default_user.png' dest='0,0,28,28'");
    // Clears the mask that an earlier user's avatar may have left on the button.
    button->SetForeImage(L"");
  }
  button->SetVisible(true);
  if (CControlUI* login = Find(L"btn_user_login")) login->SetVisible(false);
  // The menu follows the button's width: a button of 93 gives 329. ShowLoggedOut goes back to the
  // fixed 293.
  if (CControlUI* menu = Find(L"ver__menu")) menu->SetFixedWidth(button->GetFixedWidth() + 236);
}

void MainWndUserArea::ShowLoggedOut() {
  if (CControlUI* center = Find(L"btn_user_center")) center->SetVisible(false);
  if (CControlUI* login = Find(L"btn_user_login")) login->SetVisible(true);
  if (CControlUI* menu = Find(L"ver__menu")) menu->SetFixedWidth(293);
}

void MainWndUserArea::ShowSideAdvert(bool show, const std::wstring& imagePath,
                                     const std::wstring& clickUrl, int imageWidth,
                                     int imageHeight) {
  CControlUI* panel = Find(L"ver_adv_menu");
  CControlUI* button = Find(L"btn_adv_menu");
  if (!panel || !button) return;
  if (!show) {
    panel->SetVisible(false);
    return;
  }
  const MainWndRules::Size size = MainWndRules::SideAdvertSize(imageWidth, imageHeight);
  panel->SetFixedWidth(size.cx);
  button->SetFixedHeight(size.cy);
  button->SetBkImage(FileImage(imagePath, nullptr).c_str());
  button->SetUserData(clickUrl.c_str());
  // An advert without a link is still shown, but cannot be clicked.
  button->SetEnabled(!clickUrl.empty());
  panel->SetVisible(true);
}

bool MainWndUserArea::ShowAlertAdvert(bool show, const std::wstring& imagePath,
                                      const std::wstring& clickUrl, int imageWidth,
                                      int imageHeight) {
  CControlUI* overlay = Find(L"hor_show_adv");
  if (!overlay) return false;
  if (!show) {
    overlay->SetVisible(false);
    return false;
  }
  // Kept for RecenterAlertAdvert, which has no image size of its own when it runs again later.
  _alertImageWidth = imageWidth;
  _alertImageHeight = imageHeight;
  if (CControlUI* go = Find(L"btn_go_adv")) {
    go->SetBkImage(FileImage(imagePath, nullptr).c_str());
    go->SetUserData(clickUrl.c_str());
    go->SetEnabled(!clickUrl.empty());
  }
  // Must come before the layout call, which returns at once while the overlay is hidden.
  overlay->SetVisible(true);
  RecenterAlertAdvert();
  return true;
}

void MainWndUserArea::RecenterAlertAdvert() {
  CControlUI* overlay = Find(L"hor_show_adv");
  if (!overlay || !overlay->IsVisible() || !_pm.GetPaintWindow()) return;
  const QSize size = _pm.GetPaintWindow()->size();
  const int W = size.width();
  const int H = size.height();
  overlay->SetPos({0, 0, W, H});
  const MainWndRules::Rect box =
      MainWndRules::AlertAdvertBox(W, H, _alertImageWidth, _alertImageHeight);
  if (CControlUI* inner = Find(L"hor_show_adv1")) {
    inner->SetFixedWidth(box.right - box.left);
    inner->SetFixedHeight(box.bottom - box.top);
    inner->SetPos({box.left, box.top, box.right, box.bottom});
  }
  if (CControlUI* go = Find(L"btn_go_adv")) {
    // The box is 15 larger than the image each way, and that strip stays free at the top and
    // right: a 415 x 315 box leaves 400 x 300 for the image. The 30 x 30 close button below is
    // thereby centred on the image's top right corner.
    go->SetPos({box.left, box.top + 15, box.right - 15, box.bottom});
  }
  if (CControlUI* close = Find(L"btn_close_adv3")) {
    close->SetPos({box.right - 30, box.top, box.right, box.top + 30});
  }
}

void MainWndUserArea::ShowQrPanel(CControlUI* panel, CControlUI* button,
                                  const std::wstring& image) {
  panel->SetBkImage(image.c_str());
  const RECT b = button->GetPos();
  const int width = panel->GetFixedWidth();
  const int height = panel->GetFixedHeight();
  // Lines up the two middles: for a button from 600 to 640 with a fixed height of 40 and a panel
  // 200 high, the bottom is 640 + 80 = 720 and the panel spans 520 to 720, both centred on 620.
  int bottom = b.bottom + (height - button->GetFixedHeight()) / 2;
  // Centred on a button near the window's bottom edge the picture would be cut off there.
  if (const QWidget* window = _pm.GetPaintWindow()) {
    // In a window 680 high that panel moves up to 480 to 680. The panel's own height is the lower
    // bound, so its top never goes above 0, even in a window lower than the panel.
    bottom = std::max(height, std::min(bottom, window->height()));
  }
  panel->SetPos({b.right, bottom - height, b.right + width, bottom});
  panel->SetVisible(true);
}

void MainWndUserArea::OnQrMouse(const wchar_t* panelName, const wchar_t* buttonName,
                                bool enterButton, const std::wstring& image) {
  CControlUI* panel = Find(panelName);
  CControlUI* button = Find(buttonName);
  if (!panel || !button) return;
  if (enterButton) {
    // Only an enter that really opens the panel is marked. Coming back to the button from an open
    // panel must not set the mark again, or the next click would be swallowed.
    if (!panel->IsVisible()) _qrOpenedByPointer = panel;
    ShowQrPanel(panel, button, image);
    return;
  }
  QWidget* window = _pm.GetPaintWindow();
  // Moving between button and panel fires a leave too, so the panel stays while the cursor is over
  // either one. In an inactive window it is hidden wherever the cursor is.
  if (window && window->isActiveWindow()) {
    // Control positions are relative to the window, so the screen position has to be converted
    // first.
    const QPoint cursor = window->mapFromGlobal(QCursor::pos());
    if (Contains(button->GetPos(), cursor) || Contains(panel->GetPos(), cursor)) return;
  }
  HideQrPanel(panelName);
}

void MainWndUserArea::ToggleQrPanel(const wchar_t* panelName, const wchar_t* buttonName,
                                    const std::wstring& image) {
  // HideQrPanel returns true only if it hid a visible panel; that was the toggle, and showing it
  // again here would undo it.
  if (HideQrPanel(panelName)) return;
  CControlUI* panel = Find(panelName);
  CControlUI* button = Find(buttonName);
  if (panel && button) ShowQrPanel(panel, button, image);
}

void MainWndUserArea::ClickQrButton(const wchar_t* panelName, const wchar_t* buttonName,
                                    const std::wstring& image) {
  CControlUI* panel = Find(panelName);
  // The first click after the pointer opened the panel uses up the mark and leaves the panel open;
  // the second one finds no mark and hides it. If the panel has been hidden in the meantime, the
  // click goes on to the toggle and shows it.
  if (panel && panel == _qrOpenedByPointer) {
    _qrOpenedByPointer = nullptr;
    if (panel->IsVisible()) return;
  }
  ToggleQrPanel(panelName, buttonName, image);
}

bool MainWndUserArea::HideQrPanel(const wchar_t* panelName) {
  CControlUI* panel = Find(panelName);
  // Cleared even if the panel is hidden already, so that an old mark cannot affect a later click.
  if (panel == _qrOpenedByPointer) _qrOpenedByPointer = nullptr;
  if (!panel || !panel->IsVisible()) return false;
  panel->SetVisible(false);
  return true;
}
