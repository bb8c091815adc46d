#include <gtest/gtest.h>

#include "TestWindow.h"
#include "duilib/UICombo.h"
#include "duilib/UIGifAnim.h"
#include "duilib/UIList.h"
#include "duilib/UITreeView.h"

using namespace DuiLib;

namespace {

// The gallery skin places every control kind; it must build and lay out as drawn.
class GalleryWindow : public duitest::TestWindow {
 public:
  GalleryWindow() : TestWindow(L"Gallery/Gallery.xml") {}
};

TEST(Gallery, BuildsEveryControlAndLaysThemOut) {
  CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  GalleryWindow w;
  ASSERT_TRUE(w.Create(nullptr, L"gallery", WS_POPUP, 0, 0, 0, 0, 0));
  w.ShowWindow(true, false);
  EXPECT_EQ(w.GetHWND()->width(), 1040);
  w.pm.UpdateLayout();
  for (const wchar_t* name :
       {L"lbl_title", L"btn_close", L"btn_ok", L"opt_min", L"checkbox", L"edit_contact",
        L"slider_vol", L"pro_action", L"MsgInfo_Text", L"tab_workspace", L"list_file", L"lbl_hint",
        L"combo_src_lan", L"gif_dealing", L"richedit_content", L"tree_tool", L"node_ocr",
        L"btn_long", L"row_long"}) {
    CControlUI* c = w.pm.FindControl(name);
    ASSERT_TRUE(c) << name;
    EXPECT_FALSE(c->GetPos().IsEmpty()) << name;
  }
  // Title bar 48 high across the window; the close button at its right end inside the inset.
  EXPECT_EQ(w.pm.FindControl(L"hor_title")->GetPos(), (RECT{0, 0, 1040, 48}));
  EXPECT_EQ(w.pm.FindControl(L"btn_close")->GetPos().right, 1040 - 8);
  // The left column is 320 wide after the 16 px inset.
  EXPECT_EQ(w.pm.FindControl(L"ver_left")->GetPos().left, 16);
  EXPECT_EQ(w.pm.FindControl(L"ver_left")->GetPos().Width(), 320);
  // The option row lines up with the button row above it: a ragged column shows at once.
  EXPECT_EQ(w.pm.FindControl(L"opt_min")->GetPos().right,
            w.pm.FindControl(L"btn_ok")->GetPos().right);
  EXPECT_EQ(w.pm.FindControl(L"opt_exit")->GetPos().left,
            w.pm.FindControl(L"btn_cancel")->GetPos().left);
  EXPECT_EQ(w.pm.FindControl(L"checkbox")->GetPos().left,
            w.pm.FindControl(L"btn_disabled")->GetPos().left);
  EXPECT_EQ(static_cast<CListUI*>(w.pm.FindControl(L"list_file"))->GetCount(), 5);
  EXPECT_EQ(w.pm.FindControl(L"ver_extra")->GetPos().Width(), 264);
  EXPECT_EQ(static_cast<CComboUI*>(w.pm.FindControl(L"combo_src_lan"))->GetText(), L"中文（简体）");
  auto* gif = static_cast<CGifAnimUI*>(w.pm.FindControl(L"gif_dealing"));
  EXPECT_GT(gif->GetFrameCount(), 1);
  EXPECT_TRUE(gif->IsPlaying());
  EXPECT_EQ(static_cast<CTreeViewUI*>(w.pm.FindControl(L"tree_tool"))->GetCount(), 4);
  // The gallery's menu skin builds into a menu of three rows.
  duitest::TestWindow menu{L"Gallery/GalleryMenu.xml"};
  ASSERT_TRUE(menu.Open(120, 120));
  EXPECT_EQ(static_cast<CListUI*>(menu.pm.FindControl(L"menulist"))->GetCount(), 3);
  menu.DestroyWindow();
  const QImage shot = w.GetHWND()->grab().toImage();
  EXPECT_EQ(shot.width(), 1040);
  CPaintManagerUI::Term();
}

}  // namespace
