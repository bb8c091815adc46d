// Layout rules as skins written for the windowless library expect them: each case is a whole
// window built from XML and the rectangles its children get.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>

#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "TestWindow.h"
#include "duilib/UIList.h"
#include "duilib/UIScrollBar.h"

using namespace DuiLib;

namespace DuiLib {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the library's
// namespace. With it a failed comparison shows left, top, right and bottom instead of raw bytes.
inline void PrintTo(const RECT& rc, std::ostream* os) {
  *os << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
}
}  // namespace DuiLib

namespace {

struct LayoutCase {
  const char* what;
  int cx;
  int cy;
  const wchar_t* xml;  // inside <Window>
  // Keyed by control name; only the controls listed are checked. The rectangles are in window
  // coordinates, also for nested children and floats. In the floats case the parent spans 20 to
  // 180 across, so a float factor of 0.5 gives 20 + 80 = 100, and pos -10 to 10 around it gives 90
  // to 110. Down, 20 + 50 = 70 gives 60 to 80.
  std::map<std::wstring, RECT> expected;
};

// The body goes in as it is, without escaping, so it must already be valid XML. Callers open the
// window at the same size they pass here.
std::wstring WindowXml(int cx, int cy, const wchar_t* body) {
  return L"<Window size=\"" + std::to_wstring(cx) + L"," + std::to_wstring(cy) + L"\">" + body +
         L"</Window>";
}

class SkinLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SkinLayout, ChildrenGetTheRectanglesTheSkinAuthorWorkedOut) {
  const LayoutCase& c = GetParam();
  duitest::TestWindow w(WindowXml(c.cx, c.cy, c.xml));
  ASSERT_TRUE(w.Open(c.cx, c.cy));
  // A missing control ends the case, since its position could not be read; a wrong rectangle is
  // noted and the next control is still checked.
  for (const auto& [name, rc] : c.expected) {
    CControlUI* control = w.Find<CControlUI>(name.c_str());
    ASSERT_TRUE(control) << name.size();
    // The name is narrowed one character at a time, which is readable only while the control names
    // are plain ASCII.
    EXPECT_EQ(control->GetPos(), rc) << c.what << ": " << std::string(name.begin(), name.end());
  }
  w.Close();
}

// Children without a size share what fixed sizes and paddings leave. In the last case 100 less the
// fixed 10, two gaps of 4 and paddings of 3, 2 and 1 leaves 76, so 38 each: a spans 3 to 41, b
// starts at 41 + 2 + 4 = 47, c at 57 + 4 + 1 = 62. Bounds do not change the others' share: in the
// first case it is 300 / 3 = 100, a is capped at 50, b still gets 100, and c, being last, takes
// the remaining 150. The last sharer also absorbs rounding.
INSTANTIATE_TEST_SUITE_P(
    Rules, SkinLayout,
    ::testing::Values(
        LayoutCase{"leftover after a capped sibling",
                   300,
                   40,
                   L"<HorizontalLayout><Control name=\"a\" maxwidth=\"50\"/><Control name=\"b\"/>"
                   L"<Control name=\"c\"/></HorizontalLayout>",
                   {{L"a", {0, 0, 50, 40}}, {L"b", {50, 0, 150, 40}}, {L"c", {150, 0, 300, 40}}}},
        LayoutCase{
            "min size in a vertical layout",
            100,
            300,
            L"<VerticalLayout><Control name=\"a\" minheight=\"150\"/><Control name=\"b\"/>"
            L"<Control name=\"c\"/></VerticalLayout>",
            {{L"a", {0, 0, 100, 150}}, {L"b", {0, 150, 100, 250}}, {L"c", {0, 250, 100, 300}}}},
        LayoutCase{"floats: relative to the parent's size, blind to its inset",
                   200,
                   200,
                   L"<VerticalLayout><VerticalLayout name=\"p\" padding=\"20,20,20,0\" "
                   L"height=\"100\" inset=\"30,30,5,5\"><Control name=\"rel\" "
                   L"float=\"0.5,0.5,0.5,0.5\" pos=\"-10,-10,10,10\"/><Control name=\"abs\" "
                   L"float=\"true\" pos=\"0,0,20,20\"/><Control name=\"flow\"/></VerticalLayout>"
                   L"</VerticalLayout>",
                   {{L"p", {20, 20, 180, 120}},
                    {L"rel", {90, 60, 110, 80}},
                    {L"abs", {20, 20, 40, 40}},
                    {L"flow", {50, 50, 175, 115}}}},
        LayoutCase{"container child: inset and bounds, no padding",
                   200,
                   100,
                   L"<Container inset=\"10,10,10,10\"><Control name=\"a\" padding=\"5,5,5,5\" "
                   L"maxwidth=\"120\"/></Container>",
                   {{L"a", {10, 10, 130, 90}}}},
        LayoutCase{"vertical centring in a row",
                   200,
                   100,
                   L"<HorizontalLayout childvalign=\"vcenter\"><Control name=\"a\" width=\"50\" "
                   L"height=\"20\"/><Control name=\"b\" width=\"50\" height=\"20\"/>"
                   L"</HorizontalLayout>",
                   {{L"a", {0, 40, 50, 60}}, {L"b", {50, 40, 100, 60}}}},
        LayoutCase{"bottom and centre alignment of children that leave room",
                   200,
                   100,
                   L"<VerticalLayout childvalign=\"bottom\" childalign=\"center\"><Control "
                   L"name=\"a\" width=\"50\" height=\"20\"/></VerticalLayout>",
                   {{L"a", {75, 80, 125, 100}}}},
        LayoutCase{
            "the last sharer takes what the others left",
            100,
            30,
            L"<HorizontalLayout><Control name=\"title\"/><Control name=\"min\" "
            L"maxwidth=\"20\"/><Control name=\"close\"/></HorizontalLayout>",
            {{L"title", {0, 0, 33, 30}}, {L"min", {33, 0, 53, 30}}, {L"close", {53, 0, 100, 30}}}},
        LayoutCase{"padding and child padding with a sharer at the end",
                   100,
                   30,
                   L"<HorizontalLayout childpadding=\"4\"><Control name=\"a\" "
                   L"padding=\"3,0,2,0\"/><Control name=\"b\" width=\"10\"/><Control name=\"c\" "
                   L"padding=\"1,0,0,0\"/></HorizontalLayout>",
                   {{L"a", {3, 0, 41, 30}}, {L"b", {47, 0, 57, 30}}, {L"c", {62, 0, 100, 30}}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
      // Test names may hold only letters, digits and underscores, so the wording in `what` cannot
      // serve; it appears in the failure message instead.
      return "Case" + std::to_string(info.index);
    });

TEST(SkinLayoutText, TextControlsWithoutAHeightTakeALineOfTheirFont) {
  duitest::TestWindow w(
      WindowXml(100, 200,
                L"<VerticalLayout><Button name=\"a\" text=\"A\"/><Label name=\"b\" text=\"B\"/>"
                L"<Control name=\"c\"/></VerticalLayout>"));
  ASSERT_TRUE(w.Open(100, 200));
  // Taken from the manager's own default font, so the expected rows follow whatever font the
  // machine supplies. The row is 4 pixels taller than the font; the plain Control has no such
  // height of its own and gets the rest of the 200.
  const int line = QFontMetrics(w.pm.GetFont(-1)).height() + 4;
  // The parentheses keep the commas inside the braces from being read as separate macro arguments.
  EXPECT_EQ(w.Find<CControlUI>(L"a")->GetPos(), (RECT{0, 0, 100, line}));
  EXPECT_EQ(w.Find<CControlUI>(L"b")->GetPos(), (RECT{0, line, 100, 2 * line}));
  EXPECT_EQ(w.Find<CControlUI>(L"c")->GetPos(), (RECT{0, 2 * line, 100, 200}));
  w.Close();
}

// The one-line height applies down a column only. Across a row the label is stretched to the row's
// 50 pixels, as a plain control would be.
TEST(SkinLayoutText, ARowKeepsItsLabelsFullHeight) {
  duitest::TestWindow w(
      WindowXml(100, 50, L"<HorizontalLayout><Label name=\"a\" text=\"A\"/></HorizontalLayout>"));
  ASSERT_TRUE(w.Open(100, 50));
  EXPECT_EQ(w.Find<CControlUI>(L"a")->GetPos(), (RECT{0, 0, 100, 50}));
  w.Close();
}

// The inner layout covers 20,20 to 180,120 and its inset moves the flow area to start at 50,50.
// The float lies at 20,20 to 40,40, wholly outside that area, so clipping the children to the
// inset would make it vanish.
TEST(SkinLayoutFloat, AFloatIsPaintedOverItsParentsInset) {
  duitest::TestWindow w(
      WindowXml(200, 200,
                L"<VerticalLayout><VerticalLayout padding=\"20,20,20,0\" height=\"100\" "
                L"inset=\"30,30,5,5\"><Control name=\"abs\" float=\"true\" pos=\"0,0,20,20\" "
                L"bkcolor=\"#FFFF0000\"/><Control bkcolor=\"#FF0000FF\"/></VerticalLayout>"
                L"</VerticalLayout>"));
  ASSERT_TRUE(w.Open(200, 200));
  const QImage shot = w.GetHWND()->grab().toImage();
  // 25,25 is inside the float, and 100,100 inside the flow child, which spans 50,50 to 175,115.
  EXPECT_EQ(shot.pixelColor(25, 25), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(100, 100), QColor(Qt::blue));
  // The flow child still stays inside the inset.
  EXPECT_NE(shot.pixelColor(48, 100), QColor(Qt::blue));
  w.Close();
}

}  // namespace

// The pictures drawn beside text (the logo, the 新 badge, the tool icons) have their "@2x"
// pictures, exactly twice the size, so that they stay as sharp as the text on a screen scaled
// by two.
TEST(SkinPictures, PicturesBesideTextHaveTwiceAsLargeVersions) {
  // The files are read straight from the skin folder, so this needs neither a window nor a
  // resource path.
  const QString skin = QStringLiteral(QV_SKIN_DIR) + QStringLiteral("/QvAudio/");
  for (const char* picture :
       {"ChannelImage/qvdx/logo.png", "SelectAnchorWnd/new.png",
        "MainWnd/icon/icon_task_center.png",
        "MainWnd/body/PageTextToAudio/image/icon_insert_pause.png", "Public/new_icon_down.png"}) {
    const QString one = skin + QString::fromUtf8(picture);
    QString two = one;
    // Each ".png" in the path is replaced, so the whole path, folder included, may hold it only
    // once.
    two.replace(QStringLiteral(".png"), QStringLiteral("@2x.png"));
    const QImage normal(one);
    const QImage doubled(two);
    // This has to come first: a picture that fails to load has size 0x0, and if both were missing
    // the size check below would pass, as 0 is twice 0.
    ASSERT_FALSE(normal.isNull()) << picture;
    EXPECT_FALSE(doubled.isNull()) << picture << " has no @2x picture";
    EXPECT_EQ(doubled.size(), normal.size() * 2) << picture;
  }
}
