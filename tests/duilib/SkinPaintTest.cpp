// Skin attributes as authors of skins for the windowless library expect them: images and
// colours per state, scroll bars, selections and package lookups, checked on pixels.
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TestWindow.h"
#include "duilib/UIButton.h"
#include "duilib/UICombo.h"
#include "duilib/UIList.h"
#include "duilib/UIListHeader.h"
#include "duilib/UIRender.h"
#include "duilib/UIScrollBar.h"
#include "support/LogCapture.h"

using namespace DuiLib;

namespace {

// Opens small windows from inline skin XML and checks control rectangles, selections and grabbed
// pixels against exact values. Most tests run on a fixture that writes solid pictures into a
// temporary folder and points the library's static resource path at it, so the XML can name a
// picture by its bare file name. That path belongs to the process, not to a window, so it has to
// be set before anything that loads a picture. Later tests leave windows out: they set attributes
// on bare controls, load files from a zip, or draw straight onto a QImage and compare pixels.
std::wstring PaintWindowXml(int cx, int cy, const std::wstring& body) {
  return L"<Window size=\"" + std::to_wstring(cx) + L"," + std::to_wstring(cy) + L"\">" + body +
         L"</Window>";
}

// The test framework builds a new fixture object for each test, so every test starts with its own
// empty folder and writes its pictures again.
class SkinPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    ASSERT_TRUE(QDir().mkpath(_dir.path() + "/QvAudio"));
    CPaintManagerUI::SetResourcePath(_dir.path().toStdWString().c_str());
    // Names in a skin are looked up below this folder: "red.png" in the XML is the file saved as
    // QvAudio/red.png under the temporary folder.
    CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    Solid("red.png", Qt::red);
    Solid("green.png", Qt::green);
    Solid("blue.png", Qt::blue);
    Solid("yellow.png", Qt::yellow);
  }

  void Solid(const QString& name, const QColor& color) {
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(color);
    // A fatal assertion returns only from this helper. A failed save marks the test as failed, but
    // the caller runs on.
    ASSERT_TRUE(img.save(_dir.path() + "/QvAudio/" + name));
  }

  // Opens the window, paints it and returns the picture.
  QImage Shot(duitest::TestWindow& w, int cx, int cy) {
    // This has to be an EXPECT: the ASSERT macros return without a value and so do not compile in
    // a function that returns a picture.
    EXPECT_TRUE(w.Open(cx, cy));
    // The grab renders the widget at once, so the picture does not depend on a paint event having
    // been delivered.
    return w.GetHWND()->grab().toImage();
  }

  // Deletes the folder with its pictures when the fixture object goes away.
  QTemporaryDir _dir;
};

TEST_F(SkinPaint, AListHandsItsBarStyleToItsBodyWithoutCrashing) {
  // A bar style is an attribute list held inside another attribute, which is why its inner quotes
  // are escaped.
  duitest::TestWindow w(PaintWindowXml(
      200, 100,
      L"<VerticalLayout><List name=\"list\" vscrollbarstyle=\"width=&quot;6&quot;\" "
      L"hscrollbar=\"true\" hscrollbarstyle=\"height=&quot;5&quot;\"/></VerticalLayout>"));
  ASSERT_TRUE(w.Open(200, 100));
  auto* list = w.Find<CListUI>(L"list");
  ASSERT_TRUE(list);
  // The skin asks only for a horizontal bar. The vertical one has to be there all the same, and
  // with the width from its style.
  ASSERT_TRUE(list->GetVerticalScrollBar());
  EXPECT_EQ(list->GetVerticalScrollBar()->GetFixedWidth(), 6);
  ASSERT_TRUE(list->GetHorizontalScrollBar());
  EXPECT_EQ(list->GetHorizontalScrollBar()->GetFixedHeight(), 5);
  EXPECT_TRUE(list->GetHorizontalScrollBar()->IsHorizontal());
  w.Close();
}

// The default and the container's own style merge attribute by attribute. The container sets only
// the line size, so 3 replaces the default 7 while the width of 12 survives.
TEST_F(SkinPaint, DefaultBarStylesApplyAndTheContainersOwnStyleWins) {
  duitest::TestWindow w(PaintWindowXml(
      100, 100,
      L"<Default name=\"VScrollBar\" value=\"width=&quot;12&quot; linesize=&quot;7&quot;\"/>"
      L"<Default name=\"HScrollBar\" value=\"height=&quot;9&quot;\"/>"
      L"<VerticalLayout><VerticalLayout name=\"v\" vscrollbar=\"true\" "
      L"vscrollbarstyle=\"linesize=&quot;3&quot;\"><Control height=\"500\"/></VerticalLayout>"
      L"<List name=\"list\" hscrollbar=\"true\"/></VerticalLayout>"));
  ASSERT_TRUE(w.Open(100, 100));
  auto* v = w.Find<CContainerUI>(L"v");
  ASSERT_TRUE(v && v->GetVerticalScrollBar());
  EXPECT_EQ(v->GetVerticalScrollBar()->GetFixedWidth(), 12);
  EXPECT_EQ(v->GetVerticalScrollBar()->GetLineSize(), 3);
  auto* list = w.Find<CListUI>(L"list");
  // This list has no bar style of its own, so both of its sizes can come only from the defaults.
  EXPECT_EQ(list->GetVerticalScrollBar()->GetFixedWidth(), 12);
  EXPECT_EQ(list->GetHorizontalScrollBar()->GetFixedHeight(), 9);
  w.Close();
}

TEST_F(SkinPaint, WideContentGetsAHorizontalBarAndScrolls) {
  duitest::TestWindow w(PaintWindowXml(
      200, 100,
      L"<VerticalLayout><HorizontalLayout name=\"row\" hscrollbar=\"true\" "
      L"hscrollbarstyle=\"height=&quot;10&quot;\"><Control name=\"a\" width=\"150\"/>"
      L"<Control name=\"b\" width=\"150\"/></HorizontalLayout>"
      L"<VerticalLayout name=\"col\" hscrollbar=\"true\"><Control name=\"wide\" width=\"300\" "
      L"height=\"10\"/><Control name=\"fill\" height=\"10\"/></VerticalLayout>"
      L"</VerticalLayout>"));
  ASSERT_TRUE(w.Open(200, 100));
  auto* row = w.Find<CContainerUI>(L"row");
  CScrollBarUI* bar = row->GetHorizontalScrollBar();
  ASSERT_TRUE(bar && bar->IsVisible());
  // The two children need 150 + 150 = 300 in a view 200 wide, which leaves 100 to scroll.
  EXPECT_EQ(row->GetScrollRange().cx, 100);
  // The two layouts share the height of 100, so the row is 50 high. Its bar takes the lowest 10,
  // from 40 to 50, and the children keep the 40 above it, as the next check shows.
  EXPECT_EQ(bar->GetPos(), (RECT{0, 40, 200, 50}));
  EXPECT_EQ(w.Find<CControlUI>(L"b")->GetPos(), (RECT{150, 0, 300, 40}));
  row->SetScrollPos({60, 0});
  // The child's own place is 150; scrolled by 60 it lands at 90.
  EXPECT_EQ(w.Find<CControlUI>(L"b")->GetPos().left, 90);
  // A relayout keeps the position.
  w.pm.GetRoot()->SetPos(w.pm.GetRoot()->GetPos());
  EXPECT_EQ(w.Find<CControlUI>(L"b")->GetPos().left, 90);

  auto* col = w.Find<CContainerUI>(L"col");
  ASSERT_TRUE(col->GetHorizontalScrollBar()->IsVisible());
  // The widest child sets the range in a vertical layout: 300 less the view's 200.
  EXPECT_EQ(col->GetScrollRange().cx, 100);
  // Children without a width of their own span the scrolled width.
  EXPECT_EQ(w.Find<CControlUI>(L"fill")->GetWidth(), 300);
  w.Close();
}

// The header's columns decide the width: 150 + 150 = 300 in a list 200 wide gives a range of 100,
// and the row is stretched to the full 300 so that it stays under its columns.
TEST_F(SkinPaint, AListScrollsItsRowsAndHeaderSidewaysTogether) {
  duitest::TestWindow w(PaintWindowXml(
      200, 100,
      L"<VerticalLayout><List name=\"list\" hscrollbar=\"true\"><ListHeader height=\"20\">"
      L"<ListHeaderItem name=\"h0\" text=\"one\" width=\"150\"/><ListHeaderItem name=\"h1\" "
      L"text=\"two\" width=\"150\"/></ListHeader><ListLabelElement name=\"r0\" text=\"a\"/>"
      L"</List></VerticalLayout>"));
  ASSERT_TRUE(w.Open(200, 100));
  auto* list = w.Find<CListUI>(L"list");
  ASSERT_TRUE(list->GetHorizontalScrollBar()->IsVisible());
  EXPECT_EQ(list->GetScrollRange().cx, 100);
  EXPECT_EQ(w.Find<CControlUI>(L"r0")->GetPos().Width(), 300);
  // Scrolling through the list moves both parts by the same 60: the second column goes from 150 to
  // 90 and the row from 0 to -60.
  list->SetScrollPos({60, 0});
  EXPECT_EQ(w.Find<CControlUI>(L"h1")->GetPos().left, 90);
  EXPECT_EQ(w.Find<CControlUI>(L"r0")->GetPos().left, -60);
  // The bar, the wheel and the keys scroll the body itself: the header follows as well.
  list->GetList()->SetScrollPos({0, 0});
  EXPECT_EQ(w.Find<CControlUI>(L"h1")->GetPos().left, 150);
  // A fresh layout pass must not bring the old offset of 60 back into the header once the body
  // stands at 0.
  w.pm.GetRoot()->SetPos(w.pm.GetRoot()->GetPos());
  EXPECT_EQ(w.Find<CControlUI>(L"h0")->GetPos().left, 0);
  w.Close();
}

TEST_F(SkinPaint, ScrollBarPartsUseTheirImageForTheState) {
  duitest::TestWindow w(PaintWindowXml(
      100, 100,
      L"<VerticalLayout name=\"v\" vscrollbar=\"true\" vscrollbarstyle=\"width=&quot;10&quot; "
      L"bknormalimage=&quot;yellow.png&quot; button1normalimage=&quot;blue.png&quot; "
      L"button2normalimage=&quot;blue.png&quot; thumbnormalimage=&quot;red.png&quot; "
      L"thumbhotimage=&quot;green.png&quot;\"><Control height=\"400\"/></VerticalLayout>"));
  QImage shot = Shot(w, 100, 100);
  CScrollBarUI* bar = w.Find<CContainerUI>(L"v")->GetVerticalScrollBar();
  ASSERT_TRUE(bar && bar->IsVisible());
  // The bar is 10 wide at the right edge of a window 100 wide, so it spans x from 90 to 100. Each
  // button is a 10 by 10 square at one end, and the thumb starts right below the first one. The
  // probes at x = 95 run down the middle of the bar.
  EXPECT_EQ(bar->GetButton1Rect(), (RECT{90, 0, 100, 10}));
  EXPECT_EQ(bar->GetButton2Rect(), (RECT{90, 90, 100, 100}));
  const RECT thumb = bar->GetThumbRect();
  EXPECT_EQ(thumb.top, 10);
  EXPECT_EQ(shot.pixelColor(95, 5), QColor(Qt::blue));
  EXPECT_EQ(shot.pixelColor(95, 95), QColor(Qt::blue));
  EXPECT_EQ(shot.pixelColor(95, thumb.top + 2), QColor(Qt::red));
  // At 85 the probe is below the thumb, which is short and at the top because the content is 400
  // high, and above the second button, which starts at 90. Only the bar's background shows there.
  EXPECT_EQ(shot.pixelColor(95, 85), QColor(Qt::yellow));

  // The event goes straight to the bar with just its type and sender filled in, so the test does
  // not depend on where the real pointer is.
  TEventUI enter;
  enter.Type = UIEVENT_MOUSEENTER;
  enter.pSender = bar;
  bar->Event(enter);
  shot = w.GetHWND()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(95, thumb.top + 2), QColor(Qt::green));

  // The second button scrolls one line down.
  const int before = bar->GetScrollPos();
  duitest::Click(w.GetHWND(), 95, 95);
  // Only the direction is checked, because this skin sets no line size that would fix the
  // distance.
  EXPECT_GT(bar->GetScrollPos(), before);
  w.Close();
}

TEST_F(SkinPaint, ImagesComeOutAsTheSkinDescribesThem) {
  // This format carries no alpha, so any transparency in the result must come from the mask and
  // not from the file.
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(QColor(255, 0, 255));
  // The top row differs from the mask colour and has to survive. The picture is stretched from 8
  // to 40, five pixels for each of its own, so y = 1 falls in the blue row and y = 30 in a masked
  // one, where the green ground shows through.
  for (int x = 0; x < 8; ++x) img.setPixelColor(x, 0, Qt::blue);
  ASSERT_TRUE(img.save(_dir.path() + "/QvAudio/magenta.png"));
  struct Pixel {
    int x;
    int y;
    QColor color;
  };
  struct Case {
    const char* what;
    const wchar_t* xml;
    std::vector<Pixel> pixels;
  };
  // In the second case the fore image covers only 10 to 20 on both axes: the probe at 15 sees blue
  // on top, and the one at 3 still sees the selected image.
  const Case cases[] = {
      {"the mask colour is transparent",
       L"<VerticalLayout bkcolor=\"#FF00FF00\"><Control "
       L"bkimage=\"file='magenta.png' mask='#FFFF00FF'\"/></VerticalLayout>",
       {{20, 30, Qt::green}, {20, 1, Qt::blue}}},
      {"a selected option's fore image goes over its selected image",
       L"<VerticalLayout><Option selected=\"true\" selectedimage=\"red.png\" "
       L"foreimage=\"file='blue.png' dest='10,10,20,20'\"/></VerticalLayout>",
       {{3, 3, Qt::red}, {15, 15, Qt::blue}}},
  };
  for (const Case& c : cases) {
    // Each case gets a window of its own, closed before the next one opens, so no state carries
    // over between skins.
    duitest::TestWindow w(PaintWindowXml(40, 40, c.xml));
    const QImage shot = Shot(w, 40, 40);
    for (const Pixel& p : c.pixels) {
      EXPECT_EQ(shot.pixelColor(p.x, p.y), p.color) << c.what << " at " << p.x << "," << p.y;
    }
    w.Close();
  }
}

TEST_F(SkinPaint, ButtonBkColor2DrawsAGradient) {
  duitest::TestWindow w(PaintWindowXml(40, 100,
                                       L"<HorizontalLayout><Button bkcolor=\"#FFFF0000\" "
                                       L"bkcolor2=\"#FF0000FF\"/></HorizontalLayout>"));
  const QImage shot = Shot(w, 40, 100);
  const QColor top = shot.pixelColor(20, 1);
  const QColor bottom = shot.pixelColor(20, 98);
  EXPECT_GT(top.red(), 240);
  EXPECT_LT(top.blue(), 15);
  EXPECT_GT(bottom.blue(), 240);
  EXPECT_LT(bottom.red(), 15);
  w.Close();
}

TEST(SkinText, AlignWordsChangeOnlyTheirOwnAxis) {
  struct Case {
    const wchar_t* start;  // a Default for the class
    const wchar_t* align;
    UINT expected;
  };
  // The first two rows show that a button starts centred on both axes: "bottom" keeps the
  // horizontal centring and "left" keeps the vertical one. The last two start from a default that
  // has already changed the horizontal axis.
  const Case cases[] = {
      {L"", L"bottom", DT_CENTER | DT_BOTTOM},
      {L"", L"left", DT_VCENTER},
      {L"", L"right top", DT_RIGHT},
      {L"align=\"left\"", L"center", DT_CENTER | DT_VCENTER},
      // "vcenter" does not centre horizontally.
      {L"align=\"right\"", L"vcenter", DT_RIGHT | DT_VCENTER},
  };
  for (const Case& c : cases) {
    CButtonUI button;
    // The default goes in first, as the starting point on which the align words then work.
    // Swapping the two calls would let the default override the case.
    button.ApplyAttributeList(c.start);
    button.SetAttribute(L"align", c.align);
    // DT_LEFT and DT_TOP are zero and cannot be tested as bits. Left and top show only as the
    // absence of the other flags, so "right top" is expected to be DT_RIGHT alone.
    EXPECT_EQ(button.GetTextStyle() & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM), c.expected)
        << c.align;
  }
  CListHeaderItemUI header;
  EXPECT_TRUE(header.GetTextStyle() & DT_CENTER);
}

TEST_F(SkinPaint, ARowSelectedInTheSkinIsTheListsSelectionWithoutANotification) {
  duitest::TestWindow w(PaintWindowXml(
      100, 100,
      L"<VerticalLayout><List name=\"list\"><ListLabelElement name=\"r0\" text=\"a\"/>"
      L"<ListLabelElement name=\"r1\" text=\"b\" selected=\"true\"/>"
      L"<ListContainerElement name=\"r2\" height=\"20\"/></List></VerticalLayout>"));
  ASSERT_TRUE(w.Open(100, 100));
  auto* list = w.Find<CListUI>(L"list");
  EXPECT_EQ(list->GetCurSel(), 1);
  // The cast is unchecked, so the interface name and the type it is cast to have to belong
  // together.
  auto* r1 = static_cast<IListItemUI*>(w.Find<CControlUI>(L"r1")->GetInterface(L"ListItem"));
  EXPECT_TRUE(r1->IsSelected());
  // This has to come before the call to SelectItem below, as only notifications from opening the
  // window are meant here.
  for (const auto& note : w.notes) EXPECT_NE(note.type, L"itemselect");
  // Selecting another row moves the selection as usual.
  EXPECT_TRUE(list->SelectItem(2));
  EXPECT_FALSE(r1->IsSelected());
  w.Close();

  // A combo takes the selection from its items in the same way; the third item gives index 2.
  duitest::TestWindow c(PaintWindowXml(
      100, 100,
      L"<VerticalLayout><Combo name=\"combo\" height=\"24\"><ListLabelElement text=\"a\"/>"
      L"<ListLabelElement text=\"b\"/><ListLabelElement text=\"c\" selected=\"true\"/>"
      L"</Combo></VerticalLayout>"));
  ASSERT_TRUE(c.Open(100, 100));
  EXPECT_EQ(c.Find<CComboUI>(L"combo")->GetCurSel(), 2);
  c.Close();
}

TEST(SkinPackage, ZipNamesAreFoundWhateverTheirCase) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/Resource";
  int err = 0;
  // The flag lets the archive be created, since no file of that name exists yet in the fresh
  // folder.
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE, &err);
  ASSERT_TRUE(z);
  // The zip library does not copy these buffers, and the 0 passed with them says it must not free
  // them either. Both strings have to stay alive and unchanged until zip_close has written the
  // archive.
  const std::string upper = "upper";
  const std::string lower = "lower";
  ASSERT_GE(zip_file_add(z, "QvAudio/Public/Common.bmp",
                         zip_source_buffer(z, upper.data(), upper.size(), 0), 0),
            0);
  ASSERT_GE(zip_file_add(z, "QvAudio/Public/other.bmp",
                         zip_source_buffer(z, lower.data(), lower.size(), 0), 0),
            0);
  // This name differs from the previous one only in case. The archive keeps both entries, and
  // their contents tell which of them a lookup found.
  ASSERT_GE(zip_file_add(z, "QvAudio/Public/OTHER.bmp",
                         zip_source_buffer(z, upper.data(), upper.size(), 0), 0),
            0);
  // The archive is written to disk only here, so it has to be closed before the library is pointed
  // at it.
  ASSERT_EQ(zip_close(z), 0);
  ASSERT_TRUE(CPaintManagerUI::SetResourceZip(QString::fromStdString(path).toStdWString().c_str()));
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  std::string bytes;
  // The request differs from the stored name in case and in its separator, a backslash for a
  // slash, and leaves out the base folder set above.
  EXPECT_TRUE(CPaintManagerUI::LoadResourceFile(L"public\\common.bmp", bytes));
  EXPECT_EQ(bytes, "upper");
  // An exact match wins over one that differs in case.
  EXPECT_TRUE(CPaintManagerUI::LoadResourceFile(L"Public/other.bmp", bytes));
  EXPECT_EQ(bytes, "lower");
  EXPECT_FALSE(CPaintManagerUI::LoadResourceFile(L"Public/missing.bmp", bytes));
  CPaintManagerUI::SetResourcePath(L"");
}

TEST(SkinAttributes, UnknownAttributesAreLoggedOncePerClass) {
  // The capture has to exist before the builder runs, because the messages are logged while the
  // controls are being created.
  testing_support::LogCapture log;
  CDialogBuilder builder;
  // The test owns the tree it gets back, and no window is involved: attributes are checked during
  // parsing alone.
  std::unique_ptr<CControlUI> root(
      builder.Create(L"<VerticalLayout><Button txet=\"a\"/><Button txet=\"b\"/><Label txet=\"c\"/>"
                     L"<Button text=\"fine\" bkcolor2=\"#FF000000\"/></VerticalLayout>"));
  ASSERT_TRUE(root);
  // Two buttons carry the misspelt name but give one message, while the label, being another
  // class, gives one of its own. The last button uses only known attributes and must log nothing.
  EXPECT_EQ(log.Count(L"ButtonUI has no attribute \"txet\""), 1);
  EXPECT_EQ(log.Count(L"LabelUI has no attribute \"txet\""), 1);
  EXPECT_EQ(log.Count(L"\"text\""), 0);
  EXPECT_EQ(log.Count(L"\"bkcolor2\""), 0);
}

const QColor kWhite(Qt::white);

// Pictures on scaled screens: drawn from the skin's double-size picture where it has one, so
// an icon is as sharp as the text beside it, with the skin's rectangles unchanged.
class SharpImage : public SkinPaint {
 protected:
  void SetUp() override {
    // The base has to go first: it creates the folder that the pictures below are saved into and
    // sets the resource path.
    SkinPaint::SetUp();
    // Two states stacked, 8x8 each: plain colours in the picture, and in its double-size
    // picture the same colours with every other column white, detail only it can carry.
    QImage plain(8, 16, QImage::Format_ARGB32);
    QImage doubled(16, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) plain.setPixelColor(x, y, y < 8 ? Qt::red : Qt::green);
    }
    // The states change at row 16 here, twice the 8 of the plain picture, so a source rectangle
    // from the skin picks the same state after doubling. Even columns keep the state's colour and
    // odd ones are white.
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 16; ++x) {
        doubled.setPixelColor(x, y, x % 2 ? kWhite : (y < 16 ? Qt::red : Qt::green));
      }
    }
    ASSERT_TRUE(plain.save(_dir.path() + "/QvAudio/icon.png"));
    // The "@2x" before the extension ties this file to icon.png. The file only.png has the same
    // content as the plain icon but no such partner, which makes it the fallback case.
    ASSERT_TRUE(doubled.save(_dir.path() + "/QvAudio/icon@2x.png"));
    ASSERT_TRUE(plain.save(_dir.path() + "/QvAudio/only.png"));
  }
  void TearDown() override { CPaintManagerUI::Term(); }

  // The image drawn into a 16x16 item on a painter of the given scale, in device pixels.
  QImage Draw(const wchar_t* description, qreal scale) {
    QImage out(qRound(16 * scale), qRound(16 * scale), QImage::Format_ARGB32_Premultiplied);
    // The ratio has to be set before the painter starts on the image. From then on the painter's
    // coordinates are skin units: the item stays 16 wide, which is 32 device pixels at scale 2.
    out.setDevicePixelRatio(scale);
    // Black occurs in none of the pictures, so a black pixel shows that nothing was drawn there.
    out.fill(Qt::black);
    QPainter painter(&out);
    EXPECT_TRUE(CRenderEngine::DrawImageString(&painter, &_pm, RECT{0, 0, 16, 16},
                                               RECT{0, 0, 16, 16}, description));
    // The painter must let go of the image before it is returned, since its destructor would run
    // only after the return value has been set up.
    painter.end();
    return out;
  }

  CPaintManagerUI _pm;
};

TEST_F(SharpImage, AScaledScreenGetsTheDoubleSizePictureAtTheSkinsRectangles) {
  struct Pixel {
    int x, y;
    QColor colour;
  };
  // Descriptions are in skin units, probes in device pixels. At scale 2 a target of 8 covers
  // device pixels 0 to 15, so 16 is still black. Column 14 is even and red, 15 is odd and white.
  // The nine patch has no target and fills the whole item, so its last column is device pixel 31,
  // taken from the picture's last column, 15, which is white. At scale 1 a red pixel in column 1
  // proves that the striped picture was not used.
  const struct {
    const char* what;
    const wchar_t* description;
    qreal scale;
    std::vector<Pixel> pixels;  // device pixels
  } cases[] = {
      {"first state, at its own size",
       L"file='icon.png' source='0,0,8,8' dest='0,0,8,8'",
       2,
       {{0, 0, Qt::red}, {1, 0, kWhite}, {14, 15, Qt::red}, {15, 15, kWhite}, {16, 0, Qt::black}}},
      {"the source picks the second state",
       L"file='icon.png' source='0,8,8,16' dest='0,0,8,8'",
       2,
       {{0, 0, Qt::green}, {1, 0, kWhite}, {15, 15, kWhite}, {0, 16, Qt::black}}},
      {"a nine patch keeps its corners' detail",
       L"file='icon.png' source='0,0,8,8' corner='2,2,2,2'",
       2,
       {{0, 0, Qt::red}, {1, 0, kWhite}, {31, 31, kWhite}}},
      {"a screen at scale 1 keeps the plain picture",
       L"file='icon.png' source='0,0,8,8' dest='0,0,8,8'",
       1,
       {{0, 0, Qt::red}, {1, 0, Qt::red}, {7, 7, Qt::red}, {8, 0, Qt::black}}},
      {"a picture without a double-size one is still drawn",
       L"file='only.png' source='0,8,8,16' dest='0,0,8,8'",
       2,
       {{0, 0, Qt::green}, {1, 0, Qt::green}, {15, 15, Qt::green}, {16, 16, Qt::black}}},
  };
  for (const auto& c : cases) {
    const QImage shot = Draw(c.description, c.scale);
    for (const Pixel& p : c.pixels) {
      EXPECT_EQ(shot.pixelColor(p.x, p.y), p.colour) << c.what << " at " << p.x << "," << p.y;
    }
  }
}

TEST_F(SharpImage, ThePictureForAScaleKeepsThePlainPicturesSize) {
  const QPixmap* plain = _pm.GetImage(L"icon.png");
  // Any scale above 1 tried here, 1.5 included, gets the double-size picture with its ratio of 2,
  // not one resampled to 1.5.
  const QPixmap* doubled = _pm.GetImage(L"icon.png", 1.5);
  ASSERT_TRUE(plain && doubled);
  EXPECT_EQ(plain->devicePixelRatio(), 1.0);
  EXPECT_EQ(doubled->devicePixelRatio(), 2.0);
  // The file is 16 by 32, and divided by its ratio it reports 8 by 16 like the plain one, so code
  // that measures in skin units gets the same answer from either.
  EXPECT_EQ(doubled->deviceIndependentSize(), QSizeF(plain->size()));
  // Without a double-size picture, the plain one.
  EXPECT_EQ(_pm.GetImage(L"only.png", 2.0), _pm.GetImage(L"only.png"));
}

// The icons of the navigation and of the speech editor's tools each have a picture drawn at
// twice the size, in the same layout of states.
TEST(SharpSkinIcons, NavigationAndToolIconsHaveADoubleSizePicture) {
  // The macro has to be supplied by the build as a string. This test reads the real skin folder
  // instead of pictures it made itself.
  CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  CPaintManagerUI pm;
  const wchar_t* icons[] = {
      L"MainWnd/icon/icon_text_to_audio.png",
      L"MainWnd/icon/icon_audio_to_text.png",
      L"MainWnd/icon/icon_video_to_audio.png",
      L"MainWnd/icon/icon_video_to_text.png",
      L"MainWnd/icon/icon_video_dubbing.png",
      L"MainWnd/icon/icon_task_center.png",
      L"MainWnd/icon/icon_image_ocr_to_text.png",
      L"MainWnd/icon/icon_image_translate.png",
      L"MainWnd/icon/icon_text_translate.png",
      L"MainWnd/icon/icon_doc_translate.png",
      L"MainWnd/icon/icon_tool_box.png",
      L"Public/new_icon_up.png",
      L"Public/new_icon_down.png",
      L"MainWnd/body/PageTextToAudio/image/icon_try_listen.png",
      L"MainWnd/body/PageTextToAudio/image/icon_try_listen_stop.png",
      L"MainWnd/body/PageTextToAudio/image/icon_try_listen_short_text.png",
      L"MainWnd/body/PageTextToAudio/image/icon_insert_pause.png",
  };
  for (const wchar_t* icon : icons) {
    const std::string name = QString::fromWCharArray(icon).toStdString();
    const QPixmap* plain = pm.GetImage(icon);
    const QPixmap* sharp = pm.GetImage(icon, 2.0);
    ASSERT_TRUE(plain && sharp) << name;
    // A lookup that fell back to the plain picture would still return a valid pointer, but with a
    // ratio of 1. This line is what catches a missing double-size file.
    EXPECT_EQ(sharp->devicePixelRatio(), 2.0) << name;
    // Exactly twice the size on both axes keeps the source rectangles of the states valid, because
    // they are doubled to find the same state.
    EXPECT_EQ(sharp->size(), plain->size() * 2) << name;
  }
  CPaintManagerUI::Term();
}

}  // namespace

// A rounded fill covers exactly the pixels Qt's antialiased outline covers, at any place, for
// whole and half radii, opaque and translucent colours, over light and dark ground; a pixel the
// outline covers in part may blend one level apart. Rectangles too small for their corners and
// painters that scale or sit between pixels still fill as before.
TEST(SkinRoundFill, CornersLandOnThePixelsOfTheOutlineDrawnInPlace) {
  struct Case {
    RECT rc;
    // Width and height of the corner's ellipse, so the radius is half of it: 13 means a radius of
    // 6.5.
    int round;
    // Alpha sits in the top byte, so 0x80FF0000 is red at about half opacity.
    DWORD colour;
    QColor ground;
    QTransform transform;
  };
  const QTransform none;
  const Case cases[] = {
      {{3, 2, 283, 106}, 12, 0xFFF7F8FA, Qt::white, none},
      {{10, 7, 66, 33}, 13, 0xFF2D7FF9, Qt::white, none},
      {{1, 1, 19, 19}, 9, 0xFFFF6B3D, QColor(30, 30, 30), none},
      {{5, 4, 90, 40}, 7, 0x80FF0000, QColor(0, 128, 255), none},
      {{0, 0, 60, 30}, 30, 0xFF00AA00, Qt::white, none},
      // No straight stretch between the corners: drawn as the outline.
      {{4, 4, 20, 14}, 20, 0xFF000000, Qt::white, none},
      {{0, 0, 9, 20}, 9, 0xFF000000, Qt::white, none},
      {{2, 3, 82, 43}, 8, 0xFF445566, Qt::white, QTransform::fromTranslate(0.5, 0)},
      {{2, 3, 82, 43}, 8, 0xFF445566, Qt::white, QTransform::fromScale(1.5, 1.5)},
      {{2, 3, 82, 43}, 8, 0xFF445566, Qt::white, QTransform::fromTranslate(7, 9)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Large enough for the biggest rectangle, which ends at 283 by 106, and for the scaled one,
    // whose right edge 82 becomes 123. Both images share size and format so that blending rounds
    // alike in both.
    QImage ours(320, 130, QImage::Format_ARGB32_Premultiplied);
    QImage qt(ours.size(), ours.format());
    ours.fill(c.ground);
    qt.fill(c.ground);
    {
      // The inner block ends the painter before the pixels are read further down.
      QPainter p(&ours);
      p.setTransform(c.transform);
      CRenderEngine::FillRoundRect(&p, c.rc, c.round, c.round, c.colour);
    }
    {
      QPainter p(&qt);
      p.setTransform(c.transform);
      p.setRenderHint(QPainter::Antialiasing);
      // Without this the default pen would stroke the edge as well and cover pixels outside the
      // fill.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(c.colour));
      // The right and bottom edges are exclusive while QRectF wants a width and a height: 3 to 283
      // gives 280.
      p.drawRoundedRect(QRectF(c.rc.left, c.rc.top, c.rc.right - c.rc.left, c.rc.bottom - c.rc.top),
                        c.round / 2.0, c.round / 2.0);
    }
    int touched = 0;
    int apart = 0;
    for (int y = 0; y < ours.height(); ++y) {
      for (int x = 0; x < ours.width(); ++x) {
        const QRgb a = ours.pixel(x, y);
        const QRgb b = qt.pixel(x, y);
        // All the grounds are opaque, so this value reads back unchanged from the premultiplied
        // images and marks a pixel that was not drawn on.
        const QRgb g = c.ground.rgba();
        // The same pixels are touched...
        ASSERT_EQ(a == g, b == g) << "case " << i << " at " << x << "," << y;
        if (a != g) ++touched;
        // ...and blended alike.
        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        ASSERT_LE(d, 1) << "case " << i << " at " << x << "," << y;
        if (d) ++apart;
      }
    }
    // Two images that were both left blank would pass every comparison above, so something must
    // have been drawn.
    EXPECT_GT(touched, 0) << "case " << i;
    // Only partly covered pixels may differ: a few per corner at most.
    EXPECT_LE(apart, 4 * 2 * (c.round + 1)) << "case " << i;
  }
}
