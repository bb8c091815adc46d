/*
 * Drives the picture recognition and picture translation pages in a real window against fake
 * services, and checks what the user would see and what was sent. The fixture routes task results
 * back to the pages by page kind, so a test offers a picture, runs the event loop until the page
 * says its task has ended, and then reads the page. Notices, message boxes, opened files and
 * copied text land in recording objects that keep collecting during a test, so tests clear them
 * before the step they measure. Tests that loop over both pages reuse one window, and later passes
 * start from the state earlier ones left.
 */
#include "pages/PageImageOcrText.h"
#include "pages/PageImageTranslate.h"

#include "base/FileUtil.h"
#include "base/FormatUtil.h"
#include "duilib/TestWindow.h"
#include "duilib/UIButton.h"
#include "duilib/UICombo.h"
#include "duilib/UIGifAnim.h"
#include "duilib/UILabel.h"
#include "duilib/UIRender.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UITabLayout.h"
#include "media/ProcessingWorkFunctions.h"
#include "mediafile/TestMedia.h"
#include "net/ServiceTestSupport.h"
#include "pages/PagesControls.h"
#include "pages/PagesGuiSupport.h"
#include "pages/PagesServiceSupport.h"
#include "pages/PagesTestRuntime.h"
#include "pages/ToolBoxRules.h"
#include "pages/ToolBoxTestSupport.h"
#include "platform/Unicode.h"
#include "service/CloudServices.h"
#include "service/MakerWebService.h"
#include "support/TempFolder.h"
#include "ui/CustomCtrlBuildCallback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace DuiLib;
using testing_support::TempFolder;

namespace {

constexpr char kOcrPath[] = "/rest/2.0/ocr/v1/accurate_basic";
constexpr char kTranslationPath[] = "home/translation";
// The limit for each RunUntil wait here. The test bodies assert on what RunUntil returns, so a
// wait that runs out fails there instead of letting the test read a half-finished page.
constexpr int kBound = 60000;

// The title row with its login button is there as a place outside the pages where keyboard focus
// could wrongly land; the keyboard tests need it. SetUp finds the two pages by the names given
// here.
const wchar_t kHostXml[] =
    LR"(<Window size="1100,720">
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="15" bold="true"/>
  <Font id="2" name="Noto Sans CJK SC" size="12"/>
  <Font id="3" name="Noto Sans CJK SC" size="14"/>
  <VerticalLayout>
    <HorizontalLayout name="hor_title" keyregion="3" height="40">
      <Button name="btn_user_login" text="登录 / 注册" width="100"/>
    </HorizontalLayout>
    <TabLayout name="tab_body" keyregion="2">
      <ImageOcrTextPage name="page_ocr"/>
      <ImageTranslatePage name="page_translate"/>
    </TabLayout>
  </VerticalLayout>
</Window>)";

std::wstring W(const std::string& utf8) { return platform::Utf8ToWideString(utf8); }

// The image pages in a window of their own, with real media workers against the fake OCR
// service and the fake maker service (tokens and translation).
class ImagePagesGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pagestest::PreparePagesProgram(); }

  void SetUp() override {
    ASSERT_TRUE(jobs.Ready());
    pagestest::UseSkins();
    ASSERT_TRUE(pagestest::StartFakeServices(maker, cloud));
    RegisterProcessingWorkFunctions();
    // The fake translation echoes the languages and the text it was sent, so one look at the
    // result box checks the request and the way back together: 你好 from zh to en comes back as
    // "[zh>en] 你好".
    maker.Handle(kTranslationPath, [](const standin::ServiceCall& call) {
      Json::Value data;
      data["Translated"] =
          "[" + call.Field("from") + ">" + call.Field("to") + "] " + call.Field("content");
      return standin::MakerWebService::SuccessReply(data);
    });

    ASSERT_TRUE(host.Open(1100, 720));
    ocr = host.Find<CPageImageOcrText>(L"page_ocr");
    translate = host.Find<CPageImageTranslate>(L"page_translate");
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use both
    // pointers without checking them.
    ASSERT_TRUE(ocr && translate);
    ocr->SetPageKind(PAGE_KIND_IMAGE_OCR);
    translate->SetPageKind(PAGE_KIND_IMAGE_TRANSLATE);
    // The kind set on the page and the kind routed here have to match, or the page would wait for
    // a result that goes elsewhere.
    jobs.Route(PAGE_KIND_IMAGE_OCR, [this](const auto& msg) { ocr->OnTaskResult(msg); });
    jobs.Route(PAGE_KIND_IMAGE_TRANSLATE,
               [this](const auto& msg) { translate->OnTaskResult(msg); });
    host.pm.UpdateLayout();
  }

  void TearDown() override {
    // The workers end before the pages that receive their messages go.
    duitest::RunUntil([this] { return jobs.Tasks().GetTaskCount() == 0; }, kBound);
    // The handlers reach the pages through this fixture's pointers, so they are taken away before
    // the window that holds the pages is destroyed.
    jobs.Route(PAGE_KIND_IMAGE_OCR, nullptr);
    jobs.Route(PAGE_KIND_IMAGE_TRANSLATE, nullptr);
    host.DestroyWindow();
  }

  // Lays the window out at once, so that positions and visibility read afterwards belong to the
  // selected page.
  void Show(IPageToolBoxBase* page) {
    host.Find<CTabLayoutUI>(L"tab_body")->SelectItem(page);
    host.pm.UpdateLayout();
  }
  // Sends a real mouse click, which needs the control shown and laid out; that is why the page is
  // selected first. A failed ASSERT returns from this helper only, and the calling test goes on.
  void Click(IPageToolBoxBase* page, const wchar_t* name) {
    Show(page);
    CControlUI* control = page->FindSubControl(name);
    ASSERT_TRUE(control) << platform::WideToUtf8String(name);
    ASSERT_TRUE(control->IsVisible()) << platform::WideToUtf8String(name);
    duitest::ClickControl(host.GetHWND(), control);
  }
  template <class T = CControlUI>
  T* Sub(IPageToolBoxBase* page, const wchar_t* name) {
    // Gives null both for an unknown name and for a control of another type, so callers that use
    // the result directly rely on the name and type being right.
    return dynamic_cast<T*>(page->FindSubControl(name));
  }
  int Pane(IPageToolBoxBase* page) {
    return Sub<CTabLayoutUI>(page, L"tab_workspace")->GetCurSel();
  }
  bool FileButtonShown(IPageToolBoxBase* page) {
    return Sub(page, L"btn_select_file_1")->IsVisible();
  }
  void SetSource(IPageToolBoxBase* page, const std::wstring& text) {
    Sub<CRichEditUI>(page, L"richedit_src_text")->SetText(text.c_str(), true);
  }
  // The drawn words do not decide what is recognised: the fake service answers with whatever
  // SetOcrLines was given. Writing the same name again replaces the earlier file in the folder.
  std::wstring Picture(const std::string& name, int width = 320, int height = 120) {
    const std::wstring path = folder.Wide(name);
    EXPECT_TRUE(pagestest::WriteTextPicture(path, width, height, {"Hello 你好", "第二行"}));
    return path;
  }
  // Offers the picture as a drop and waits until its recognition has ended.
  void Recognise(IPageToolBoxBase* page, const std::wstring& path) {
    Show(page);
    page->OnDropFiles({path});
    // A picture the page refuses starts no task, so the wait is over at once. Callers have to
    // check the pane or the text to learn how it went.
    ASSERT_TRUE(duitest::RunUntil([&] { return !page->IsSourceTaskRunning(); }, kBound));
  }
  // A picture read into the page: its text showing on the text pane.
  void RecogniseText(IPageToolBoxBase* page, const std::vector<std::string>& lines) {
    cloud.SetOcrLines(lines);
    Recognise(page, Picture("start.png"));
    // Holds only for lines with visible text, since a blank recognition leaves the page on the
    // pane it had.
    ASSERT_EQ(Pane(page), IPageToolBoxBase::kPaneText);
  }
  void TranslateNow(IPageToolBoxBase* page) {
    Click(page, L"btn_text_translate");
    // Also returns for a text the page declines to send, because no translation is running then.
    ASSERT_TRUE(duitest::RunUntil([&] { return !page->IsTranslating(); }, kBound));
  }
  std::vector<IPageToolBoxBase*> Pages() { return {ocr, translate}; }
  std::size_t OcrCalls() { return cloud.Requests(kOcrPath).size(); }

  // Members are destroyed in reverse order, so the window goes first and the job runtime last.
  // Keep host below the services, the folder and the recorders its pages work with.
  pagestest::JobRuntime jobs;
  pagestest::RecordingNotices notices;
  pagestest::RecordingShell shell;
  pagestest::RecordingClipboard clipboard;
  standin::MakerWebService maker;
  standin::CloudServices cloud;
  TempFolder folder;
  duitest::TestWindow host{kHostXml, CustomCtrlBuildCallback::Instance()};
  // Borrowed from the window's control tree: set in SetUp and not to be used once
  // host.DestroyWindow has run.
  CPageImageOcrText* ocr = nullptr;
  CPageImageTranslate* translate = nullptr;
};

TEST_F(ImagePagesGuiTest, RecognisedTextOfAPictureMadeHereShowsOnBothPages) {
  for (IPageToolBoxBase* page : Pages()) {
    SCOPED_TRACE(page->GetPageKind());
    cloud.SetOcrLines({"Hello 你好", "第二行"});
    const std::wstring path = Picture("notice.png");
    Show(page);
    EXPECT_EQ(Pane(page), IPageToolBoxBase::kPaneStart);
    page->OnDropFiles({path});
    // Checked with no wait after the drop, so the working pane and the hidden file button have to
    // come from OnDropFiles itself, not from a later message.
    EXPECT_EQ(Pane(page), IPageToolBoxBase::kPaneWorking);
    EXPECT_FALSE(FileButtonShown(page));
    ASSERT_TRUE(duitest::RunUntil([&] { return !page->IsSourceTaskRunning(); }, kBound));
    // The service's separate lines are joined by a single \r, with none after the last line.
    EXPECT_EQ(page->GetSourceText(), L"Hello 你好\r第二行");
    EXPECT_EQ(Pane(page), IPageToolBoxBase::kPaneText);
    EXPECT_TRUE(FileButtonShown(page));
    // The service received the picture's own bytes.
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(bytes, path));
    EXPECT_EQ(cloud.LastOcrImage(), bytes);
    const std::wstring label = Sub<CLabelUI>(page, L"lbl_text_len")->GetText().GetData();
    // The line break counts as a character: 8 in "Hello 你好", 3 in "第二行" and the \r between them
    // make 12.
    EXPECT_NE(label.find(L"#007aff}12{/c}"), std::wstring::npos)
        << platform::WideToUtf8String(label);
    // The same counter shows a different maximum on each page.
    EXPECT_NE(label.find(page == ocr ? L"/ 3000" : L"/ 5000"), std::wstring::npos);
  }
}

// Pictures the pages refuse before any request: the page's own text, and the earlier text
// stays where it was.
TEST_F(ImagePagesGuiTest, UnfitPicturesAreRefusedWithAPlainMessageAndNothingIsSent) {
  folder.Write("not-a-picture.png", "this is plain text, not a picture\n");
  // 14 and 8193 each lie one pixel outside the accepted range of 15 to 8192, and the other side of
  // each picture is within it, so a single dimension causes the refusal.
  pagestest::WriteTextPicture(folder.Wide("narrow.png"), 14, 100, {});
  pagestest::WriteTextPicture(folder.Wide("wide.png"), 8193, 20, {});
  pagestest::WriteTextPicture(folder.Wide("flat.png"), 100, 14, {});
  // Over 10 MiB: a real picture followed by padding the decoder never reads.
  pagestest::WriteTextPicture(folder.Wide("huge.png"), 64, 64, {"x"});
  // One byte over 10 * 1024 * 1024 = 10485760. At 64 by 64 pixels the dimensions are fine, which
  // leaves the byte size as the only ground for refusal.
  std::filesystem::resize_file(folder.Utf8("huge.png"), 10485761);
  folder.Write("empty.jpg", "");
  struct Case {
    const char* name;
    // Picks the expected message. Files that are no picture at all, such as plain text or an empty
    // file, get the dimension message too.
    bool tooLarge;
  } cases[] = {{"not-a-picture.png", false}, {"narrow.png", false}, {"wide.png", false},
               {"flat.png", false},          {"huge.png", true},    {"empty.jpg", false}};
  const std::wstring earlier = L"我之前的文字";
  for (IPageToolBoxBase* page : Pages()) {
    // The pages differ by one word here, 或者 against 和, so the two texts cannot be merged.
    const std::wstring sizeText = page == ocr ? L"上传的图片宽度或者高度应该在15到8192像素之间"
                                              : L"上传的图片宽度和高度应该在15到8192像素之间";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on page " + std::to_string(page->GetPageKind()));
      SetSource(page, earlier);
      shell.boxes.clear();
      const std::size_t before = OcrCalls();
      Show(page);
      page->OnDropFiles({folder.Wide(c.name)});
      // No wait is needed, because the refusal is made within OnDropFiles. Exactly one box may
      // appear, even for a file that is unfit in more than one way.
      ASSERT_EQ(shell.boxes.size(), 1u);
      EXPECT_EQ(shell.boxes[0], c.tooLarge ? L"上传的图片大小不能超过10M" : sizeText);
      EXPECT_FALSE(page->IsSourceTaskRunning());
      EXPECT_EQ(page->GetSourceText(), earlier);
      EXPECT_EQ(OcrCalls(), before);
    }
  }
}

TEST_F(ImagePagesGuiTest, PicturesAtTheLimitsAreTaken) {
  // Both ends of the range in one picture: 15 pixels wide and 8192 high.
  pagestest::WriteTextPicture(folder.Wide("tall.png"), 15, 8192, {});
  pagestest::WriteTextPicture(folder.Wide("exact.png"), 64, 64, {"x"});
  // Exactly 10 MiB, the largest size taken; the refusal test uses one byte more.
  std::filesystem::resize_file(folder.Utf8("exact.png"), 10485760);
  pagestest::WriteTextPicture(folder.Wide("photo.jpg"), 200, 80, {"JPEG"}, "JPEG");
  pagestest::WriteTextPicture(folder.Wide("scan.bmp"), 200, 80, {"BMP"}, "BMP");
  // A phone camera's photo: far more pixels than a screen, a small file.
  ASSERT_TRUE(testmedia::RunFfmpeg({"-v", "error", "-f", "lavfi", "-i", "color=c=white:s=8000x6000",
                                    "-frames:v", "1", "-y", folder.Utf8("camera.jpg")}));
  for (const char* name : {"tall.png", "exact.png", "photo.jpg", "scan.bmp", "camera.jpg"}) {
    SCOPED_TRACE(name);
    // The file's own name is the recognised text, so a text left over from the previous file
    // cannot pass for this one's.
    cloud.SetOcrLines({name});
    shell.boxes.clear();
    Recognise(ocr, folder.Wide(name));
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(ocr->GetSourceText(), W(name));
  }
}

// A recognition that goes wrong, or finds nothing, leaves the user's text and pane as they
// were; only a new text replaces them.
TEST_F(ImagePagesGuiTest, FailedOrEmptyRecognitionKeepsTheEarlierTextAndPane) {
  struct Case {
    const char* what;
    // Sets the fake service up for the failure. It runs after the page has been given its earlier
    // text, so that only the second recognition goes wrong.
    std::function<void(standin::CloudServices&)> arrange;
    const wchar_t* toast;  // the fixed text, then why
  } cases[] = {
      {"service error", [](auto& c) { c.SetOcrError(17, "Open api daily request limit", "42"); },
       L"图片识别失败! Open api daily request limit"},
      {"server failure",
       [](auto& c) {
         standin::Reply reply;
         reply.status = 500;
         reply.body = "oops";
         c.Override(kOcrPath, reply);
       },
       L"图片识别失败! 服务出错"},
      {"bad answer",
       [](auto& c) {
         standin::Reply reply;
         reply.body = "{not json";
         c.Override(kOcrPath, reply);
       },
       L"图片识别失败! 服务的应答有误"},
      {"no text", [](auto& c) { c.SetOcrLines({}); }, kNoTextInImage},
      {"blank text",
       [](auto& c) {
         c.SetOcrLines({"   ", "\xE3\x80\x80"});
       },
       kNoTextInImage},
  };
  for (IPageToolBoxBase* page : Pages()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " on page " + std::to_string(page->GetPageKind()));
      // A reply forced by the previous case would otherwise also answer the recognition that
      // prepares this one.
      cloud.ClearOverride(kOcrPath);
      // From the text pane: back to it, with the file button.
      RecogniseText(page, {"旧的文字"});
      // Differs from the recognised text on purpose: a page that put its last recognition back,
      // instead of leaving the box alone, would be caught.
      SetSource(page, L"用户改过的文字");
      c.arrange(cloud);
      notices.toasts.clear();
      Recognise(page, Picture("again.png"));
      // Comparing the whole list also rules out a second toast for the same failure.
      EXPECT_EQ(notices.toasts, std::vector<std::wstring>{c.toast});
      EXPECT_EQ(page->GetSourceText(), L"用户改过的文字");
      EXPECT_EQ(Pane(page), IPageToolBoxBase::kPaneText);
      EXPECT_TRUE(FileButtonShown(page));
    }
  }
  // From the start pane: back to it, the file button hidden.
  cloud.ClearOverride(kOcrPath);
  cloud.SetOcrError(216202, "image size error", "43");
  // The loop above left this page on its text pane, so the start state is put back by hand, both
  // the pane and the hidden file button.
  auto* fresh = static_cast<CTabLayoutUI*>(Sub(ocr, L"tab_workspace"));
  fresh->SelectItem(IPageToolBoxBase::kPaneStart);
  Sub(ocr, L"btn_select_file_1")->SetVisible(false);
  Recognise(ocr, Picture("third.png"));
  EXPECT_EQ(Pane(ocr), IPageToolBoxBase::kPaneStart);
  EXPECT_FALSE(FileButtonShown(ocr));
}

// 复制文字 and 清空 on the recognition page, which has no result box: the copy breaks lines
// with LF, and clearing empties the text and its count.
TEST_F(ImagePagesGuiTest, TheRecognisedTextIsCopiedWithLineFeedsAndCleared) {
  RecogniseText(ocr, {"line one", "line two"});
  ASSERT_EQ(ocr->GetSourceText(), L"line one\rline two");
  Click(ocr, L"btn_copy_text");
  // The box holds \r between lines while the clipboard has to receive \n, so the copy converts the
  // text rather than passing it on as it is.
  EXPECT_EQ(clipboard.text, L"line one\nline two");
  EXPECT_EQ(notices.toasts, std::vector<std::wstring>{L"已复制到剪贴板"});

  Click(ocr, L"btn_clear_text");
  EXPECT_EQ(ocr->GetSourceText(), L"");
  EXPECT_EQ(std::wstring(Sub<CLabelUI>(ocr, L"lbl_text_len")->GetText().GetData()),
            TextLengthLabel(0, 3000));
}

// 清空 pressed from the keyboard leaves the keys with the text, where ctrl+z brings it back.
TEST_F(ImagePagesGuiTest, ClearingFromTheKeyboardLeavesTheKeysWithTheText) {
  RecogniseText(ocr, {"line one"});
  host.GetHWND()->activateWindow();
  // Window activation is asynchronous in Qt, and keys sent before it is done could miss the
  // focused control.
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.GetHWND()));
  host.pm.UpdateLayout();
  Sub(ocr, L"btn_clear_text")->SetFocus();
  // Turns the focus frame on, as if the user had reached the button with the keys, before Return
  // presses it.
  host.pm.Navigator().SetCue(true);
  duitest::KeyClick(host.GetHWND(), Qt::Key_Return);
  EXPECT_EQ(ocr->GetSourceText(), L"");
  EXPECT_EQ(host.pm.GetFocus(), Sub(ocr, L"richedit_src_text"));
  // The key goes to the window, not straight to the edit box, so the undo works only because
  // clearing moved the focus there.
  duitest::KeyClick(host.GetHWND(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ocr->GetSourceText(), L"line one");
}

// A picture chosen with the keys: while it is read the keys wait in the page (not on the
// header's 登录 / 注册, nor on the languages), then go to 换一张图片, framed.
TEST_F(ImagePagesGuiTest, AfterAPictureIsAddedFromTheKeyboardTheKeysStayOnThePage) {
  pagestest::ScriptedDialogs dialogs;
  host.GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.GetHWND()));
  cloud.SetOcrLines({"Hello 你好"});
  for (IPageToolBoxBase* page : Pages()) {
    // The order matters: btn_select_file belongs to the start pane the page opens on, and its pass
    // leaves the page on the text pane, where btn_select_file_1 is shown.
    for (const wchar_t* opener : {L"btn_select_file", L"btn_select_file_1"}) {
      SCOPED_TRACE(platform::WideToUtf8String(opener) + " on page " +
                   std::to_string(page->GetPageKind()));
      Show(page);
      // Set again for each pass, so that the dialog opened by the key press has a path to answer
      // with.
      dialogs.openPaths = {Picture("keys.png")};
      Sub(page, opener)->SetFocus();
      host.pm.Navigator().SetCue(true);
      duitest::KeyClick(host.GetHWND(), Qt::Key_Return);
      ASSERT_TRUE(duitest::RunUntil([&] { return !page->IsSourceTaskRunning(); }, kBound));
      ASSERT_EQ(Pane(page), IPageToolBoxBase::kPaneText);
      // Waited for rather than read at once, as the focus may settle only after the task has
      // ended.
      EXPECT_TRUE(duitest::RunUntilFocusOn(host.pm, L"btn_select_file_1"))
          << platform::WideToUtf8String(duitest::FocusName(host.pm));
      EXPECT_TRUE(host.pm.Navigator().IsCueShown());
    }
  }
}

// The picture shown, chosen again, is read again: after no text was found, and after its text
// was edited.
TEST_F(ImagePagesGuiTest, ThePictureChosenAgainIsRecognisedAgain) {
  pagestest::ScriptedDialogs dialogs;
  for (IPageToolBoxBase* page : Pages()) {
    SCOPED_TRACE(page->GetPageKind());
    const std::wstring path = Picture("same.png");
    // Hands the page a click notification directly, so neither the visible pane nor a mouse
    // position plays a part. The ASSERT inside returns from the lambda, not from the test.
    const auto choose = [&] {
      dialogs.openPaths = {path};
      TNotifyUI click;
      click.sType = DUI_MSGTYPE_CLICK;
      click.pSender = Sub(page, L"btn_select_file_1");
      page->OnSelectFile(&click);
      ASSERT_TRUE(duitest::RunUntil([&] { return !page->IsSourceTaskRunning(); }, kBound));
    };
    // Reads start.png first, so that same.png is a new picture at the first choose() and the
    // picture already held at the second and third.
    RecogniseText(page, {"旧的文字"});
    cloud.SetOcrLines({});
    notices.toasts.clear();
    const std::size_t before = OcrCalls();
    choose();
    EXPECT_EQ(notices.toasts, std::vector<std::wstring>{kNoTextInImage});

    cloud.SetOcrLines({"这次识别到了"});
    choose();
    EXPECT_EQ(page->GetSourceText(), L"这次识别到了");

    SetSource(page, L"用户改过的文字");
    choose();
    EXPECT_EQ(page->GetSourceText(), L"这次识别到了");
    // Three choices, three requests: a repeated path is sent again instead of being answered from
    // the earlier result or skipped as unchanged.
    EXPECT_EQ(OcrCalls(), before + 3);
  }
}

TEST_F(ImagePagesGuiTest, AFileOfferedWhileARecognitionRunsIsRefused) {
  pagestest::ScriptedDialogs dialogs;
  for (IPageToolBoxBase* page : Pages()) {
    SCOPED_TRACE(page->GetPageKind());
    {
      // Holds the recognition reply back until Open is called, which keeps the page at work while
      // a second file is offered. The gate has a block of its own so that it is gone before the
      // next picture is recognised in the normal way.
      pagestest::OcrGate gate(cloud);
      const std::size_t before = OcrCalls();
      Show(page);
      page->OnDropFiles({Picture("first.png")});
      // Waits until the request has reached the service. Only then is it certain that the second
      // file arrives in the middle of a recognition.
      ASSERT_TRUE(duitest::RunUntil([&] { return gate.Waiting() == 1; }, kBound));
      notices.toasts.clear();
      page->OnDropFiles({Picture("second.png")});
      // The start pane's own button is the other way in.
      dialogs.openPaths = {folder.Wide("second.png")};
      TNotifyUI click;
      click.sType = DUI_MSGTYPE_CLICK;
      click.pSender = Sub(page, L"btn_select_file");
      page->OnSelectFile(&click);
      // One toast for the dropped file and one for the file chosen with the button.
      EXPECT_EQ(notices.toasts,
                std::vector<std::wstring>(2, L"当前任务还未完成，请稍后再添加文件"));
      EXPECT_EQ(Pane(page), IPageToolBoxBase::kPaneWorking);
      gate.Open({"第一张图片"});
      ASSERT_TRUE(duitest::RunUntil([&] { return !page->IsSourceTaskRunning(); }, kBound));
      EXPECT_EQ(page->GetSourceText(), L"第一张图片");
      // Only the first picture was sent; the refused one was not queued for later either.
      EXPECT_EQ(OcrCalls(), before + 1);
    }
    // Once it has ended the next picture is taken again.
    cloud.SetOcrLines({"第二张图片"});
    // The file was written when it was offered above, so only its path is needed here.
    Recognise(page, folder.Wide("second.png"));
    EXPECT_EQ(page->GetSourceText(), L"第二张图片");
  }
}

// A result the page no longer waits for (an earlier job's, or one that comes after the page
// gave up on it) changes nothing.
TEST_F(ImagePagesGuiTest, ResultsOfJobsThePageNoLongerWaitsForAreDropped) {
  RecogniseText(translate, {"当前的文字"});
  // Builds a finished, successful result whose task id belongs to no job of the page, so the id is
  // the only reason to drop it.
  const auto late = [](int type, const char* text) {
    auto msg = std::make_shared<FFMpegFuncMsg>();
    msg->funcType = type;
    msg->taskId = 987654;
    msg->isResult = msg->isTaskFinish = msg->isSuccess = true;
    msg->result["text"] = text;
    return msg;
  };
  // No translation has been started at this point, so the result box has to stay empty.
  translate->OnTaskResult(late(FFMPEG_FUNC_TEXT_TRANSLATE, "迟到的译文"));
  EXPECT_EQ(translate->GetResultText(), L"");
  translate->OnTaskResult(late(FFMPEG_FUNC_IMAGE_OCR, "迟到的识别"));
  EXPECT_EQ(translate->GetSourceText(), L"当前的文字");

  pagestest::OcrGate gate(cloud);
  translate->OnDropFiles({Picture("next.png")});
  ASSERT_TRUE(duitest::RunUntil([&] { return gate.Waiting() == 1; }, kBound));
  // Now the page does wait for a recognition, and the message has the matching type. It still has
  // to be dropped by its task id, and the page has to go on waiting for its own job.
  translate->OnTaskResult(late(FFMPEG_FUNC_IMAGE_OCR, "上一张的识别"));
  EXPECT_TRUE(translate->IsSourceTaskRunning());
  EXPECT_EQ(Pane(translate), IPageToolBoxBase::kPaneWorking);
  EXPECT_EQ(translate->GetSourceText(), L"当前的文字");
  gate.Open({"这一张的识别"});
  ASSERT_TRUE(duitest::RunUntil([&] { return !translate->IsSourceTaskRunning(); }, kBound));
  EXPECT_EQ(translate->GetSourceText(), L"这一张的识别");
}

TEST_F(ImagePagesGuiTest, TranslationSendsTheShownLanguagesAndFillsTheResultBox) {
  RecogniseText(translate, {"你好", "世界"});
  TranslateNow(translate);
  EXPECT_EQ(notices.busyTexts, std::vector<std::wstring>{L"正在翻译"});
  EXPECT_FALSE(notices.busy);
  EXPECT_EQ(translate->GetResultText(), L"[zh>en] 你好\r世界");
  ASSERT_EQ(maker.Calls(kTranslationPath).size(), 1u);
  // The box's \r goes out as \n, and the \n in the reply is turned back into \r for the result
  // box, as the comparison above shows.
  EXPECT_EQ(maker.Calls(kTranslationPath)[0].Field("content"), "你好\n世界");

  // Switching swaps the two selected languages only. Both texts stay where they are until the next
  // translation, which then goes from en to zh.
  Click(translate, L"btn_switch");
  EXPECT_EQ(Sub<CComboUI>(translate, L"combo_src_lan")->GetCurSel(), 1);
  EXPECT_EQ(Sub<CComboUI>(translate, L"combo_dest_lan")->GetCurSel(), 0);
  EXPECT_EQ(translate->GetSourceText(), L"你好\r世界");
  EXPECT_EQ(translate->GetResultText(), L"[zh>en] 你好\r世界");
  TranslateNow(translate);
  EXPECT_EQ(translate->GetResultText(), L"[en>zh] 你好\r世界");

  // Each copy button copies its own box, every character intact.
  SetSource(translate, L"안녕하세요 señor ção 你好");
  Click(translate, L"btn_copy_text");
  EXPECT_EQ(clipboard.text, L"안녕하세요 señor ção 你好");
  Click(translate, L"btn_copy_dest_text");
  // The result box has the same \r to \n conversion on copying as the source box.
  EXPECT_EQ(clipboard.text, L"[en>zh] 你好\n世界");
  EXPECT_EQ(notices.toasts, std::vector<std::wstring>(2, L"已复制到剪贴板"));

  Click(translate, L"btn_clear_text");
  EXPECT_EQ(translate->GetSourceText(), L"");
  // Clearing the source takes its translation away too.
  EXPECT_EQ(translate->GetResultText(), L"");
  EXPECT_NE(std::wstring(Sub<CLabelUI>(translate, L"lbl_text_len")->GetText().GetData())
                .find(L"#007aff}0{/c}"),
            std::wstring::npos);
}

// A translation the service refuses or cannot give leaves the earlier translation and frees
// the window.
TEST_F(ImagePagesGuiTest, FailedTranslationKeepsTheEarlierResult) {
  RecogniseText(translate, {"你好"});
  TranslateNow(translate);
  const std::wstring earlier = translate->GetResultText();
  // An empty earlier result would make the comparisons in the loop meaningless.
  ASSERT_FALSE(earlier.empty());
  struct Case {
    const char* what;
    // Applied to the fake maker service after a first translation has succeeded, so there is a
    // result to lose.
    std::function<void(standin::MakerWebService&)> arrange;
    std::wstring toast;  // the fixed text, then why
  } cases[] = {
      {"language pair refused", [](auto& m) { m.Fail(kTranslationPath, 0, "不支持该语种"); },
       L"翻译失败! 不支持该语种"},
      {"server failure",
       [](auto& m) {
         standin::Reply reply;
         reply.status = 500;
         m.Answer(kTranslationPath, reply);
       },
       L"翻译失败! 服务出错"},
      {"answer without a translation",
       [](auto& m) { m.Succeed(kTranslationPath, Json::Value(Json::objectValue)); },
       L"翻译失败! 服务的应答有误"},
      {"connection dropped",
       [](auto& m) {
         standin::Reply reply;
         reply.kind = standin::Reply::Kind::CloseWithoutReply;
         m.Answer(kTranslationPath, reply);
       },
       L"翻译失败! 与服务的连接中断"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange(maker);
    notices.toasts.clear();
    TranslateNow(translate);
    EXPECT_EQ(notices.toasts, std::vector<std::wstring>{c.toast});
    // A failure has to end the busy state as well, or the window would stay blocked.
    EXPECT_FALSE(notices.busy);
    EXPECT_EQ(translate->GetResultText(), earlier);
  }
}

TEST_F(ImagePagesGuiTest, TranslateChecksTheTextBeforeSendingIt) {
  // Brings the page to its text pane, where the translate button can be clicked.
  RecogniseText(translate, {"x"});
  // An empty text is refused with a toast and 5001 characters with a message box, while exactly
  // 5000 are sent. Three blanks do not count as empty: they are sent and counted as 3.
  struct Case {
    std::wstring text;
    bool sent;
    const wchar_t* toast;
    bool tip;
    // A piece of the counter's markup, colour and number together: #ff2e2e once the text is over
    // the limit, #007aff up to and including it.
    const wchar_t* counter;
  } cases[] = {
      {L"", false, L"需要翻译的内容为空！", false, L"#007aff}0{/c}"},
      {std::wstring(5001, L'字'), false, nullptr, true, L"#ff2e2e}5001{/c}"},
      {std::wstring(5000, L'字'), true, nullptr, false, L"#007aff}5000{/c}"},
      {L"   ", true, nullptr, false, L"#007aff}3{/c}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    SetSource(translate, c.text);
    translate->UpdateTextLength();
    EXPECT_NE(std::wstring(Sub<CLabelUI>(translate, L"lbl_text_len")->GetText().GetData())
                  .find(c.counter),
              std::wstring::npos);
    // The fake service keeps the calls of earlier cases, so only the growth is compared.
    const std::size_t before = maker.Calls(kTranslationPath).size();
    notices.toasts.clear();
    shell.boxes.clear();
    TranslateNow(translate);
    EXPECT_EQ(maker.Calls(kTranslationPath).size(), before + (c.sent ? 1 : 0));
    EXPECT_EQ(notices.Toasted(c.toast ? c.toast : L"-"), c.toast != nullptr);
    EXPECT_EQ(shell.boxes,
              c.tip ? std::vector<std::wstring>{L"每次最多只能翻译5000个字，请删减后再翻译"}
                    : std::vector<std::wstring>{});
  }
}

TEST_F(ImagePagesGuiTest, ALongRecognisedTextIsShownWholeWithTheLimitTipOnTheTranslationPage) {
  // Longer than the limits shown on both pages, 3000 and 5000, so the two can be compared on the
  // same text.
  const std::string longLine(6000, 'a');
  RecogniseText(translate, {longLine});
  EXPECT_EQ(translate->GetSourceText().size(), 6000u);
  // The tip comes with the recognition itself, before translation is asked for, and the text is
  // not cut to 5000.
  EXPECT_EQ(shell.boxes, std::vector<std::wstring>{L"每次最多只能翻译5000个字，请删减后再翻译"});
  // The OCR page takes it without a word: its limit is for the hand-over.
  shell.boxes.clear();
  RecogniseText(ocr, {longLine});
  EXPECT_EQ(ocr->GetSourceText().size(), 6000u);
  EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(ImagePagesGuiTest, PreviewTakesAThirdOfBothColumnsAndDrawsThePictureFittedAndCentred) {
  auto* preview = Sub<CGifAnimUI>(translate, L"btn_showimage");
  auto* source = Sub<CRichEditUI>(translate, L"richedit_src_text");
  ASSERT_TRUE(preview && source);
  const auto width = [](CControlUI* c) { return c->GetPos().right - c->GetPos().left; };
  // Works out the image string the page should have set. The picture is fitted into the button
  // less a margin on each side, then moved by the margin, because the fit rectangle starts at the
  // inner area's corner and dest at the button's.
  const auto expected = [&](const std::wstring& path, int w, int h) {
    int l = 0, t = 0, r = 0, b = 0;
    const int m = CPageImageTranslate::kPreviewMargin;
    CalcCenteredFitRect(w, h, width(preview) - 2 * m,
                        preview->GetPos().bottom - preview->GetPos().top - 2 * m, l, t, r, b);
    return L"file='" + path + L"' dest='" + std::to_wstring(l + m) + L"," + std::to_wstring(t + m) +
           L"," + std::to_wstring(r + m) + L"," + std::to_wstring(b + m) + L"'";
  };
  // Waits until the layout has come to rest: working the column width out again from the current
  // widths gives the width it already has, and the image string matches that size. Changing one
  // column changes the other, so a single layout pass may not be enough.
  const auto settled = [&](const std::wstring& path, int w, int h) {
    return duitest::RunUntil(
        [&] {
          host.pm.UpdateLayout();
          return width(preview) == PreviewColumnWidth(width(source), width(preview)) &&
                 std::wstring(preview->GetBkImage().GetData()) == expected(path, w, h);
        },
        kBound);
  };
  struct Case {
    const char* name;
    int w;
    int h;
  } cases[] = {{"small.png", 120, 60}, {"wide.png", 3000, 400}, {"tall.png", 200, 2400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.SetOcrLines({c.name});
    const std::wstring path = Picture(c.name, c.w, c.h);
    Recognise(translate, path);
    ASSERT_TRUE(settled(path, c.w, c.h))
        << platform::WideToUtf8String(preview->GetBkImage().GetData());
  }
  // A wider window widens the column and draws the picture again.
  const int before = width(preview);
  host.GetHWND()->resize(1400, 720);
  // tall.png was the last picture of the loop, so it is the one that has to be drawn again at the
  // new size.
  ASSERT_TRUE(settled(folder.Wide("tall.png"), 200, 2400))
      << width(preview) << " " << width(source) << " " << host.GetHWND()->width();
  EXPECT_GT(width(preview), before);

  // A click opens the picture in the desktop's viewer, once it is still there.
  duitest::ClickControl(host.GetHWND(), preview);
  EXPECT_EQ(shell.opened, std::vector<std::wstring>{folder.Wide("tall.png")});
  std::filesystem::remove(folder.Utf8("tall.png"));
  host.pm.UpdateLayout();
  // Called directly, as removing a file does not by itself make the page look again. With the file
  // gone, the image has to be cleared.
  translate->FitPreviewImage();
  EXPECT_EQ(std::wstring(preview->GetBkImage().GetData()), L"")
      << width(preview) << " " << width(source);
  duitest::ClickControl(host.GetHWND(), preview);
  // Still the one entry from the first click: a picture that is gone is not handed to the viewer.
  EXPECT_EQ(shell.opened.size(), 1u);
}

TEST_F(ImagePagesGuiTest, APictureNameWithAnApostropheStillNamesTheWholeFile) {
  cloud.SetOcrLines({"x"});
  const std::wstring path = Picture("it's.png");
  Recognise(translate, path);
  auto* preview = Sub<CGifAnimUI>(translate, L"btn_showimage");
  ASSERT_TRUE(duitest::RunUntil(
      [&] {
        host.pm.UpdateLayout();
        return !preview->GetBkImage().IsEmpty();
      },
      kBound));
  TDrawInfo info;
  // The image string puts the path between apostrophes, as in file='...', so the one in it's.png
  // could end the name early. Reading it back with the parser shows whether the whole path
  // survives.
  ASSERT_TRUE(ParseDrawInfo(preview->GetBkImage(), info));
  EXPECT_EQ(std::wstring(info.sFile.GetData()), path);
  // dest follows the file in the string, so it would be lost if the name were cut at its
  // apostrophe.
  EXPECT_TRUE(info.bHasDest);
}

}  // namespace
