#include "pages/SpeechEditorHandOver.h"

#include "Task/FFMpegFuncMsg.h"
#include "duilib/TestWindow.h"
#include "duilib/UILabel.h"
#include "duilib/UIOption.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UITabLayout.h"
#include "pages/MainWnd.h"
#include "pages/MainWndRules.h"
#include "pages/MainWndTestHost.h"
#include "pages/PageImageOcrText.h"
#include "pages/PagesControls.h"
#include "pages/PagesGuiSupport.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"
#include "tts/PageTextToAudio.h"
#include "tts/TtsControls.h"
#include "ui/PageTaskHandOver.h"
#include "ui/UIMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace DuiLib;

namespace {

// The recognised text of the OCR page handed to the text-to-speech editor, both pages in the
// real main window.
class SpeechHandOverGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pagestest::UseSkins();
    RegisterTtsControls();
    RegisterPagesControls();
    wnd = std::make_shared<MainWnd>(host);
    ASSERT_TRUE(wnd->Create(nullptr, 0, 0));
    wnd->ShowWindow(true, true);
    UIMgr::Instance().SetMainWnd(wnd, {});
    ocr = dynamic_cast<CPageImageOcrText*>(wnd->GetPageOfTool(PAGE_KIND_IMAGE_OCR));
    tts = dynamic_cast<CPageTextToAudio*>(wnd->GetPageOfTool(PAGE_KIND_TEXT_TO_AUDIO));
    ASSERT_TRUE(ocr && tts);
    ASSERT_TRUE(wnd->SelectTool(PAGE_KIND_IMAGE_OCR));
  }
  void TearDown() override {
    UIMgr::Instance().SetMainWnd(nullptr, {});
    if (wnd && wnd->GetHWND()) wnd->DestroyWindow();
    wnd.reset();
    duitest::RunUntil([] { return false; }, 1);
  }

  // The page shown now is the tool's.
  bool Showing(int tool) {
    auto* body = static_cast<CTabLayoutUI*>(wnd->GetPaintManager().FindControl(L"tab_body"));
    return body && body->GetCurSel() == MainWndRules::TabItemOfTool(tool);
  }
  void HandOver(const std::wstring& recognised) {
    static_cast<CRichEditUI*>(ocr->FindSubControl(L"richedit_src_text"))
        ->SetText(recognised.c_str(), true);
    TNotifyUI click;
    click.sType = DUI_MSGTYPE_CLICK;
    click.pSender = ocr->FindSubControl(L"btn_text_to_audio");
    ASSERT_TRUE(click.pSender);
    ocr->OnTextToAudio(&click);
  }

  pagestest::FakeMainWndHost host;
  pagestest::RecordingNotices notices;
  pagestest::RecordingShell shell;
  std::shared_ptr<MainWnd> wnd;
  CPageImageOcrText* ocr = nullptr;
  CPageTextToAudio* tts = nullptr;
};

TEST_F(SpeechHandOverGuiTest, TheTextGoesToAnEmptyEditorAndTheSpeechPageShows) {
  tts->SelectInputTab(1);
  HandOver(L"识别出的第一段文字\r第二段");
  EXPECT_EQ(tts->Controller().GetText(), L"识别出的第一段文字\r第二段");
  EXPECT_TRUE(Showing(PAGE_KIND_TEXT_TO_AUDIO));
  auto* textTab = dynamic_cast<COptionUI*>(tts->FindSubControl(L"opt_text_to_audio"));
  ASSERT_TRUE(textTab);
  EXPECT_TRUE(textTab->IsSelected());
  EXPECT_TRUE(shell.boxes.empty());
}

// The user's own text in the editor is replaced only when the user agrees.
TEST_F(SpeechHandOverGuiTest, AnEditorHoldingOtherTextIsReplacedOnlyAfterAsking) {
  struct Case {
    const wchar_t* editor;
    int answer;  // 0 OK, 1 Cancel, -1 closed
    bool asked;
    bool replaced;
  } cases[] = {{L"我写了一半的稿子", 1, true, false},
               {L"我写了一半的稿子", -1, true, false},
               {L"我写了一半的稿子", 0, true, true},
               {L"识别出的文字", 0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_TRUE(wnd->SelectTool(PAGE_KIND_IMAGE_OCR));
    tts->Controller().SetText(c.editor, true);
    shell.boxes.clear();
    shell.answer = c.answer;
    HandOver(L"识别出的文字");
    EXPECT_EQ(shell.boxes.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(tts->Controller().GetText(), c.replaced ? L"识别出的文字" : c.editor);
    EXPECT_EQ(Showing(PAGE_KIND_TEXT_TO_AUDIO), c.replaced);
  }
}

// Nothing to hand over, or too much at once: the editor keeps its text and the OCR page stays.
TEST_F(SpeechHandOverGuiTest, NoTextOrTooMuchTextIsNotHandedOver) {
  struct Case {
    std::wstring text;
    const wchar_t* toast;
    bool tip;
    bool handed;
  } cases[] = {{L"", L"没有可以转为语音的文字", false, false},
               {L" \r\n\u3000", L"没有可以转为语音的文字", false, false},
               {std::wstring(3001, L'字'), nullptr, true, false},
               {std::wstring(3000, L'字'), nullptr, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    ASSERT_TRUE(wnd->SelectTool(PAGE_KIND_IMAGE_OCR));
    tts->Controller().SetText(L"编辑器里原来的文字", true);
    shell.answer = 0;
    shell.boxes.clear();
    notices.toasts.clear();
    HandOver(c.text);
    EXPECT_EQ(notices.Toasted(c.toast ? c.toast : L"-"), c.toast != nullptr);
    if (c.tip) {
      ASSERT_EQ(shell.boxes.size(), 1u);
      EXPECT_NE(shell.boxes[0].find(L"3000"), std::wstring::npos);
    }
    EXPECT_EQ(tts->Controller().GetText(), c.handed ? c.text : L"编辑器里原来的文字");
    EXPECT_EQ(Showing(PAGE_KIND_TEXT_TO_AUDIO), c.handed);
  }
}

// The same real main window, looked at for the speech page's own layout.
using SpeechPageLayoutGuiTest = SpeechHandOverGuiTest;

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// At the main window's default size every action of the editor's toolbar and the whole counter
// are shown, inside their bar and the window, with a short count and the longest.
TEST_F(SpeechPageLayoutGuiTest, EveryEditorActionShowsAtTheDefaultWindowSize) {
  CPaintManagerUI& pm = wnd->GetPaintManager();
  const RECT client = wnd->GetClientRect();
  ASSERT_EQ(client.right - client.left, pm.GetInitSize().cx);
  ASSERT_EQ(client.bottom - client.top, pm.GetInitSize().cy);
  ASSERT_TRUE(wnd->SelectTool(PAGE_KIND_TEXT_TO_AUDIO));
  for (const int length : {19, 3001}) {
    SCOPED_TRACE(length);
    tts->Controller().SetText(std::wstring(length, L'字'), true);
    pm.UpdateLayout();
    for (const wchar_t* name :
         {L"btn_import_doc", L"btn_muti_pinyin", L"btn_insert_pause", L"btn_read_number",
          L"btn_insert_audio", L"btn_sensitive_word", L"btn_try_listen_short_text", L"lbl_text_len",
          L"btn_undo", L"btn_redo", L"btn_clear_text"}) {
      SCOPED_TRACE(platform::WideToUtf8String(name));
      CControlUI* control = tts->FindSubControl(name);
      ASSERT_TRUE(control);
      EXPECT_TRUE(control->IsVisible());
      const RECT pos = control->GetPos();
      EXPECT_GT(pos.right - pos.left, 0);
      const RECT bar = control->GetParent()->GetPos();
      EXPECT_TRUE(Inside(pos, bar)) << Describe(pos) << " outside its bar " << Describe(bar);
      EXPECT_TRUE(Inside(pos, client)) << Describe(pos) << " outside the window";
    }
    auto* counter = static_cast<CLabelUI*>(tts->FindSubControl(L"lbl_text_len"));
    const RECT pos = counter->GetPos();
    EXPECT_LE(counter->GetTextSize().cx, pos.right - pos.left)
        << platform::WideToUtf8String(counter->GetText().GetData());
  }
}

}  // namespace

// 导入文本 from the keys in the real main window: whatever the file dialog gave (nothing, a text
// file, one it cannot read, a document read by a job behind the busy notice, or one the job
// fails on) the keys are back on the button, framed, and not on the input tabs above the text.
TEST_F(SpeechHandOverGuiTest, AfterTheImportDialogTheKeysComeBackToItsButton) {
  const struct Case {
    const char* what;
    const char* file;  // empty: the dialog is cancelled
    const char* bytes;
    int jobSucceeds;      // -1: no job runs
    const wchar_t* text;  // the editor's text afterwards
  } cases[] = {
      {"cancelled", "", "", -1, L"原有的文字"},
      {"a text file", "a.txt", "导入的文字", -1, L"导入的文字"},
      {"a file of no known encoding", "b.txt", "caf\xE9 na\xEFve", -1, L"原有的文字"},
      {"a document read", "c.docx", "PK\x03\x04 doc", 1, L"文档的文字\r"},
      {"a document the job fails on", "d.docx", "PK\x03\x04 locked", 0, L"原有的文字"},
  };
  testing_support::TempFolder folder;
  std::vector<int64_t> jobs;
  SetPageDirectTaskStarter([&](int, const std::string&, const std::string&, const std::string&) {
    jobs.push_back(5000 + static_cast<int64_t>(jobs.size()));
    return jobs.back();
  });
  pagestest::ScriptedDialogs dialogs;
  CPaintManagerUI& pm = wnd->GetPaintManager();
  ASSERT_TRUE(wnd->SelectTool(PAGE_KIND_TEXT_TO_AUDIO));
  wnd->GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(wnd->GetHWND()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tts->Controller().SetText(L"原有的文字", true);
    dialogs.openPaths.clear();
    if (*c.file) {
      folder.Write(c.file, c.bytes);
      dialogs.openPaths = {folder.Wide(c.file)};
    }
    const std::size_t jobsBefore = jobs.size();
    ASSERT_TRUE(pm.Navigator().HandKeysTo(tts->FindSubControl(L"btn_import_doc"), true));
    duitest::KeyClick(wnd->GetHWND(), Qt::Key_Return);
    if (c.jobSucceeds >= 0) {
      ASSERT_EQ(jobs.size(), jobsBefore + 1);
      auto msg = std::make_shared<FFMpegFuncMsg>();
      msg->taskId = static_cast<int32_t>(jobs.back());
      msg->isResult = msg->isTaskFinish = true;
      msg->isSuccess = c.jobSucceeds == 1;
      msg->funcType = FFMPEG_FUNC_WORD_PARSE;
      msg->result["text"] = "文档的文字\r";
      tts->OnTaskResult(msg);
    }
    ASSERT_EQ(jobs.size(), jobsBefore + (c.jobSucceeds >= 0 ? 1 : 0));
    EXPECT_EQ(tts->Controller().GetText(), c.text);
    EXPECT_TRUE(duitest::RunUntilFocusOn(pm, L"btn_import_doc"))
        << platform::WideToUtf8String(duitest::FocusName(pm));
    EXPECT_TRUE(pm.Navigator().IsCueShown());
  }
  SetPageDirectTaskStarter({});
}
