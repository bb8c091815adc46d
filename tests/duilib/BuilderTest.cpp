/*
 * Skin XML is built into controls through CDialogBuilder and CSkinTemplate, and the tests check
 * the resulting tree, the settings left on the manager, the error messages and the lookup of
 * files, texts, colours and images. Where a test reads files, it first sets the resource path or
 * package through static calls of CPaintManagerUI, then builds or loads by relative name. That
 * state is shared by the whole process, so the fixture ends it after each test. Fonts, defaults
 * and window attributes go to the manager passed to a build, which is why builds that are compared
 * get separate managers.
 */
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <functional>

#include "duilib/UIContainer.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UILabel.h"
#include "duilib/UIManager.h"
#include "duilib/UISkinTemplate.h"
#include "support/LogCapture.h"

using namespace DuiLib;

namespace {

// Stands in for a program that supplies its own controls: it makes one class, declines the rest,
// and keeps the names asked for in order.
class RecordingCallback : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(LPCTSTR pstrClass) override {
    // Noted before the decision, so a declined class is on the list as well.
    asked.push_back(pstrClass);
    if (std::wstring(pstrClass) == L"Known") return new CLabelUI;
    return nullptr;
  }
  std::vector<std::wstring> asked;
};

class BuilderTest : public ::testing::Test {
 protected:
  // Runs even when a failed ASSERT has left the test body early, so the static settings are ended
  // on that path too.
  void TearDown() override { CPaintManagerUI::Term(); }
};

TEST_F(BuilderTest, UnknownClassesAskTheCallbackAndAreSkippedWithTheirChildren) {
  RecordingCallback cb;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root(builder.Create(
      L"<VerticalLayout name=\"r\"><Mystery name=\"m\"><Label name=\"inner\"/></Mystery>"
      L"<Known name=\"k\"/><Label name=\"after\"/></VerticalLayout>",
      nullptr, &cb));
  ASSERT_TRUE(root);
  auto* r = static_cast<CContainerUI*>(root->GetInterface(L"Container"));
  ASSERT_TRUE(r);
  // Both names in document order show that the null answer for Mystery did not stop the build: its
  // sibling Known was still asked for.
  EXPECT_EQ(cb.asked, (std::vector<std::wstring>{L"Mystery", L"Known"}));
  EXPECT_EQ(r->GetCount(), 2);
  EXPECT_TRUE(r->FindSubControl(L"k"));
  EXPECT_TRUE(r->FindSubControl(L"after"));
  EXPECT_FALSE(r->FindSubControl(L"inner"));
  // Built-in classes never reach the callback.
  EXPECT_EQ(std::count(cb.asked.begin(), cb.asked.end(), L"Label"), 0);
}

TEST_F(BuilderTest, BadXmlNamesFileAndLine) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  std::ofstream(folder + "/Broken.xml") << "<Window>\n  <VerticalLayout>\n    <Label text=\"x\">\n"
                                           "  </VerticalLayout>\n</Window>\n";
  CPaintManagerUI::SetResourcePath(dir.path().toStdWString().c_str());
  CDialogBuilder builder;
  EXPECT_EQ(builder.Create(L"Broken.xml"), nullptr);
  EXPECT_EQ(builder.GetLastErrorMessage().find(L"Broken.xml:4:"), 0u)
      << std::string(builder.GetLastErrorMessage().begin(), builder.GetLastErrorMessage().end());

  // A second builder, so that the message left by the first cannot satisfy the check.
  CDialogBuilder missing;
  EXPECT_EQ(missing.Create(L"Nope/Missing.xml"), nullptr);
  EXPECT_NE(missing.GetLastErrorMessage().find(L"Nope/Missing.xml"), std::wstring::npos);
}

TEST_F(BuilderTest, WindowAttributesFontsAndDefaultsReachTheManager) {
  CPaintManagerUI pm;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root(builder.Create(
      L"<Window size=\"300,200\" caption=\"0,0,0,40\" sizebox=\"4,4,4,4\" roundcorner=\"6,6\" "
      L"mininfo=\"200,100\"><Default name=\"Label\" value=\"height=&quot;22&quot;\"/>"
      L"<Label name=\"l\" text=\"x\"/></Window>",
      nullptr, nullptr, &pm));
  ASSERT_TRUE(root);
  EXPECT_EQ(pm.GetInitSize().cx, 300);
  EXPECT_EQ(pm.GetCaptionRect(), (RECT{0, 0, 0, 40}));
  EXPECT_EQ(pm.GetSizeBox(), (RECT{4, 4, 4, 4}));
  EXPECT_EQ(pm.GetRoundCorner().cx, 6);
  EXPECT_EQ(pm.GetMinInfo().cy, 100);
  // Window and Default give no control here, so the root is the Label itself; it states no height
  // and has 22 from the Default before it.
  EXPECT_EQ(root->GetFixedHeight(), 22);
}

// Class, name, text, height and visibility of every control, depth first.
std::vector<std::wstring> Describe(CControlUI* control) {
  std::vector<std::wstring> lines;
  // A std::function, because the lambda has to call itself by name for the children.
  const std::function<void(CControlUI*, int)> walk = [&](CControlUI* c, int depth) {
    lines.push_back(std::wstring(depth, L' ') + c->GetClass() + L" " + c->GetName().GetData() +
                    L" \"" + c->GetText().GetData() + L"\" " +
                    std::to_wstring(c->GetFixedHeight()) + (c->IsVisible() ? L"" : L" hidden"));
    // A control that does not answer to "Container" is a leaf and ends the descent.
    if (auto* box = static_cast<CContainerUI*>(c->GetInterface(L"Container"))) {
      for (int i = 0; i < box->GetCount(); ++i) walk(box->GetItemAt(i), depth + 1);
    }
  };
  if (control) walk(control, 0);
  return lines;
}

TEST_F(BuilderTest, ASkinParsedOnceBuildsWhatTheBuilderBuildsFromItsText) {
  // Fonts and defaults met between the controls, a control of the callback's, an unknown one.
  const std::wstring skin =
      L"<HorizontalLayout name=\"tile\" childpadding=\"12\">"
      L"<Label name=\"before\" text=\"甲\"/>"
      L"<Font id=\"7\" name=\"Noto Sans CJK SC\" size=\"0x10\" bold=\"yes\" italic=\"no\"/>"
      L"<Default name=\"Label\" value=\"height=&quot;18&quot;\"/>"
      L"<VerticalLayout><Label name=\"after\" text=\"乙\" visible=\"false\"/><Known name=\"k\"/>"
      L"<Mystery name=\"m\"/></VerticalLayout>"
      L"<Option name=\"o\" text=\"试听\" height=\"26\"/></HorizontalLayout>";
  RecordingCallback cb;
  CPaintManagerUI builderManager;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> expected(builder.Create(skin.c_str(), nullptr, &cb, &builderManager));
  ASSERT_TRUE(expected);
  // Font and Default add no lines, so the list runs tile, before, the VerticalLayout, after. The
  // Default comes later in the text than "before", which keeps height 0, while "after" gets 18.
  EXPECT_EQ(Describe(expected.get())[1], L" LabelUI before \"甲\" 0");
  EXPECT_EQ(Describe(expected.get())[3], L"  LabelUI after \"乙\" 18 hidden");

  CSkinTemplate parsed;
  std::wstring error;
  ASSERT_TRUE(parsed.Load(skin, error)) << std::string(error.begin(), error.end());
  // Each build into a manager of its own: a default met once stays with its manager.
  CPaintManagerUI manager, other;
  std::unique_ptr<CControlUI> first(parsed.Build(&cb, &manager, nullptr, error));
  // Built into the first manager again, "before" would meet the Default already there and come out
  // 18 high instead of 0.
  std::unique_ptr<CControlUI> second(parsed.Build(&cb, &other, nullptr, error));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(Describe(first.get()), Describe(expected.get()));
  EXPECT_EQ(Describe(second.get()), Describe(expected.get()));
  const QFont& font = manager.GetFont(7);
  // The size is written as 0x10 in the skin; it is compared with what the builder made of it, not
  // with a fixed number.
  EXPECT_EQ(font.pixelSize(), builderManager.GetFont(7).pixelSize());
  EXPECT_TRUE(font.bold());
  EXPECT_FALSE(font.italic());

  // What cannot be read builds nothing and says why, as the builder does.
  struct Bad {
    const wchar_t* xml;
    const wchar_t* error;
  };
  // The first text is markup with one Label left open, reported under "<string>"; the second is
  // taken as a file name.
  for (const Bad& bad : {Bad{L"<Label><Label></Label>", L"<string>:1:"},
                         Bad{L"Nope/Missing.xml", L"Nope/Missing.xml: file not found"}}) {
    CSkinTemplate broken;
    EXPECT_FALSE(broken.Load(bad.xml, error));
    EXPECT_EQ(error.find(bad.error), 0u) << std::string(error.begin(), error.end());
    EXPECT_EQ(broken.Build(nullptr, &manager, nullptr, error), nullptr);
  }
}

TEST_F(BuilderTest, PackageResolvesBothSeparatorsUnderItsBaseFolder) {
  // A zip made here, as the build packs "Resource".
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/Resource";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE, &err);
  ASSERT_TRUE(z);
  const std::string xml = "<Label name=\"msg\" text=\"hi\"/>";
  // The last argument 0 leaves the buffer with the caller: libzip reads xml only when the archive
  // is closed, so the string must live until then.
  zip_source_t* src = zip_source_buffer(z, xml.data(), xml.size(), 0);
  ASSERT_GE(zip_file_add(z, "QvAudio/WndMsgBox/MsgWnd.xml", src, 0), 0);
  // Closing writes the archive to disk, so it must come before the package is opened below.
  ASSERT_EQ(zip_close(z), 0);

  ASSERT_TRUE(CPaintManagerUI::SetResourceZip(QString::fromStdString(path).toStdWString().c_str()));
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  for (const wchar_t* name : {L"WndMsgBox\\MsgWnd.xml", L"WndMsgBox/MsgWnd.xml"}) {
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> c(builder.Create(name));
    ASSERT_TRUE(c) << name;
    EXPECT_EQ(c->GetText(), L"hi");
  }
  std::string bytes;
  // Folding the ".." would lead to QvAudio/WndMsgBox/MsgWnd.xml, an entry that exists, so the
  // false shows the name is not resolved that way.
  EXPECT_FALSE(CPaintManagerUI::LoadResourceFile(L"../QvAudio/WndMsgBox/MsgWnd.xml", bytes));
  EXPECT_FALSE(CPaintManagerUI::LoadResourceFile(L"WndMsgBox/Other.xml", bytes));
}

TEST_F(BuilderTest, TablesGiveTextsAndColoursByName) {
  // These tables come from the skin folder named at build time, so the test depends on the ids and
  // the colour value kept there.
  CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  DWORD color = 0;
  EXPECT_TRUE(CPaintManagerUI::GetXmlColor(L"FUNC_COLOR_01", color));
  EXPECT_EQ(color, 0xFFFF2E2Eu);
  EXPECT_FALSE(CPaintManagerUI::GetXmlColor(L"NO_SUCH_COLOR", color));

  CLabelUI label;
  label.SetText(L"gallery_hint");
  EXPECT_EQ(label.GetDisplayText(), L"gallery_hint");
  label.SetAttribute(L"replacetext", L"true");
  // Only a difference from the id is asked for, so the wording in the table may change freely.
  EXPECT_NE(label.GetDisplayText(), L"gallery_hint");
  label.SetText(L"not an id");
  EXPECT_EQ(label.GetDisplayText(), L"not an id");
}

}  // namespace

namespace {

TEST_F(BuilderTest, AbsoluteImagesBypassThePackageAndReloadOnlyAfterRemoveImage) {
  // A picture the program writes itself (a QR code in the temporary folder) is shown by its
  // absolute path, then rewritten under the same name.
  QTemporaryDir dir;
  CPaintManagerUI::SetResourcePath(dir.path().toStdWString().c_str());
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  // Beside the base folder, not under it, so only the absolute path leads to the picture.
  const QString file = dir.path() + "/other/wechatcode.jpg";
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/other"));
  const auto write = [&](Qt::GlobalColor color) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(color);
    // PNG data under a .jpg name: being lossless it keeps the colours exact for the comparisons
    // below, and loading has to go by content, not by extension.
    ASSERT_TRUE(img.save(file, "PNG"));
  };
  const auto colorOf = [](const QPixmap* pix) {
    // No picture gives an invalid colour, which fails the comparison instead of dereferencing
    // null.
    return pix ? pix->toImage().pixelColor(1, 1) : QColor();
  };
  CPaintManagerUI pm;
  const CDuiString path = file.toStdWString();
  write(Qt::red);
  EXPECT_EQ(colorOf(pm.GetImage(path)), QColor(Qt::red));
  write(Qt::blue);
  EXPECT_EQ(colorOf(pm.GetImage(path)), QColor(Qt::red));  // cached
  pm.RemoveImage(path);
  EXPECT_EQ(colorOf(pm.GetImage(path)), QColor(Qt::blue));
  // Without this the cached blue picture could still be returned after its file is gone.
  pm.RemoveImage(path);
  ASSERT_TRUE(QFile::remove(file));
  EXPECT_EQ(pm.GetImage(path), nullptr);
}

// Controls draw their images at every paint: a picture the skin lacks is reported once, not at
// every paint, and is still shown once it is there.
TEST_F(BuilderTest, AMissingImageIsReportedOnceAndShownOnceItIsThere) {
  QTemporaryDir dir;
  CPaintManagerUI::SetResourcePath(dir.path().toStdWString().c_str());
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/QvAudio/image"));
  CPaintManagerUI pm;
  testing_support::LogCapture log;
  // Five rounds make ten failed loads of two names, yet one message for each name is expected.
  for (int paint = 0; paint < 5; ++paint) {
    EXPECT_EQ(pm.GetImage(L"image/icon_a.png"), nullptr);
    EXPECT_EQ(pm.GetImage(L"image\\icon_b.png"), nullptr);
  }
  EXPECT_EQ(log.Count(L"image/icon_a.png cannot be loaded"), 1);
  EXPECT_EQ(log.Count(L"icon_b.png cannot be loaded"), 1);
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::green);
  ASSERT_TRUE(img.save(dir.path() + "/QvAudio/image/icon_a.png", "PNG"));
  // No RemoveImage is needed in between: unlike a loaded picture, a failed load must not be kept
  // as the final answer.
  ASSERT_NE(pm.GetImage(L"image/icon_a.png"), nullptr);
}

}  // namespace
