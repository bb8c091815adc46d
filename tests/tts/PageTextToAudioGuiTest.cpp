#include "Task/FFMpegFuncMsg.h"
#include "TtsGuiSupport.h"
#include "base/JsonHelper.h"
#include "duilib/UIEdit.h"
#include "duilib/UIList.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "media/QvMediaPlayer.h"
#include "mediafile/TestMedia.h"
#include "net/DataPostMgr.h"
#include "tts/PageTextToAudio.h"
#include "tts/TextToAudioEditUI.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/PageTaskHandOver.h"
#include "ui/TaskListFly.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace tts_test;

// The task list as the page sees it: records what the page hands over.
class RecordingTaskList : public IPageTaskHandOver {
 public:
  explicit RecordingTaskList(std::vector<RecordedJob>& jobs) : _jobs(jobs) {}
  int64_t AddTaskItem(const std::string& extraText, int pageKind, int funcType,
                      const std::string& paramText, const std::string& kindText) override {
    RecordedJob job;
    job.funcType = funcType;
    ParseJson(paramText, job.params);
    job.tag1 = kindText;
    job.tag2 = extraText;
    job.id = 1000 + static_cast<int64_t>(_jobs.size());
    job.listed = pageKind == 0;
    _jobs.push_back(job);
    return job.id;
  }

 private:
  std::vector<RecordedJob>& _jobs;
};

class PageTextToAudioTest : public TtsGuiTest {
 protected:
  void SetUp() override {
    TtsGuiTest::SetUp();
    SetOutputPath(output.wstr() + L"/");
    SetPageTaskHandOver(&taskList);
    SetPageDirectTaskStarter([this](int type, const std::string& params, const std::string& tag1,
                                    const std::string& tag2) {
      RecordedJob job;
      job.funcType = type;
      ParseJson(params, job.params);
      job.tag1 = tag1;
      job.tag2 = tag2;
      job.id = 1000 + static_cast<int64_t>(jobs.size());
      jobs.push_back(job);
      return job.id;
    });
    ASSERT_TRUE(host.Open(1120, 700));
    page = host.Find<CPageTextToAudio>(L"page_tts");
    ASSERT_TRUE(page);
    page->SetPageKind(0);
    page->SelectDefaultAnchor();
    host.pm.UpdateLayout();
    SetTaskListFlyObserver(
        [this](const std::wstring& image, DuiLib::CControlUI* from, TaskListFlyTarget target) {
          EXPECT_EQ(image, L"Public/icon_audio.png");
          EXPECT_EQ(from, page->FindSubControl(L"btn_start_convert"));
          EXPECT_EQ(target, TaskListFlyTarget::kToolTreeNode);
          ++flights;
        });
  }
  void TearDown() override {
    if (DuiLib::IsWindow(host.GetHWND())) host.DestroyWindow();
    SetPageTaskHandOver(nullptr);
    SetPageDirectTaskStarter({});
    SetTaskListFlyObserver({});
    TtsGuiTest::TearDown();
  }
  void Click(const wchar_t* name) {
    DuiLib::CControlUI* control = page->FindSubControl(name);
    ASSERT_TRUE(control) << platform::WideToUtf8String(name);
    host.pm.UpdateLayout();
    duitest::ClickControl(host.GetHWND(), control);
  }
  template <class T = DuiLib::CControlUI>
  T* Control(const wchar_t* name) {
    return dynamic_cast<T*>(page->FindSubControl(name));
  }
  std::wstring EditorText() { return page->Controller().GetText(); }
  // The page's focus and Qt's both on the editor: typed keys land in the text.
  bool EditorHasTheKeys() {
    auto* editor = page->Controller().Editor();
    return host.pm.GetFocus() == editor && editor->GetTextEdit()->hasFocus();
  }

  testing_support::TempFolder output;
  std::vector<RecordedJob> jobs;
  RecordingTaskList taskList{jobs};
  duitest::TestWindow host{kPageHostXml, CustomCtrlBuildCallback::Instance()};
  CPageTextToAudio* page = nullptr;
  // The pictures flown to the task list.
  int flights = 0;
};

TEST_F(PageTextToAudioTest, ConvertsMarkedUpTextWithMusicThroughTheTaskList) {
  EXPECT_EQ(page->TextVoiceId(), "xiaoyun");
  EXPECT_EQ(page->FileVoiceId(), "xiaoyun");
  EXPECT_EQ(std::wstring(Control(L"btn_sel_anchor")->GetText()), L"小云/温柔女声");
  UIMgr::EditorOpeners().selectBgm = [](std::wstring& id, int mode, std::wstring& path) {
    EXPECT_EQ(mode, 1);
    id = L"m1";
    path.clear();
    return true;
  };
  Click(L"btn_sel_bgm");
  EXPECT_EQ(std::wstring(Control(L"btn_sel_bgm")->GetText()), L"轻快");
  EXPECT_TRUE(Control(L"slider_bgm_vol")->IsEnabled());
  Control<DuiLib::COptionUI>(L"opt_output_wav")->Selected(true, true);
  page->Controller().SetText(L"你好[break=500]世界，R&D<1>", true);

  Click(L"btn_start_convert");
  Click(L"btn_start_convert");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(flights, 2);
  const RecordedJob& job = jobs[0];
  EXPECT_TRUE(job.listed);
  EXPECT_EQ(job.funcType, 26);
  EXPECT_EQ(job.tag1, "0");
  EXPECT_EQ(job.tag2, R"({"fileId":"","pageIndex":0,"trylistenmode":0})");
  EXPECT_EQ(job.params["input"].asString(), "你好<break time=\"500ms\"/>世界，R&amp;D&lt;1&gt;");
  EXPECT_EQ(job.params["format"].asString(), "wav");
  EXPECT_EQ(job.params["bg_music"].asString(), "https://cdn.example/m1.mp3");
  EXPECT_EQ(job.params["bg_delay"].asString(), "0");
  EXPECT_FALSE(job.params.isMember("needsentences"));
  for (const char* key : {"ffmpegpath", "channel", "subChannel", "loginToken", "id", "did"}) {
    EXPECT_TRUE(job.params.isMember(key)) << key;
  }
  const std::string out = job.params["output"].asString();
  EXPECT_NE(out.find("/输入文字转语音/你好世界，_"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 4), ".wav");
  // Pressing twice lists two jobs that never write the same file.
  EXPECT_NE(jobs[1].params["output"], job.params["output"]);
  // Each start reports the voice and the catalogue music chosen, each under its own type.
  std::vector<std::string> sounds;
  for (const auto& event : DataPostMgr::Instance().QueuedEvents()) {
    if (event->event == "sound_effects")
      sounds.push_back(event->extras["sound_type"].asString() + ":" +
                       event->extras["sound_id"].asString());
  }
  ASSERT_GE(sounds.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(sounds.end() - 4, sounds.end()),
            (std::vector<std::string>{"3:xiaoyun", "2:m1", "3:xiaoyun", "2:m1"}));
}

TEST_F(PageTextToAudioTest, RefusesWhatCannotBeConvertedInPlainWords) {
  page->Controller().SetText(L"[break=300]", true);
  Click(L"btn_start_convert");
  EXPECT_TRUE(Toasted(L"请输入要转换的文本！"));
  // A text over the limit can arrive by import; it stays, in red, and is not sent.
  page->Controller().SetText(std::wstring(3001, L'长'), true);
  EXPECT_EQ(std::wstring(Control(L"lbl_text_len")->GetText()),
            L"{f 0}{c #ff2e2e}3001{/c}{c #b8b8b9} / 3000{/c}{/f}");
  Click(L"btn_start_convert");
  EXPECT_TRUE(Toasted(L"文本超过3000字，请删减后再转换！"));
  page->Controller().SetText(std::wstring(3000, L'长'), true);
  EXPECT_EQ(std::wstring(Control(L"lbl_text_len")->GetText()),
            L"{f 0}{c #007aff}3000{/c}{c #b8b8b9} / 3000{/c}{/f}");
  // A voice that vanished from the catalogue.
  Control(L"btn_sel_anchor")->SetUserData(L"gone");
  Click(L"btn_start_convert");
  Click(L"btn_try_listen");
  EXPECT_TRUE(Toasted(L"主播不存在！"));
  EXPECT_TRUE(jobs.empty());
  EXPECT_EQ(flights, 0);
  EXPECT_EQ(EditorText(), std::wstring(3000, L'长'));
}

TEST_F(PageTextToAudioTest, APasteAtTheLimitKeepsWholeTagsAndSaysItWasCut) {
  const std::wstring cutNote = L"最多只能输入3000字，超出部分已略去";
  struct Case {
    int before;  // characters in the editor, the caret at the end
    const wchar_t* pasted;
    const wchar_t* kept;
  } cases[] = {
      {2990, L"今天天气很好", L"今天天气很好"},
      {2998, L"你好世界", L"你好"},
      {3000, L"好", L""},
      {2990, L"[break=50]", L"[break=50]"},
      {2995, L"好[break=2000]", L"好"},
      {2990, L"[break=5]好[break=500]", L"[break=5]好"},
      {2996, L"[value=12]", L""},
      {2993, L"读作[number=110]", L"读作"},
      {2990, L"[tel=13800138000]", L""},
      {2997, L"乐[=yue4]", L"乐"},
      {2992, L"乐[=yue4]", L"乐[=yue4]"},
      {2994, L"[audio=a1]很好", L""},
      {2990, L"[audio=a1]很好", L"[audio=a1]"},
      // The limit falls just behind the tag's last bracket: the tag fits.
      {2989, L"[break=500]好", L"[break=500]"},
      // A bracket that no other closes is plain text, cut as text is.
      {2998, L"[无尾", L"[无"},
      // A character outside the BMP counts two and is never halved.
      {2998, L"𠀀", L"𠀀"},
      {2998, L"𠀀x", L"𠀀"},
      {2999, L"𠀀x", L""},
      {2997, L"好[=hao3]𠀀", L"好"},
  };
  auto* editor = Control<CTextToAudioEditUI>(L"richedit_text");
  ASSERT_TRUE(editor);
  for (const Case& c : cases) {
    const std::wstring pasted = c.pasted;
    SCOPED_TRACE(std::to_string(c.before) + " + " + platform::WideToUtf8String(pasted));
    const std::wstring before(static_cast<std::size_t>(c.before), L'字');
    page->Controller().SetText(before, true);
    editor->SetSel(-1, -1);
    notices.clear();
    QApplication::clipboard()->setText(QString::fromStdWString(pasted));
    // ctrl+v as X delivers it, with its control character for text.
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(editor->GetTextEdit(), &paste);
    const std::wstring text = EditorText();
    ASSERT_TRUE(text.starts_with(before));
    EXPECT_EQ(platform::WideToUtf8String(text.substr(before.size())),
              platform::WideToUtf8String(c.kept));
    const bool cut = pasted != c.kept;
    EXPECT_EQ(Toasted(cutNote), cut);
    const std::wstring shown = std::to_wstring(platform::Utf16Length(text));
    EXPECT_EQ(std::wstring(Control(L"lbl_text_len")->GetText()),
              L"{f 0}{c #007aff}" + shown + L"{/c}{c #b8b8b9} / 3000{/c}{/f}");
  }
}

// 插入停顿, 插入音效 and 数字读法 near the limit: a tag that fits goes in whole; one that would
// take the text past the limit stays out, the text and the counter stay as they were, and the
// editor says the tag was not inserted (not that a part of it was left out, as for a paste).
TEST_F(PageTextToAudioTest, ATagThatWouldPassTheLimitStaysOutAndTheEditorSaysWhy) {
  const std::wstring refusedNote = L"插入后将超过3000字，未插入";
  const std::wstring cutNote = L"最多只能输入3000字，超出部分已略去";
  UIMgr::EditorOpeners().selectAudioEffect = [](DuiLib::HWND, std::string& id) {
    id = "e1";
    return true;
  };
  enum class Tool { kPause, kEffect, kNumber };
  struct Case {
    Tool tool;
    int before;  // characters in the editor (the number's digits last for 数字读法)
    const wchar_t* tag;
    bool fits;
  } cases[] = {
      {Tool::kPause, 2989, L"[break=500]", true},
      {Tool::kPause, 2990, L"[break=500]", false},
      {Tool::kPause, 3000, L"[break=500]", false},
      {Tool::kEffect, 2990, L"[audio=e1]", true},
      {Tool::kEffect, 2991, L"[audio=e1]", false},
      {Tool::kEffect, 2999, L"[audio=e1]", false},
      // The tag takes the place of the selected digits: only what it adds must fit.
      {Tool::kNumber, 2991, L"[number=123]", true},
      {Tool::kNumber, 2992, L"[number=123]", false},
      {Tool::kNumber, 3000, L"[number=123]", false},
  };
  auto* editor = Control<CTextToAudioEditUI>(L"richedit_text");
  ASSERT_TRUE(editor);
  // The pop-up the button opened, once it shows.
  const auto popUp = [](const wchar_t* title) -> BaseWnd* {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == QString::fromWCharArray(title))
        return dynamic_cast<BaseWnd*>(DuiLib::CWindowWnd::FromHWND(w));
    }
    return nullptr;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.tool)) + " at " + std::to_string(c.before));
    const bool number = c.tool == Tool::kNumber;
    const std::wstring before =
        std::wstring(static_cast<std::size_t>(c.before - (number ? 3 : 0)), L'字') +
        (number ? L"123" : L"");
    page->Controller().SetText(before, true);
    editor->SetSel(number ? c.before - 3 : c.before, c.before);
    notices.clear();
    if (c.tool == Tool::kEffect) {
      Click(L"btn_insert_audio");
    } else {
      const wchar_t* title = number ? L"数字读法" : L"插入停顿";
      Click(number ? L"btn_read_number" : L"btn_insert_pause");
      BaseWnd* pop = nullptr;
      ASSERT_TRUE(duitest::RunUntil([&] { return (pop = popUp(title)) != nullptr; }));
      DuiLib::HWND hwnd = pop->GetHWND();
      pop->GetPaintManager().UpdateLayout();
      duitest::ClickControl(hwnd, pop->GetPaintManager().FindControl(number ? L"btn_1" : L"btn_3"));
      ASSERT_TRUE(duitest::RunUntil([hwnd] { return !DuiLib::IsWindow(hwnd); }));
    }
    const std::wstring text = EditorText();
    const std::wstring kept = number ? before.substr(0, before.size() - 3) : before;
    const std::wstring expected = c.fits ? kept + c.tag : before;
    const auto tail = [](const std::wstring& t) {
      return platform::WideToUtf8String(t.substr(t.size() > 16 ? t.size() - 16 : 0));
    };
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected) << "ends " << tail(text) << ", not " << tail(expected);
    EXPECT_LE(platform::Utf16Length(text), 3000u);
    EXPECT_EQ(Toasted(refusedNote), !c.fits);
    EXPECT_FALSE(Toasted(cutNote));
    const std::wstring shown = std::to_wstring(platform::Utf16Length(text));
    EXPECT_EQ(std::wstring(Control(L"lbl_text_len")->GetText()),
              L"{f 0}{c #007aff}" + shown + L"{/c}{c #b8b8b9} / 3000{/c}{/f}");
  }
}

// 多音字 → 确认: the caret stands behind the reading chosen, so what is typed next goes there, and
// one undo takes the readings back. Confirmed with no reading chosen, the text stays and so does
// the caret, with no step for undo to spend on nothing.
TEST_F(PageTextToAudioTest, AfterTheReadingsTheCaretStandsBehindTheOneChosen) {
  auto* editor = Control<CTextToAudioEditUI>(L"richedit_text");
  ASSERT_TRUE(editor);
  const std::wstring said = L"银行行长说话。";
  std::wstring answer;
  UIMgr::EditorOpeners().polyphonic = [&](std::wstring& text, DuiLib::HWND parent,
                                          const std::wstring&) {
    // A modal window takes the keys; when it goes, its parent window gets them.
    if (parent) parent->setFocus();
    text = answer;
    return true;
  };
  struct Case {
    const wchar_t* answer;
    const wchar_t* typed;  // after an x typed at once
  } cases[] = {
      {L"银行[=háng]行长说话。", L"银行[=háng]x行长说话。"},
      {L"银行行[=háng]长说话。", L"银行行[=háng]x长说话。"},
      {L"银行行长说话。", L"银x行行长说话。"},
  };
  for (const Case& c : cases) {
    answer = c.answer;
    SCOPED_TRACE(platform::WideToUtf8String(answer));
    page->Controller().LoadText(said);
    host.pm.UpdateLayout();
    duitest::ClickControl(host.GetHWND(), editor);
    editor->SetSel(1, 1);
    Click(L"btn_muti_pinyin");
    ASSERT_TRUE(duitest::RunUntil([&] {
      return host.pm.GetFocus() == editor && QApplication::focusWidget() == editor->GetTextEdit();
    }));
    EXPECT_EQ(EditorText(), answer);
    EXPECT_EQ(editor->CanUndo(), answer != said);
    duitest::KeyClick(host.GetHWND(), Qt::Key_X);
    EXPECT_EQ(EditorText(), c.typed);
    duitest::KeyClick(host.GetHWND(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(EditorText(), answer);
    if (answer != said) {
      duitest::KeyClick(host.GetHWND(), Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(EditorText(), said);
    }
    EXPECT_FALSE(editor->CanUndo());
  }
}

TEST_F(PageTextToAudioTest, TheEditorsToolButtonsLeaveItTheKeys) {
  auto* editor = Control<CTextToAudioEditUI>(L"richedit_text");
  ASSERT_TRUE(editor);
  host.pm.UpdateLayout();
  duitest::ClickControl(host.GetHWND(), editor);
  ASSERT_TRUE(editor->GetTextEdit()->hasFocus());
  duitest::KeyClick(host.GetHWND(), Qt::Key_A);
  duitest::KeyClick(host.GetHWND(), Qt::Key_B);
  ASSERT_EQ(EditorText(), L"ab");
  // 清空 by a click, then ctrl+z at once: the keys are still the editor's.
  Click(L"btn_clear_text");
  EXPECT_EQ(EditorText(), L"");
  EXPECT_TRUE(editor->GetTextEdit()->hasFocus());
  EXPECT_EQ(host.pm.GetFocus(), editor);
  duitest::KeyClick(host.GetHWND(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(EditorText(), L"ab");
  // 撤销 and 重做 by clicks; typing goes on in the editor.
  Click(L"btn_undo");
  Click(L"btn_redo");
  EXPECT_EQ(EditorText(), L"ab");
  duitest::KeyClick(host.GetHWND(), Qt::Key_C);
  EXPECT_EQ(EditorText(), L"abc");
  // An ordinary button still takes the keys when clicked.
  Click(L"opt_text_to_audio");
  EXPECT_FALSE(editor->GetTextEdit()->hasFocus());
}

// 试听一下 pressed from the keyboard keeps the keys (it reads 停止试听 while the preview
// plays), through the selection put back and the preview shown and gone.
TEST_F(PageTextToAudioTest, ThePreviewButtonPressedByKeysKeepsThem) {
  page->Controller().SetText(L"第一句。第二句。", true);
  auto* editor = page->Controller().Editor();
  editor->SetSel(0, 4);
  DuiLib::CControlUI* listen =
      Control<DuiLib::CContainerUI>(L"ver_oper_setting")->FindSubControl(L"btn_try_listen");
  host.pm.UpdateLayout();
  listen->SetFocus();
  host.pm.Navigator().SetCue(true);
  duitest::KeyClick(host.GetHWND(), Qt::Key_Return);
  ASSERT_EQ(jobs.size(), 1u);
  // A moment later the page puts the editor's selection back, as here.
  page->Controller().RestoreSelection();
  long start = -1;
  long end = -1;
  editor->GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 4);
  EXPECT_EQ(host.pm.GetFocus(), listen);
  page->Controller().ShowPreview(L"第一句。", "");
  EXPECT_EQ(host.pm.GetFocus(), listen);
  page->Controller().ShowEditor();
  EXPECT_EQ(host.pm.GetFocus(), listen);
  EXPECT_TRUE(host.pm.Navigator().IsCueShown());
}

// After a conversion by a click the keys are on 开始转换. 清空, 导入文本 and ↶ act on the text:
// a click on one gives the keys to the editor, so Return converts nothing again and what is
// typed lands in the text.
TEST_F(PageTextToAudioTest, TheKeysGoToTheEditorAfterItsTextButtons) {
  OneFileDialog dialog;
  platform::IFileDialogs* previous = platform::GetFileDialogs();
  platform::SetFileDialogs(&dialog);
  folder.Write("import.txt", "导入的文字");
  dialog.answer = folder.Wide("import.txt");
  for (const wchar_t* button : {L"btn_clear_text", L"btn_import_doc", L"btn_undo"}) {
    SCOPED_TRACE(platform::WideToUtf8String(button));
    page->Controller().SetText(L"你好", true);
    Click(L"btn_start_convert");
    const size_t converted = jobs.size();
    ASSERT_EQ(host.pm.GetFocus(), Control(L"btn_start_convert"));
    Click(button);
    EXPECT_NE(EditorText(), L"你好");
    EXPECT_TRUE(EditorHasTheKeys());
    duitest::KeyClick(host.GetHWND(), Qt::Key_Return);
    duitest::KeyClick(host.GetHWND(), Qt::Key_X);
    EXPECT_EQ(jobs.size(), converted) << "Return converted again";
    EXPECT_EQ(EditorText().back(), L'x');
  }
  platform::SetFileDialogs(previous);
}

// A preview hides the editor: the keys wait in its box (a space there presses nothing) and are
// back in the editor, at its selection, when it ends.
TEST_F(PageTextToAudioTest, APreviewHoldsTheKeysInItsBoxAndGivesThemBackToTheEditor) {
  auto* editor = page->Controller().Editor();
  page->Controller().SetText(L"第一句。第二句。", true);
  duitest::ClickControl(host.GetHWND(), editor);
  ASSERT_TRUE(EditorHasTheKeys());
  editor->SetSel(0, 4);
  Click(L"btn_try_listen_short_text");
  ASSERT_EQ(jobs.back().tag2, R"({"fileId":"","pageIndex":0,"trylistenmode":2})");
  const size_t asked = jobs.size();
  page->OnTaskResult(JobResult(jobs.back(), false));
  page->Controller().ShowPreview(L"第一句。", "");
  EXPECT_EQ(host.pm.GetFocus(), Control(L"tab_show_text"));
  duitest::KeyClick(host.GetHWND(), Qt::Key_Space);
  EXPECT_EQ(jobs.size(), asked);
  page->Controller().ShowEditor();
  EXPECT_TRUE(EditorHasTheKeys());
  duitest::KeyClick(host.GetHWND(), Qt::Key_Y);
  EXPECT_EQ(EditorText(), L"y第二句。");
}

// On 导入文本文件 the files of 继续添加 bring the keys to the first row they added, as the first
// ones, through the centre button, do.
TEST_F(PageTextToAudioTest, FilesAddedFromTheKeyboardTakeTheKeys) {
  page->SelectInputTab(1);
  OneFileDialog dialog;
  platform::IFileDialogs* previous = platform::GetFileDialogs();
  platform::SetFileDialogs(&dialog);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) folder.Write(name, "文件里的文字");
  auto* list = Control<DuiLib::CListUI>(L"list_file");
  const auto focusedRow = [&]() -> int {
    for (DuiLib::CControlUI* c = host.pm.GetFocus(); c; c = c->GetParent()) {
      if (c->GetParent() && c->GetParent()->GetParent() == list) return list->GetItemIndex(c);
    }
    return -1;
  };
  const auto press = [&](const wchar_t* name) {
    host.pm.UpdateLayout();
    Control(name)->SetFocus();
    host.pm.Navigator().SetCue(true);
    duitest::KeyClick(host.GetHWND(), Qt::Key_Return);
  };
  dialog.answers = {folder.Wide("a.txt")};
  press(L"btn_select_file");
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(focusedRow(), 0);
  dialog.answers = {folder.Wide("b.txt"), folder.Wide("c.txt")};
  press(L"btn_select_file_1");
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(focusedRow(), 1);
  EXPECT_TRUE(host.pm.Navigator().IsCueShown());
  platform::SetFileDialogs(previous);
}

// Each number field shows the value the conversion uses and moves its slider to it: a number
// above the field's range shows the range's end, and a field emptied and left takes back the
// number it had, never the least one.
TEST_F(PageTextToAudioTest, NumberFieldsShowTheValueUsedAndMoveTheirSliders) {
  struct Case {
    const wchar_t* edit;
    const wchar_t* slider;  // null: no slider
    const char* typed;      // over the selected number; empty: the number deleted
    const wchar_t* shown;   // after Tab; null: the number it had
  } cases[] = {
      {L"edit_anchor_speed", L"slider_anchor_speed", "15", L"15"},
      {L"edit_anchor_speed", L"slider_anchor_speed", "25", L"20"},
      {L"edit_anchor_speed", L"slider_anchor_speed", "", nullptr},
      {L"edit_anchor_vol", L"slider_anchor_vol", "9", L"9"},
      {L"edit_anchor_vol", L"slider_anchor_vol", "", nullptr},
      {L"edit_anchor_intonation", L"slider_anchor_intonation", "7", L"7"},
      {L"edit_bgm_vol", L"slider_bgm_vol", "3", L"3"},
      {L"edit_text_delay", nullptr, "2", L"2"},
      {L"edit_text_delay", nullptr, "", nullptr},
      {L"edit_bgmusic_delay", nullptr, "9", L"5"},
  };
  // The music fields take input once a music is chosen.
  for (const wchar_t* name : {L"edit_bgm_vol", L"edit_bgmusic_delay", L"slider_bgm_vol"}) {
    Control(name)->SetEnabled(true);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8String(c.edit) + " " + (*c.typed ? c.typed : "emptied"));
    auto* edit = Control<DuiLib::CEditUI>(c.edit);
    ASSERT_TRUE(edit);
    const std::wstring had = edit->GetText();
    host.pm.UpdateLayout();
    duitest::ClickControl(host.GetHWND(), edit);
    duitest::KeyClick(host.GetHWND(), Qt::Key_A, Qt::ControlModifier);
    if (!*c.typed) duitest::KeyClick(host.GetHWND(), Qt::Key_Delete);
    for (QChar ch : QString::fromUtf8(c.typed)) {
      QTest::keyClick(host.GetHWND()->windowHandle(), ch.toLatin1());
    }
    duitest::KeyClick(host.GetHWND(), Qt::Key_Tab);
    const std::wstring shown = c.shown ? c.shown : had;
    EXPECT_EQ(std::wstring(edit->GetText()), shown);
    if (c.slider) {
      EXPECT_EQ(Control<DuiLib::CSliderUI>(c.slider)->GetValue(), std::stoi(shown));
    }
  }
}

TEST_F(PageTextToAudioTest, PreviewFailureAndImportFailureKeepTheText) {
  page->Controller().SetText(L"第一句。第二句。", true);
  Click(L"btn_try_listen");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_FALSE(jobs[0].listed);
  EXPECT_EQ(jobs[0].funcType, 25);
  EXPECT_EQ(jobs[0].tag2, R"({"fileId":"","pageIndex":0,"trylistenmode":1})");
  EXPECT_TRUE(jobs[0].params["needsentences"].asBool());
  EXPECT_TRUE(TtsNotices::IsBusy(host.GetHWND()));
  // The window is held while the preview is made: a second press reaches nothing.
  Click(L"btn_try_listen");
  EXPECT_EQ(jobs.size(), 1u);
  Json::Value why;
  why["reason"] = "无法连接服务";
  page->OnTaskResult(JobResult(jobs[0], false, why));
  EXPECT_FALSE(TtsNotices::IsBusy(host.GetHWND()));
  EXPECT_TRUE(Toasted(L"文字生成语音失败！无法连接服务"));

  // Short preview: a selection of at most 100 spoken characters.
  page->Controller().Editor()->SetSel(0, 0);
  Click(L"btn_try_listen_short_text");
  EXPECT_TRUE(Toasted(L"请选择要试听的短句！"));
  page->Controller().SetText(std::wstring(101, L'字'), true);
  page->Controller().Editor()->SetSel(0, 101);
  Click(L"btn_try_listen_short_text");
  EXPECT_TRUE(Toasted(L"最多只能试听100字哦"));
  EXPECT_EQ(jobs.size(), 1u);

  // A Word document that cannot be read: the page says so and keeps the text.
  page->Controller().SetText(L"保留", true);
  OneFileDialog dialog;
  platform::IFileDialogs* previous = platform::GetFileDialogs();
  platform::SetFileDialogs(&dialog);
  folder.Write("locked.docx", "PK\x03\x04 encrypted");
  dialog.answer = folder.Wide("locked.docx");
  Click(L"btn_import_doc");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].funcType, 29);
  EXPECT_EQ(jobs[1].params["input"].asString(), folder.Utf8("locked.docx"));
  EXPECT_EQ(dialog.seenFilters.at(0).name, L"文档(*.txt;*.docx)");
  page->OnTaskResult(JobResult(jobs[1], false));
  EXPECT_TRUE(Toasted(L"解析word文档失败!"));
  EXPECT_EQ(EditorText(), L"保留");
  // A text file in an encoding we cannot tell.
  folder.Write("latin1.txt", "caf\xE9 na\xEFve");
  dialog.answer = folder.Wide("latin1.txt");
  Click(L"btn_import_doc");
  EXPECT_TRUE(Toasted(L"无法识别该文件的文字编码，原有文本未改动"));
  EXPECT_EQ(EditorText(), L"保留");
  // A readable Word document replaces the text whole, over the limit in red.
  dialog.answer = folder.Wide("locked.docx");
  Click(L"btn_import_doc");
  ASSERT_EQ(jobs.size(), 3u);
  Json::Value text;
  text["text"] = std::string(3005, 'w');
  page->OnTaskResult(JobResult(jobs[2], true, text));
  EXPECT_EQ(EditorText().size(), 3005u);
  platform::SetFileDialogs(previous);
}

TEST_F(PageTextToAudioTest, AVoiceFromThePickerNudgesTheMusicVolumeAsATabSwitchDoes) {
  // Starts on "xiaoyun", of the asynchronous family; "xiaoxiao" speaks through SSML.
  struct Case {
    int volume;
    const char* chosen;
    int expected;
  } cases[] = {{1, "xiaoxiao_s1", 5}, {5, "xiaoyun", 1},     {3, "xiaoxiao_s2", 3},
               {5, "xiaoxiao", 5},    {1, "xiaoxiao_s1", 1}, {5, "zhiyu", 1}};
  std::string answer;
  UIMgr::EditorOpeners().selectAnchor = [&](std::string& id, int, DuiLib::HWND) {
    id = answer;
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    page->Controller().SetParamEditText(L"edit_bgm_vol", std::to_wstring(c.volume));
    answer = c.chosen;
    Click(L"btn_sel_anchor");
    EXPECT_EQ(page->Controller().CurrentAnchor(), c.chosen);
    EXPECT_EQ(page->TextVoiceId(), c.chosen);
    EXPECT_EQ(Control<DuiLib::CSliderUI>(L"slider_bgm_vol")->GetValue(), c.expected);
    EXPECT_EQ(std::wstring(Control(L"edit_bgm_vol")->GetText()), std::to_wstring(c.expected));
  }
}

// The voice button pressed with the keys: the keyboard's tip beside it names the voice chosen
// once the button shows it, or is gone; it never goes on naming the voice before.
TEST_F(PageTextToAudioTest, TheVoiceButtonsKeyTipNamesTheVoiceChosen) {
  UIMgr::EditorOpeners().selectAnchor = [&](std::string& id, int, DuiLib::HWND) {
    id = "xiaoxiao_s1";
    return true;
  };
  DuiLib::CControlUI* button = Control(L"btn_sel_anchor");
  ASSERT_TRUE(host.pm.Navigator().HandKeysTo(button, true));
  const std::wstring before = button->GetText().GetData();
  QLabel* tip = nullptr;
  ASSERT_TRUE(duitest::RunUntil([&] {
    tip = host.GetHWND()->findChild<QLabel*>(QStringLiteral("keyboard_tip"));
    return tip && tip->isVisible();
  }));
  EXPECT_EQ(tip->text().toStdWString(), before);
  duitest::KeyClick(host.GetHWND(), Qt::Key_Return);
  const std::wstring now = button->GetText().GetData();
  ASSERT_NE(now, before);
  const auto says = [&] { return tip->isVisible() ? tip->text().toStdWString() : L""; };
  EXPECT_TRUE(duitest::RunUntil([&] { return says().empty() || says() == now; }))
      << "the tip says " << platform::WideToUtf8String(says());
}

TEST_F(PageTextToAudioTest, EachPreviewButtonStopsOnlyItsOwnPreview) {
  setenv("QVMEDIA_AUDIO_SINK", "fakesink sync=true", 0);
  if (testmedia::Media().folder.empty()) GTEST_SKIP() << "ffmpeg could not make the media";
  ASSERT_TRUE(GlobalInitMediaPlayer(platform::Utf8ToWideString(QVMEDIA_LIBRARY_DIR),
                                    platform::Utf8ToWideString(testmedia::Media().folder)));
  // Long enough to be still playing whenever the test looks.
  const std::string tone = testmedia::Media().folder + "page-preview-60s.mp3";
  ASSERT_TRUE(std::filesystem::exists(tone) ||
              testmedia::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-ar",
                                    "8000", "-ac", "1", tone}));
  Json::Value audio;
  audio["file"] = tone;
  audio["text"] = "第一句。";

  // A listed file's preview plays.
  page->SelectInputTab(1);
  folder.Write("a.txt", "文件里的文字");
  page->OnDropFiles({folder.Wide("a.txt")});
  auto* list = Control<DuiLib::CListUI>(L"list_file");
  ASSERT_TRUE(list && list->GetCount() == 1);
  auto* row = dynamic_cast<DuiLib::CContainerUI*>(list->GetItemAt(0));
  DuiLib::CControlUI* fileButton = row ? row->FindSubControl(L"btn_try_listen") : nullptr;
  ASSERT_TRUE(fileButton);
  host.pm.UpdateLayout();
  duitest::ClickControl(host.GetHWND(), fileButton);
  ASSERT_EQ(jobs.size(), 1u);
  page->OnTaskResult(JobResult(jobs[0], true, audio));
  EXPECT_EQ(fileButton->GetTag(), 1);

  // The text tab's short-text button still reads "短句试听": it starts its own preview.
  page->SelectInputTab(0);
  page->Controller().SetText(L"第一句。第二句。", true);
  page->Controller().Editor()->SetSel(0, 4);
  EXPECT_EQ(std::wstring(Control(L"btn_try_listen_short_text")->GetText()), L"短句试听");
  Click(L"btn_try_listen_short_text");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].tag2, R"({"fileId":"","pageIndex":0,"trylistenmode":2})");
  page->OnTaskResult(JobResult(jobs[1], true, audio));
  // Only one preview plays: the file's button is back to its start look.
  EXPECT_EQ(fileButton->GetTag(), 0);
  EXPECT_TRUE(page->Controller().IsPreviewShown());
  EXPECT_EQ(std::wstring(Control(L"btn_try_listen_short_text")->GetText()), L"停止试听");
  // The list's rows have buttons of the same name: the page's own is in the settings panel.
  DuiLib::CControlUI* fullButton =
      Control<DuiLib::CContainerUI>(L"ver_oper_setting")->FindSubControl(L"btn_try_listen");
  EXPECT_EQ(std::wstring(fullButton->GetText()), L"停止试听");

  // Now the button stops what it started.
  Click(L"btn_try_listen_short_text");
  EXPECT_TRUE(duitest::RunUntil([this] { return !page->Controller().IsPreviewShown(); }));
  EXPECT_EQ(std::wstring(Control(L"btn_try_listen_short_text")->GetText()), L"短句试听");
  EXPECT_EQ(std::wstring(fullButton->GetText()), L"试听一下");
  EXPECT_EQ(jobs.size(), 2u);
  QvMediaPlayer::Instance().Stop();
}

TEST_F(PageTextToAudioTest, InputTabsDecideWhatIsShown) {
  EXPECT_TRUE(Control(L"btn_sel_text_template")->IsEnabled());
  page->SelectInputTab(1);
  EXPECT_FALSE(Control(L"btn_sel_text_template")->IsEnabled());
  EXPECT_FALSE(Control(L"ver_oper_setting")->IsVisible());
  EXPECT_FALSE(Control(L"btn_try_listen")->IsVisible());
  folder.Write("a.txt", "文件里的文字");
  folder.Write("b.mp3", "not text");
  page->OnDropFiles({folder.Wide("a.txt"), folder.Wide("b.mp3")});
  ASSERT_EQ(page->GetFileRecords().size(), 1u);
  EXPECT_TRUE(Control(L"ver_oper_setting")->IsVisible());
  page->SelectInputTab(0);
  page->OnDropFiles({folder.Wide("c.txt")});
  EXPECT_EQ(page->GetFileRecords().size(), 1u);
  page->SelectInputTab(2);
  EXPECT_FALSE(Control(L"btn_sel_text_template")->IsEnabled());
  Click(L"btn_start_convert");
  EXPECT_TRUE(jobs.empty());
  EXPECT_EQ(flights, 0);

  // Files: converted one by one, each to its own output, with one picture flying for them all.
  page->SelectInputTab(1);
  Click(L"btn_start_convert");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(flights, 1);
  EXPECT_NE(jobs[0].params["output"].asString().find("/文件转语音/a(txt)_"), std::string::npos)
      << jobs[0].params["output"].asString();
  EXPECT_EQ(jobs[0].params["wordscount"].asUInt(), 6u);
}

// The hint bubbles point at their buttons. When the window grows (is maximised) the buttons
// move down without changing size, and the bubbles must go with them instead of staying over
// the editor's text.
TEST_F(PageTextToAudioTest, HintBubblesFollowTheirButtonsWhenTheWindowGrows) {
  const wchar_t* guides[] = {L"guide_go_try_listen", L"guide_go_sel_anchor"};
  for (const wchar_t* guide : guides) Control(guide)->SetVisible(true);
  const auto layOut = [&](QSize size) {
    host.GetHWND()->resize(size);
    ASSERT_TRUE(duitest::RunUntil([&] { return host.GetHWND()->size() == size; }));
    // A bubble placed by its button's move is laid out by the pass after.
    for (int pass = 0; pass < 3; ++pass) host.pm.UpdateLayout();
  };
  layOut(QSize(1120, 700));
  const DuiLib::RECT before = Control(L"btn_try_listen")->GetPos();
  layOut(QSize(1500, 960));
  const DuiLib::RECT after = Control(L"btn_try_listen")->GetPos();
  ASSERT_NE(after.top, before.top);            // the button moved ...
  ASSERT_EQ(after.Height(), before.Height());  // ... without a change of size
  // 试听一下's bubble is centred just above its button, at the size the skin gives it.
  const DuiLib::RECT& listen = Control(L"btn_try_listen")->GetPos();
  const DuiLib::RECT& listenGuide = Control(L"guide_go_try_listen")->GetPos();
  EXPECT_EQ(listenGuide.Width(), Control(L"guide_go_try_listen")->GetFixedWidth());
  EXPECT_EQ(listenGuide.Height(), Control(L"guide_go_try_listen")->GetFixedHeight());
  EXPECT_LE(std::abs((listenGuide.left - listen.left) - (listen.right - listenGuide.right)), 1);
  EXPECT_EQ(listen.top - listenGuide.bottom, 6);
  // 选择主播's points at its button's corner from above left.
  const DuiLib::RECT& anchor = Control(L"btn_sel_anchor")->GetPos();
  const DuiLib::RECT& anchorGuide = Control(L"guide_go_sel_anchor")->GetPos();
  EXPECT_EQ(anchorGuide.left, anchor.left - 22);
  EXPECT_EQ(anchorGuide.top, anchor.top - 33);
}

}  // namespace
