/*
 * Drives the text and document translation pages in one window, with real jobs that talk to fake
 * web services. A click or a dropped file goes to the page, which answers at once or starts a job;
 * the job calls the service, and its message returns through the route of the page's kind to
 * OnTaskResult. Tests script the service's answer first, act, wait for the busy notice, pane or
 * toast to change, and then compare texts, toasts, message boxes and recorded calls. A gate can
 * hold the document service so that a test acts while a reading is under way.
 */
#include "pages/PageDocTranslate.h"
#include "pages/PageTextTranslate.h"

#include "base/AppPaths.h"
#include "base/JsonHelper.h"
#include "duilib/DropListKeys.h"
#include "duilib/TestWindow.h"
#include "duilib/UIButton.h"
#include "duilib/UICombo.h"
#include "duilib/UILabel.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UITabLayout.h"
#include "media/ProcessingWorkFunctions.h"
#include "net/DataPostMgr.h"
#include "pages/DocTranslateRules.h"
#include "pages/PagesGuiSupport.h"
#include "pages/PagesServiceSupport.h"
#include "pages/PagesTestRuntime.h"
#include "pages/ToolBoxRules.h"
#include "pages/ToolBoxTestSupport.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"
#include "ui/CustomCtrlBuildCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace DuiLib;
using standin::Reply;
using testing_support::TempFolder;

namespace {

// The three pages share one tab body, which shows one at a time, so a page has to be selected
// before its controls can be clicked.
const wchar_t kTranslateHostXml[] =
    LR"(<Window size="1000,700">
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="16" bold="true"/>
  <Font id="2" name="Noto Sans CJK SC" size="12"/>
  <Font id="3" name="Noto Sans CJK SC" size="14"/>
  <TabLayout name="tab_body">
    <TextTranslatePage name="page_text_translate"/>
    <DocTranslatetPage name="page_doc_translate"/>
    <ImageTranslatePage name="page_image_translate"/>
  </TabLayout>
</Window>)";

// An upper bound in milliseconds for waits on jobs and services; a wait ends as soon as its
// condition holds.
constexpr int kTranslateBound = 60000;
const wchar_t kBusyRefusal[] = L"当前任务还未完成，请稍后再添加文件";

// The array is created before the loop, so a document without lines is sent as an empty array and
// not as null.
Json::Value DocumentLines(const std::vector<std::string>& lines) {
  Json::Value data;
  data["string"] = Json::Value(Json::arrayValue);
  for (const std::string& line : lines) data["string"].append(line);
  return data;
}

// The document service behind a gate: each reading answers with the gate's lines.
class DocumentGate : public pagestest::LineGate {
 public:
  // The handler keeps a share of the gate's state and not the gate itself, so a service thread may
  // still be answering after the gate is destroyed. Destroying an unopened gate opens it with no
  // lines.
  explicit DocumentGate(standin::MakerWebService& maker) {
    maker.Handle("office/read", [hold = Holder()](const standin::ServiceCall&) {
      return standin::MakerWebService::SuccessReply(DocumentLines(hold()));
    });
  }
};

Json::Value Translated(const std::string& text) {
  Json::Value data;
  data["Translated"] = text;
  return data;
}

// Searches the whole queue, so a match shows that such an event is there, not which action put it
// there.
bool EventQueued(const std::string& name) {
  const auto events = DataPostMgr::Instance().QueuedEvents();
  return std::any_of(events.begin(), events.end(),
                     [&](const auto& event) { return event->event == name; });
}

class TranslatePagesGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pagestest::PreparePagesProgram(); }

  void SetUp() override {
    ASSERT_TRUE(jobs.Ready());
    pagestest::UseSkins();
    ASSERT_TRUE(pagestest::StartFakeServices(maker, cloud));
    // Set before the window opens, so that the pages find the test's own folder as the store from
    // the start.
    SetStorePath(store.wstr());
    RegisterProcessingWorkFunctions();
    ASSERT_TRUE(host.Open(1000, 700));
    text = dynamic_cast<CPageTextTranslate*>(host.pm.FindControl(L"page_text_translate"));
    doc = dynamic_cast<CPageDocTranslate*>(host.pm.FindControl(L"page_doc_translate"));
    ASSERT_TRUE(text && doc);
    // The main window gives each page its kind once its skin is built.
    text->SetPageKind(PAGE_KIND_TEXT_TRANSLATE);
    doc->SetPageKind(PAGE_KIND_DOC_TRANSLATE);
    jobs.Route(PAGE_KIND_TEXT_TRANSLATE,
               [this](const std::shared_ptr<FFMpegFuncMsg>& msg) { text->OnTaskResult(msg); });
    // Each message is also kept, so that a test can hand a copy of it to the page again later.
    jobs.Route(PAGE_KIND_DOC_TRANSLATE, [this](const std::shared_ptr<FFMpegFuncMsg>& msg) {
      docMessages.push_back(msg);
      doc->OnTaskResult(msg);
    });
  }
  // The gate goes first, since its destruction lets held readings answer; otherwise a job would
  // sit in the gate until the gate's own time limit. The routes capture this fixture and lead to
  // pages in the window, so both stay until no task is left.
  void TearDown() override {
    gate.reset();
    duitest::RunUntil([this] { return jobs.Tasks().GetTaskCount() == 0; }, kTranslateBound);
    jobs.Route(PAGE_KIND_TEXT_TRANSLATE, nullptr);
    jobs.Route(PAGE_KIND_DOC_TRANSLATE, nullptr);
    host.DestroyWindow();
  }

  void Show(CControlUI* page) {
    static_cast<CTabLayoutUI*>(host.pm.FindControl(L"tab_body"))->SelectItem(page);
    host.pm.UpdateLayout();
  }
  template <class T>
  T* In(CControlUI* page, const wchar_t* name) {
    // The cast is unchecked: T has to be the type the page's layout gives that name. A name that
    // is not found yields null.
    return static_cast<T*>(host.pm.FindSubControlByName(page, name));
  }
  CRichEditUI* Source(CControlUI* page) { return In<CRichEditUI>(page, L"richedit_src_text"); }
  CRichEditUI* Result(CControlUI* page) { return In<CRichEditUI>(page, L"richedit_dest_text"); }
  std::wstring SourceText(CControlUI* page) { return Source(page)->GetText().GetData(); }
  std::wstring ResultText(CControlUI* page) { return Result(page)->GetText().GetData(); }
  int Pane() { return In<CTabLayoutUI>(doc, L"tab_workspace")->GetCurSel(); }
  bool FileButtonShown() { return In<CControlUI>(doc, L"btn_select_file_1")->IsVisible(); }
  // A hidden control fails here instead of taking a click no user could make. The assertion leaves
  // only this helper; the calling test goes on.
  void Click(CControlUI* page, const wchar_t* name) {
    Show(page);
    CControlUI* control = In<CControlUI>(page, name);
    ASSERT_TRUE(control && control->IsVisible()) << platform::WideToUtf8String(name);
    duitest::ClickControl(host.GetHWND(), control);
  }
  // Clicks translate and waits for the busy notice to end.
  void TranslateAndWait(CControlUI* page) {
    Click(page, L"btn_text_translate");
    // Must be called for a click whose outcome is final once no busy notice stands. This is also
    // met when the page refuses the text and sends nothing.
    ASSERT_TRUE(duitest::RunUntil([this] { return !notices.busy; }, kTranslateBound));
  }
  // Writing to a name used before replaces the content under the same path, which is how the tests
  // offer a changed file again.
  std::wstring Write(const std::string& name, const std::string& bytes) {
    folder.Write(name, bytes);
    return folder.Wide(name);
  }
  void Drop(const std::wstring& path) { doc->OnDropFiles({path}); }
  bool WaitForToast(const std::wstring& toast) {
    return duitest::RunUntil([&] { return notices.Toasted(toast); }, kTranslateBound);
  }
  // Empty when no box was shown, as back() on an empty vector would be undefined.
  std::wstring LastBox() const { return shell.boxes.empty() ? L"" : shell.boxes.back(); }

  pagestest::JobRuntime jobs;
  pagestest::RecordingNotices notices;
  pagestest::RecordingShell shell;
  pagestest::ScriptedDialogs dialogs;
  pagestest::RecordingClipboard clipboard;
  standin::MakerWebService maker;
  standin::CloudServices cloud;
  // Made only by tests that need to hold a reading, and a pointer so that TearDown can open it
  // before it drains the jobs.
  std::unique_ptr<DocumentGate> gate;
  TempFolder store;
  TempFolder folder;
  duitest::TestWindow host{kTranslateHostXml, CustomCtrlBuildCallback::Instance()};
  CPageTextTranslate* text = nullptr;
  CPageDocTranslate* doc = nullptr;
  std::vector<std::shared_ptr<FFMpegFuncMsg>> docMessages;
};

TEST_F(TranslatePagesGuiTest, TextIsTranslatedBetweenTheChosenLanguagesAndEitherBoxIsCopied) {
  // The answer breaks its line with LF and the source below with CR, so both directions of the
  // conversion are covered by one request.
  maker.Succeed("home/translation", Translated("Olá ñ ç 안녕\nHello"));
  Source(text)->SetText(L"你好\r世界");
  Show(text);
  // Source 简体中文 and target 英文 at the start; the swap exchanges them and leaves the texts.
  auto* src = In<CComboUI>(text, L"combo_src_lan");
  auto* dest = In<CComboUI>(text, L"combo_dest_lan");
  EXPECT_EQ(std::wstring(src->GetText()), L"简体中文");
  EXPECT_EQ(std::wstring(dest->GetText()), L"英文");
  Click(text, L"btn_switch");
  EXPECT_EQ(std::wstring(src->GetText()), L"英文");
  EXPECT_EQ(std::wstring(dest->GetText()), L"简体中文");
  EXPECT_EQ(SourceText(text), L"你好\r世界");
  Click(text, L"btn_switch");
  // Picks the target whose code the service must receive as "ja" further down; the source is back
  // at 简体中文 after the second swap and goes out as "zh".
  dest->SelectItem(3);

  Click(text, L"btn_text_translate");
  ASSERT_FALSE(notices.busyTexts.empty());
  EXPECT_EQ(notices.busyTexts.back(), L"正在翻译");
  ASSERT_TRUE(duitest::RunUntil([this] { return !notices.busy; }, kTranslateBound));
  // The LF of the answer has become a CR in the box.
  EXPECT_EQ(ResultText(text), L"Olá ñ ç 안녕\rHello");
  const auto call = maker.Calls("home/translation").back();
  // On the way out the CR of the box has become LF, so the service never sees the box's own line
  // breaks.
  EXPECT_EQ(call.Field("content"), "你好\n世界");
  EXPECT_EQ(call.Field("from"), "zh");
  EXPECT_EQ(call.Field("to"), "ja");
  EXPECT_TRUE(EventQueued("text_translation"));
  EXPECT_TRUE(EventQueued("text_translation_success"));

  // The boxes break lines with CR; pasted elsewhere, lines break with LF.
  Click(text, L"btn_copy_dest_text");
  EXPECT_EQ(clipboard.text, L"Olá ñ ç 안녕\nHello");
  Click(text, L"btn_copy_text");
  EXPECT_EQ(clipboard.text, L"你好\n世界");
  // One toast for each of the two copies, counted before the list is cleared below.
  EXPECT_EQ(std::count(notices.toasts.begin(), notices.toasts.end(), L"已复制到剪贴板"), 2);

  Click(text, L"btn_clear_text");
  EXPECT_EQ(SourceText(text), L"");
  EXPECT_EQ(ResultText(text), L"");
  EXPECT_EQ(std::wstring(In<CLabelUI>(text, L"lbl_text_len")->GetText()), TextLengthLabel(0, 5000));

  // With nothing to copy, what the user had on the clipboard stays there, and the page says
  // so; a clipboard that refuses the text is not reported as copied.
  notices.toasts.clear();
  // The count is compared as well as the text, because writing the same text again would leave the
  // text unchanged and go unnoticed.
  const int copies = clipboard.copies;
  Click(text, L"btn_copy_dest_text");
  Click(text, L"btn_copy_text");
  EXPECT_EQ(clipboard.copies, copies);
  EXPECT_EQ(clipboard.text, L"你好\n世界");
  EXPECT_EQ(notices.toasts, std::vector<std::wstring>(2, kNothingToCopy));
  // A blank, a CR and an ideographic space count as nothing to copy, just like an empty box.
  Source(text)->SetText(L" \r\u3000", true);
  Click(text, L"btn_copy_text");
  EXPECT_EQ(clipboard.copies, copies);
  Source(text)->SetText(L"再见", true);
  // The source now holds real text, so the last copy gets past the blank check and fails at the
  // clipboard itself.
  clipboard.refuse = true;
  Click(text, L"btn_copy_text");
  EXPECT_EQ(notices.toasts.back(), kCopyFailed);
}

TEST_F(TranslatePagesGuiTest, TranslateButtonOnEveryKindOfTextAndAnswer) {
  const std::wstring limit(5000, L'字');
  // The limit counts as allowed: 5000 units are sent, 5001 bring up the tip and start no job. Text
  // of blanks only is sent too, although the copy button treats it as nothing.
  const struct {
    const char* name;
    std::wstring source;
    std::function<void()> arrange;
    bool sent;
    std::wstring toast;  // empty: none expected
    bool overLimitTip;
    std::wstring result;  // the result box afterwards
  } cases[] = {
      {"empty", L"", [] {}, false, L"需要翻译的内容为空！", false, L"上一次的译文"},
      {"one unit over the limit", limit + L"字", [] {}, false, L"", true, L"上一次的译文"},
      {"exactly the limit", limit, [&] { maker.Succeed("home/translation", Translated("ok")); },
       true, L"", false, L"ok"},
      {"blanks only are sent", L"   ", [&] { maker.Succeed("home/translation", Translated(" ")); },
       true, L"", false, L" "},
      {"language pair refused", L"你好", [&] { maker.Fail("home/translation", 0, "不支持该语种"); },
       true, L"翻译失败! 不支持该语种", false, L"上一次的译文"},
      {"server error", L"你好", [&] { maker.Answer("home/translation", Reply::Status(500)); }, true,
       L"翻译失败! 服务出错", false, L"上一次的译文"},
      {"answer without a translation", L"你好",
       [&] { maker.Answer("home/translation", Reply::Status(200, R"({"code":1,"msg":"ok"})")); },
       true, L"翻译失败! 服务的应答有误", false, L"上一次的译文"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // An earlier translation is put in the box first, so that each refusal or failure can be seen
    // to leave it alone and each success to replace it.
    Result(text)->SetText(L"上一次的译文");
    Source(text)->SetText(c.source.c_str());
    notices.toasts.clear();
    shell.boxes.clear();
    // Calls and starts add up over the whole table, so each case compares with the numbers from
    // just before its click.
    const std::size_t callsBefore = maker.Calls("home/translation").size();
    const int startsBefore = jobs.starts;
    TranslateAndWait(text);
    // The busy notice can end before the job has left the task manager. Waiting for that keeps one
    // case's job out of the next case.
    ASSERT_TRUE(duitest::RunUntil([&] { return !c.sent || jobs.Tasks().GetTaskCount() == 0; },
                                  kTranslateBound));
    EXPECT_EQ(jobs.starts - startsBefore, c.sent ? 1 : 0);
    if (c.sent) {
      ASSERT_EQ(maker.Calls("home/translation").size(), callsBefore + 1);
      EXPECT_EQ(platform::Utf8ToWideString(maker.Calls("home/translation").back().Field("content")),
                c.source);
    }
    // An empty toast means none is expected, so the lookup of the empty text has to come back
    // false.
    EXPECT_EQ(notices.Toasted(c.toast), !c.toast.empty());
    EXPECT_EQ(!shell.boxes.empty(), c.overLimitTip);
    if (c.overLimitTip) {
      EXPECT_NE(LastBox().find(L"5000"), std::wstring::npos) << LastBox();
    }
    EXPECT_EQ(SourceText(text), c.source);
    EXPECT_EQ(ResultText(text), c.result);
    EXPECT_FALSE(notices.busy);
  }
}

TEST_F(TranslatePagesGuiTest, TextDocumentsOfEveryEncodingAndTheOnesThatCannotBeTaken) {
  // Above the translation limit of 5000 but far below the file size limit, so only the length of
  // the text is in question.
  const std::string eightThousand(8000, 'w');
  const struct {
    const char* name;
    const char* file;
    // Held as a string with an explicit length where needed: the "not text" bytes begin with a
    // zero, and a plain literal would end there and turn into an empty file.
    std::string bytes;
    std::wstring shown;    // empty: refused, the earlier text stays
    std::wstring message;  // toast or message box of a refusal
  } cases[] = {
      {"UTF-8", "说明.txt", "第一行\n第二行", L"第一行\r第二行", L""},
      {"UTF-8 with its mark", "bom.txt",
       "\xEF\xBB\xBF"
       "Olá",
       L"Olá", L""},
      {"UTF-16LE with its mark", "le.txt", std::string("\xFF\xFE\x60\x4F\x7D\x59", 6), L"你好",
       L""},
      {"UTF-16BE with its mark", "be.txt", std::string("\xFE\xFF\x4F\x60\x59\x7D", 6), L"你好",
       L""},
      {"code page 936", "gbk.txt", "\xC4\xE3\xBA\xC3", L"你好", L""},
      {"extension in capitals", "LOUD.TXT", "shout", L"shout", L""},
      {"longer than the limit, shown whole without a tip", "long.txt", eightThousand,
       std::wstring(8000, L'w'), L""},
      {"not text", "binary.txt", std::string("\x00\x01\x02\xFF\xFE\x80", 6), L"",
       L"无法识别该文件的文字编码，原有文本未改动"},
      {"empty", "empty.txt", "", L"", EmptyDocumentText()},
      {"blanks only", "blank.txt", " \n\t\xE3\x80\x80", L"", EmptyDocumentText()},
      {"one byte over 2 MiB", "huge.txt", std::string(kDocumentFileLimit + 1, 'a'), L"",
       L"上传的文档大小不能超过2M"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Put back before each case, so a refused file can be told from one that replaced the text.
    Source(doc)->SetText(L"用户原来的文字");
    notices.toasts.clear();
    shell.boxes.clear();
    Drop(Write(c.file, c.bytes));
    // Plain text files are read without a job, whether taken or refused, so the count stays at 0
    // through the whole table.
    EXPECT_EQ(jobs.starts, 0);
    if (!c.shown.empty()) {
      EXPECT_EQ(SourceText(doc), c.shown);
      EXPECT_EQ(Pane(), IPageToolBoxBase::kPaneText);
      EXPECT_TRUE(FileButtonShown());
      EXPECT_TRUE(shell.boxes.empty()) << platform::WideToUtf8String(LastBox());
      EXPECT_TRUE(EventQueued("doc_translation"));
    } else {
      EXPECT_EQ(SourceText(doc), L"用户原来的文字");
      // Some refusals come as a toast and some as a message box; the table does not say which, and
      // either one is accepted.
      EXPECT_TRUE(notices.Toasted(c.message) || LastBox() == c.message);
    }
  }
  // The long text went in whole; translating it is what the limit refuses.
  Drop(folder.Wide("long.txt"));
  ASSERT_EQ(SourceText(doc).size(), 8000u);
  shell.boxes.clear();
  // The 8000 characters were taken without a tip; it comes only now, and no job starts.
  Click(doc, L"btn_text_translate");
  EXPECT_NE(LastBox().find(L"5000"), std::wstring::npos);
  EXPECT_EQ(jobs.starts, 0);
  // The same file again, changed since: it is taken again.
  Drop(Write("long.txt", "改过的"));
  // Compared as a bool, so a failure prints the short message and not thousands of characters.
  EXPECT_TRUE(SourceText(doc) == L"改过的") << "the changed file was not taken again";
}

TEST_F(TranslatePagesGuiTest, WordDocumentTextThenItsTranslation) {
  maker.Succeed("office/read", DocumentLines({"第一段", "second"}));
  maker.Succeed("home/translation", Translated("First paragraph\nsecond\n"));
  // These bytes are no real document. That is enough because the file is sent to the service as it
  // is, which the check of the uploaded part confirms, and the text comes from the scripted
  // answer.
  const std::wstring report = Write("季度报告.docx", "PK\x03\x04 word bytes");
  // What the scripted file dialog returns when the button is clicked.
  dialogs.openPaths = {report};
  Show(doc);
  EXPECT_EQ(Pane(), IPageToolBoxBase::kPaneStart);
  Click(doc, L"btn_select_file");
  ASSERT_TRUE(
      duitest::RunUntil([this] { return Pane() == IPageToolBoxBase::kPaneText; }, kTranslateBound));
  // Each line the service returns is followed by a CR, the last one included.
  EXPECT_EQ(SourceText(doc), L"第一段\rsecond\r");
  EXPECT_TRUE(FileButtonShown());
  EXPECT_EQ(maker.Calls("office/read").back().Part("file")->data, "PK\x03\x04 word bytes");
  EXPECT_TRUE(EventQueued("doc_translation"));

  TranslateAndWait(doc);
  EXPECT_EQ(ResultText(doc), L"First paragraph\rsecond\r");
  EXPECT_TRUE(EventQueued("doc_translation_success"));

  // A document read at its size limit is taken; its text over the translation limit is shown
  // whole with the tip at once.
  maker.Succeed("office/read", DocumentLines({std::string(7999, 'x')}));
  shell.boxes.clear();
  // The file has exactly the largest size allowed; one byte more is refused in the test of text
  // documents. The 7999 characters of the answer and the CR after them make the 8000 waited for
  // below.
  Drop(Write("exact.docx", std::string(kDocumentFileLimit, 'd')));
  ASSERT_TRUE(
      duitest::RunUntil([this] { return SourceText(doc).size() == 8000; }, kTranslateBound));
  // Exactly one box: the tip must not come up twice for one document.
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_NE(LastBox().find(L"5000"), std::wstring::npos);
}

TEST_F(TranslatePagesGuiTest, FailedWordDocumentsLeaveThePaneAndTextAsTheyWere) {
  // A toast is the general failure text followed by a space and the reason. When the job cannot
  // even start there is no reason to add, and the general text stands alone.
  const struct {
    const char* name;
    bool fromTextPane;
    std::function<void()> answer;
    std::wstring toast;
  } cases[] = {
      {"refused on the start pane", false, [&] { maker.Fail("office/read", 0, "文件已加密"); },
       CPageDocTranslate::kReadFailed + std::wstring(L" 文件已加密")},
      {"refused over a text", true, [&] { maker.Fail("office/read", 0, "文件已加密"); },
       CPageDocTranslate::kReadFailed + std::wstring(L" 文件已加密")},
      {"server error", true, [&] { maker.Answer("office/read", Reply::Status(502)); },
       CPageDocTranslate::kReadFailed + std::wstring(L" 服务出错")},
      {"no text in it", true,
       [&] {
         maker.Succeed("office/read", DocumentLines({"", " "}));
       },
       EmptyDocumentText()},
      {"the job cannot start", true, [&] { jobs.refuse = true; }, CPageDocTranslate::kReadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pane and the file button are set by hand to what the user would have had before. A
    // reading switches to the working pane and hides the button, so both must be brought back when
    // it fails.
    In<CTabLayoutUI>(doc, L"tab_workspace")->SelectItem(c.fromTextPane ? 2 : 0);
    In<CControlUI>(doc, L"btn_select_file_1")->SetVisible(c.fromTextPane);
    Source(doc)->SetText(L"用户原来的文字");
    notices.toasts.clear();
    c.answer();
    // The same path is offered in each round, so a reading that failed must not make the page
    // treat the file as already taken.
    Drop(Write("locked.docx", "PK\x03\x04 encrypted"));
    ASSERT_TRUE(WaitForToast(c.toast));
    EXPECT_EQ(Pane(), c.fromTextPane ? 2 : 0);
    EXPECT_EQ(FileButtonShown(), c.fromTextPane);
    EXPECT_EQ(SourceText(doc), L"用户原来的文字");
    // Only the last case sets this; putting it back here keeps the table free to grow after it.
    jobs.refuse = false;
  }
}

TEST_F(TranslatePagesGuiTest, FilesOfferedWhileADocumentIsReadAreRefusedAndLateAnswersDropped) {
  gate = std::make_unique<DocumentGate>(maker);
  Source(doc)->SetText(L"用户原来的文字");
  Drop(Write("a.docx", "PK first"));
  // Checked without waiting: the page changes to the working pane within the drop itself, before
  // the service has answered.
  EXPECT_EQ(Pane(), IPageToolBoxBase::kPaneWorking);
  EXPECT_FALSE(FileButtonShown());
  // From here on the reading is known to be held inside the service, so the second drop surely
  // arrives in the middle of it.
  ASSERT_TRUE(duitest::RunUntil([this] { return gate->Waiting() == 1; }, kTranslateBound));

  Drop(Write("b.txt", "second file"));
  EXPECT_TRUE(notices.Toasted(kBusyRefusal));
  // b.txt needs no service and could have been shown at once, so an unchanged text shows that the
  // refusal comes before the file is used.
  EXPECT_EQ(SourceText(doc), L"用户原来的文字");
  EXPECT_EQ(jobs.starts, 1);

  gate->Open({"第一个文档"});
  ASSERT_TRUE(
      duitest::RunUntil([this] { return Pane() == IPageToolBoxBase::kPaneText; }, kTranslateBound));
  EXPECT_EQ(SourceText(doc), L"第一个文档\r");

  // The user moves on to a text file; an answer of the earlier reading that comes after it
  // (repeated, or late) changes nothing.
  Drop(folder.Wide("b.txt"));
  // The file that was refused during the reading is taken now; the refusal must not have marked it
  // as already seen.
  EXPECT_EQ(SourceText(doc), L"second file");
  ASSERT_FALSE(docMessages.empty());
  // A copy of the real message, so its task id and type are those of the finished reading and only
  // the text differs. The original in the list stays as it was.
  auto late = std::make_shared<FFMpegFuncMsg>(*docMessages.back());
  late->result["text"] = "迟到的文字";
  doc->OnTaskResult(late);
  // The failed variant is tried too: taken seriously, it would show the failure toast or change
  // the pane, which the checks below rule out.
  late->isSuccess = false;
  doc->OnTaskResult(late);
  EXPECT_EQ(SourceText(doc), L"second file");
  EXPECT_EQ(Pane(), IPageToolBoxBase::kPaneText);
  EXPECT_FALSE(notices.Toasted(CPageDocTranslate::kReadFailed));
}

TEST_F(TranslatePagesGuiTest, ALateTranslationOfAnEarlierRequestIsDropped) {
  maker.Succeed("home/translation", Translated("first"));
  Source(text)->SetText(L"一");
  TranslateAndWait(text);
  ASSERT_EQ(ResultText(text), L"first");
  // Built by hand and delivered when the page has no request open, since TranslateAndWait has
  // already seen the first one end.
  auto late = std::make_shared<FFMpegFuncMsg>();
  late->funcType = FFMPEG_FUNC_TEXT_TRANSLATE;
  late->taskId = 1;
  late->isResult = late->isTaskFinish = true;
  // Both outcomes have to be dropped: a success would put "stale" in the box, a failure would show
  // the toast.
  for (bool ok : {true, false}) {
    late->isSuccess = ok;
    late->result["text"] = "stale";
    text->OnTaskResult(late);
  }
  EXPECT_EQ(ResultText(text), L"first");
  EXPECT_FALSE(notices.Toasted(L"翻译失败!"));
}

// The language drop lists of the three translation pages from the keys: a look down the list is
// no choice, Escape keeps the language it opened with, Tab chooses and moves on.
TEST_F(TranslatePagesGuiTest, EscapeInALanguageListKeepsItTabChoosesAndMovesOn) {
  // Keys go to the active window, so the host has to be active before they are sent.
  host.GetHWND()->activateWindow();
  for (const wchar_t* page :
       {L"page_text_translate", L"page_doc_translate", L"page_image_translate"}) {
    for (const wchar_t* name : {L"combo_src_lan", L"combo_dest_lan"}) {
      SCOPED_TRACE(platform::WideToUtf8String(std::wstring(page) + L" " + name));
      // Runs for six lists, two on each of the three pages. The image page has no pointer in the
      // fixture, so each page is looked up by name.
      duitest::ExpectDropListKeys(host.pm, In<CComboUI>(host.pm.FindControl(page), name));
    }
  }
}

}  // namespace
