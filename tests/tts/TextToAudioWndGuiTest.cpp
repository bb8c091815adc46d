#include "Task/FFMpegFuncMsg.h"
#include "TtsGuiSupport.h"
#include "app/AppLogic.h"
#include "base/JsonHelper.h"
#include "duilib/UIButton.h"
#include "duilib/UIEdit.h"
#include "duilib/UILabel.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"
#include "logic/UserInfoMgr.h"
#include "logicmgr/LogicMgr.h"
#include "platform/FileDialogs.h"
#include "tts/ClipJson.h"
#include "tts/TextToAudioEditUI.h"

#include <QClipboard>
#include <QTest>
#include <QTextEdit>

namespace {

using namespace tts_test;

// The pop-up with its jobs recorded instead of run; results are handed in by the test.
class TextToAudioWndTest : public TtsGuiTest {
 protected:
  void SetUp() override {
    TtsGuiTest::SetUp();
    LastTextToAudioJson().clear();
    CTextToAudioWnd::SetTaskStarter([this](int type, const std::string& tag1,
                                           const std::string& tag2, const std::string& params) {
      RecordedJob job{type, tag1, tag2, {}, ++nextId};
      ParseJson(params, job.params);
      jobs.push_back(job);
      return job.id;
    });
    previous = platform::GetFileDialogs();
    platform::SetFileDialogs(&dialog);
  }
  void TearDown() override {
    platform::SetFileDialogs(previous);
    TtsGuiTest::TearDown();
  }

  // Opens the pop-up with the clip text and runs `during` inside it; the clip text afterwards.
  std::string RunPopup(std::string clip, const std::function<void(CTextToAudioWnd&)>& during) {
    ModalScript script([&] {
      CTextToAudioWnd* wnd = OpenPopup();
      ASSERT_TRUE(wnd);
      during(*wnd);
      if (OpenPopup()) OpenPopup()->ClosePopup(1);
    });
    EXPECT_TRUE(UIMgr::Instance().ShowTextToAudioWnd(clip, nullptr));
    return clip;
  }
  static CTextToAudioEditUI* Editor(CTextToAudioWnd& wnd) {
    return FindIn<CTextToAudioEditUI>(wnd, L"richedit_text");
  }

  std::vector<RecordedJob> jobs;
  int64_t nextId = 100;
  OneFileDialog dialog;
  platform::IFileDialogs* previous = nullptr;
};

TEST_F(TextToAudioWndTest, AClipGoesInAndComesBackConvertedWithItsOwnMembersKept) {
  const std::string in =
      R"({"text":"你好[break=500]世界","volume":7,"speech_rate":"12","anchorId":"xiaoxiao_s1","start":1200,"id":"c-9"})";
  const std::string out = RunPopup(in, [&](CTextToAudioWnd& wnd) {
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), L"你好[break=500]世界");
    EXPECT_EQ(FindIn<DuiLib::CSliderUI>(wnd, L"slider_anchor_vol")->GetValue(), 7);
    EXPECT_EQ(FindIn<DuiLib::CSliderUI>(wnd, L"slider_anchor_speed")->GetValue(), 12);
    EXPECT_EQ(std::wstring(FindIn(wnd, L"btn_sel_anchor")->GetText()), L"晓晓/开心");
    EXPECT_EQ(std::wstring(FindIn(wnd, L"lbl_text_len")->GetText()),
              L"{f 0}{c #007aff}15{/c}{c #b8b8b9} / 300{/c}{/f}");
    ClickIn(wnd, L"btn_start_convert");
    ASSERT_EQ(jobs.size(), 1u);
    // The busy notice holds the window: a second press starts nothing.
    ClickIn(wnd, L"btn_start_convert");
    ASSERT_EQ(jobs.size(), 1u);
    const RecordedJob& job = jobs[0];
    EXPECT_EQ(job.funcType, 26);
    EXPECT_EQ(job.tag1, "15");
    EXPECT_EQ(job.tag2, R"({"trylistenmode":0})");
    EXPECT_EQ(job.params["voicestyle"].asString(), "cheerful");
    EXPECT_EQ(job.params["voicerole"].asString(), "Girl");
    EXPECT_EQ(job.params["input"].asString(), "你好<break time='500ms'/>世界");
    EXPECT_TRUE(job.params["isvideodubbing"].asBool());
    Json::Value result;
    result["file"] = "/store/Temp/clip.mp3";
    result["duration"] = 2300;
    result["channels"] = 1;
    wnd.OnTaskResult(JobResult(job, true, result));
  });
  Json::Value clip;
  ASSERT_TRUE(ParseJson(out, clip));
  EXPECT_EQ(clip["start"].asInt(), 1200);
  EXPECT_EQ(clip["id"].asString(), "c-9");
  EXPECT_EQ(clip["text"].asString(), "你好[break=500]世界");
  EXPECT_EQ(clip["formattext"].asString(), "你好世界");
  EXPECT_EQ(clip["anchorId"].asString(), "xiaoxiao_s1");
  EXPECT_EQ(clip["volume"].asInt(), 7);
  EXPECT_EQ(clip["speech_rate"].asInt(), 12);
  EXPECT_EQ(clip["duration"].asInt(), 2300);
  EXPECT_EQ(clip["channels"].asInt(), 1);
  EXPECT_EQ(clip["audiopath"].asString(), "/store/Temp/clip.mp3");
  EXPECT_EQ(LastTextToAudioJson(), out);

  // A new clip starts from the last one's voice and values, with nothing else of it.
  const std::string cancelledNew = RunPopup("", [&](CTextToAudioWnd& wnd) {
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), L"");
    EXPECT_EQ(FindIn<DuiLib::CSliderUI>(wnd, L"slider_anchor_vol")->GetValue(), 7);
    EXPECT_EQ(std::wstring(FindIn(wnd, L"btn_sel_anchor")->GetUserData()), L"xiaoxiao_s1");
    ClickIn(wnd, L"btn_close");
  });
  EXPECT_EQ(cancelledNew, "");
  // A cancelled edit hands the clip back untouched.
  EXPECT_EQ(RunPopup(in, [&](CTextToAudioWnd& wnd) { ClickIn(wnd, L"btn_close"); }), in);
}

TEST_F(TextToAudioWndTest, BadInputIsRefusedInPlainWordsAndTheTextIsKept) {
  const std::string in = R"({"text":"原文","anchorId":"gone"})";
  const std::string out = RunPopup(in, [&](CTextToAudioWnd& wnd) {
    // A voice that vanished from the catalogue: nothing is chosen, nothing starts.
    ClickIn(wnd, L"btn_start_convert");
    EXPECT_TRUE(Toasted(L"请选择主播！"));
    wnd.Controller().SetCurrentAnchor("xiaoyun");
    // Empty or tag-only text.
    wnd.Controller().SetText(L"  [break=300] ", true);
    ClickIn(wnd, L"btn_start_convert");
    EXPECT_TRUE(Toasted(L"请输入要转换的文本！"));
    ClickIn(wnd, L"btn_try_listen");
    EXPECT_TRUE(Toasted(L"试听的文本为空！"));
    EXPECT_TRUE(jobs.empty());

    // The service failing mid-job: the text and the clip stay, the window stays open.
    wnd.Controller().SetText(L"原文", true);
    ClickIn(wnd, L"btn_start_convert");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(TtsNotices::IsBusy(wnd.GetHWND()));
    wnd.OnTaskResult(JobResult(jobs[0], false));
    EXPECT_FALSE(TtsNotices::IsBusy(wnd.GetHWND()));
    EXPECT_TRUE(Toasted(L"文字生成语音失败！"));
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), L"原文");
    EXPECT_TRUE(OpenPopup());
    // A late result of a job this window no longer waits for changes nothing.
    wnd.OnTaskResult(JobResult(jobs[0], true));
    EXPECT_TRUE(OpenPopup());

    // Imports: an unknown encoding and a text over the limit.
    folder.Write("latin1.txt", "caf\xE9 na\xEFve");
    dialog.answer = folder.Wide("latin1.txt");
    ClickIn(wnd, L"btn_import_doc");
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), L"原文");
    EXPECT_TRUE(Toasted(L"无法识别该文件的文字编码，原有文本未改动"));
    folder.Write("long.txt", std::string(400, 'a'));
    dialog.answer = folder.Wide("long.txt");
    ClickIn(wnd, L"btn_import_doc");
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), std::wstring(300, L'a'));
    folder.Write("huge.txt", std::string(1048577, 'a'));
    dialog.answer = folder.Wide("huge.txt");
    ClickIn(wnd, L"btn_import_doc");
    EXPECT_TRUE(Toasted(L"上传的文档大小不能超过1M"));

    // A Word document that cannot be read (corrupt or protected): the job fails, the text stays.
    folder.Write("locked.docx", "PK\x03\x04 not really a document");
    dialog.answer = folder.Wide("locked.docx");
    ClickIn(wnd, L"btn_import_doc");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].funcType, 29);
    EXPECT_EQ(jobs[1].tag1, "15");
    EXPECT_EQ(jobs[1].params["input"].asString(), folder.Utf8("locked.docx"));
    wnd.OnTaskResult(JobResult(jobs[1], false));
    EXPECT_TRUE(Toasted(L"导入word文档失败!"));
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), std::wstring(300, L'a'));
    // A readable one replaces the text, cut to the limit.
    ClickIn(wnd, L"btn_import_doc");
    Json::Value text;
    text["text"] = std::string(305, 'b');
    wnd.OnTaskResult(JobResult(jobs[2], true, text));
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), std::wstring(300, L'b'));

    // A paste that meets the pop-up's limit leaves a tag that does not fit out whole, and the
    // pop-up says so itself.
    wnd.Controller().SetText(std::wstring(295, L'b'), true);
    Editor(wnd)->SetSel(-1, -1);
    notices.clear();
    QApplication::clipboard()->setText(QStringLiteral("好[break=500]"));
    Editor(wnd)->GetTextEdit()->paste();
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), std::wstring(295, L'b') + L"好");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, L"最多只能输入300字，超出部分已略去");
    EXPECT_EQ(notices[0].window, wnd.GetHWND());
    // A sound effect that would pass the limit goes in not at all, and the pop-up says that.
    UIMgr::EditorOpeners().selectAudioEffect = [](DuiLib::HWND, std::string& id) {
      id = "e1";
      return true;
    };
    Editor(wnd)->SetSel(-1, -1);
    notices.clear();
    ClickIn(wnd, L"btn_insert_audio");
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), std::wstring(295, L'b') + L"好");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, L"插入后将超过300字，未插入");
    EXPECT_EQ(notices[0].window, wnd.GetHWND());
    ClickIn(wnd, L"btn_close");
  });
  EXPECT_EQ(out, in);
}

TEST_F(TextToAudioWndTest, ClosingDuringAConversionDropsItsLateResult) {
  std::shared_ptr<FFMpegFuncMsg> late;
  const std::string in = R"({"text":"关闭","anchorId":"xiaoyun"})";
  const std::string out = RunPopup(in, [&](CTextToAudioWnd& wnd) {
    ClickIn(wnd, L"btn_start_convert");
    ASSERT_EQ(jobs.size(), 1u);
    Json::Value result;
    result["file"] = "/x.mp3";
    late = JobResult(jobs[0], true, result);
    // The exit closes every pop-up, busy or not.
    UIMgr::Instance().CloseAllWnd();
  });
  EXPECT_EQ(out, in);
  EXPECT_FALSE(UIMgr::Instance().GetTextToAudioWnd());
  EXPECT_TRUE(LastTextToAudioJson().empty());
  ASSERT_TRUE(late);
}

// The program's own road for a finished job: the message window, the logic manager and the
// program's window manager, which hands caller tag "15" to the open pop-up.
TEST_F(TextToAudioWndTest, TheProgramsRoutingHandsTheResultToTheOpenPopup) {
  static const bool started = [] {
    if (!MsgMgr::Instance().Init()) return false;
    // The program's start without its steps: no skin package, network or main window.
    for (int i = 0; i < LogicMgr::kInitStepCount; ++i)
      LogicMgr::Instance().SetInitStep(static_cast<LogicMgr::InitStep>(i), [] { return true; });
    return InitLogic();
  }();
  ASSERT_TRUE(started);
  // The pop-up's jobs are still recorded by the fixture; only their results take the road.
  const std::string in = R"({"text":"你好","anchorId":"xiaoyun"})";
  const std::string out = RunPopup(in, [&](CTextToAudioWnd& wnd) {
    ClickIn(wnd, L"btn_start_convert");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].tag1, "15");
    EXPECT_TRUE(TtsNotices::IsBusy(wnd.GetHWND()));
    Json::Value result;
    result["file"] = "/store/Temp/routed.mp3";
    result["duration"] = 1500;
    result["channels"] = 1;
    MsgMgr::Instance().PostMsg(MSG_FFMPEG_FUNC, JobResult(jobs[0], true, result));
    EXPECT_TRUE(duitest::RunUntil([] { return !LastTextToAudioJson().empty(); }, 10000))
        << "the pop-up stays on its busy notice";
    EXPECT_FALSE(TtsNotices::IsBusy(wnd.GetHWND()));
  });
  Json::Value clip;
  ASSERT_TRUE(ParseJson(out, clip)) << out;
  EXPECT_EQ(clip["audiopath"].asString(), "/store/Temp/routed.mp3");
  EXPECT_EQ(clip["duration"].asInt(), 1500);
}

TEST_F(TextToAudioWndTest, EditorCommandsReachTheirWindows) {
  std::wstring shownReadings;
  std::wstring shownMarked;
  int logins = 0;
  UIMgr::EditorOpeners().polyphonic = [&](std::wstring& text, DuiLib::HWND,
                                          const std::wstring& display) {
    shownReadings = display;
    text = L"快乐[=lè]";
    return true;
  };
  UIMgr::EditorOpeners().sensitiveWords = [&](std::wstring& text, const std::wstring& marked) {
    shownMarked = marked;
    text = L"改好了";
    return true;
  };
  UIMgr::EditorOpeners().login = [&](const std::wstring&, int, int, DuiLib::HWND) {
    ++logins;
    UserInfoMgr::Instance().Login("42", "login-token-1", 3);
    return true;
  };
  UIMgr::EditorOpeners().selectTextTemplate = [](DuiLib::HWND, std::wstring& text) {
    text = std::wstring(350, L'模');
    return true;
  };
  RunPopup(R"({"text":"快乐","anchorId":"xiaoyun"})", [&](CTextToAudioWnd& wnd) {
    ClickIn(wnd, L"btn_muti_pinyin");
    EXPECT_NE(shownReadings.find(L"{a 乐1,,le4,yue4}"), std::wstring::npos);
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), L"快乐[=lè]");
    wnd.Controller().SetText(L"没有", true);
    ClickIn(wnd, L"btn_muti_pinyin");
    EXPECT_TRUE(Toasted(L"不存在多音字!"));

    wnd.Controller().SetText(L"有敏感的坏词", true);
    ClickIn(wnd, L"btn_sensitive_word");
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(shownMarked,
              L"{f 0}{c #171718}有{/c}{c #ff2e2e}敏感{/c}{c #171718}的{/c}{c #ff2e2e}坏词{/c}{c "
              L"#171718}{/c}{/f}");
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), L"改好了");
    ClickIn(wnd, L"btn_sensitive_word");
    EXPECT_TRUE(Toasted(L"不存在敏感词!"));

    ClickIn(wnd, L"btn_sel_text_template");
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), std::wstring(300, L'模'));
    // Undo brings the text before the template back.
    ClickIn(wnd, L"btn_undo");
    EXPECT_EQ(std::wstring(Editor(wnd)->GetText()), L"改好了");

    // Parameter edits correct themselves and move their sliders.
    auto* speed = FindIn<DuiLib::CEditUI>(wnd, L"edit_anchor_speed");
    speed->SetText(L"25");
    wnd.GetPaintManager().SendNotify(speed, DUI_MSGTYPE_TEXTCHANGED);
    EXPECT_EQ(std::wstring(speed->GetText()), L"20");
    EXPECT_EQ(FindIn<DuiLib::CSliderUI>(wnd, L"slider_anchor_speed")->GetValue(), 20);
    ClickIn(wnd, L"btn_close");
  });
  UserInfoMgr::Instance().Logout(1);
  RegisterTtsControls();
}

// 编辑 on a clip opens the editor on the clip's text with nothing to undo: ctrl+z leaves the
// text, and ↶ stays off until the user changes something, which then undoes back to the clip's
// text and no further.
TEST_F(TextToAudioWndTest, AnOpenedClipHasNothingToUndo) {
  const std::wstring loaded = L"你好[break=500]世界";
  RunPopup(R"({"text":"你好[break=500]世界","anchorId":"xiaoyun"})", [&](CTextToAudioWnd& wnd) {
    CTextToAudioEditUI* editor = Editor(wnd);
    DuiLib::CControlUI* undo = FindIn(wnd, L"btn_undo");
    ASSERT_TRUE(editor && undo);
    const auto text = [&] { return std::wstring(editor->GetText()); };
    EXPECT_FALSE(undo->IsEnabled());
    duitest::ClickControl(wnd.GetHWND(), editor);
    ASSERT_EQ(QApplication::focusWidget(), editor->GetTextEdit());
    duitest::KeyClick(wnd.GetHWND(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), loaded);
    EXPECT_FALSE(undo->IsEnabled());
    duitest::KeyClick(wnd.GetHWND(), Qt::Key_X);
    ASSERT_NE(text(), loaded);
    EXPECT_TRUE(undo->IsEnabled());
    for (int i = 0; i < 2; ++i) {
      duitest::KeyClick(wnd.GetHWND(), Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(text(), loaded) << "ctrl+z number " << i + 1;
    }
    ClickIn(wnd, L"btn_close");
  });
}

// After the readings window, confirmed or left, the editor has the keys again, as after every
// other insertion: typing goes on without a click into the editor.
TEST_F(TextToAudioWndTest, TheEditorHasTheKeysBackAfterTheReadings) {
  for (const std::wstring answer : {L"快乐[=lè]", L""}) {
    SCOPED_TRACE(answer.empty() ? "left" : "confirmed");
    UIMgr::EditorOpeners().polyphonic = [&](std::wstring& text, DuiLib::HWND parent,
                                            const std::wstring&) {
      // A modal window takes the keys; when it goes, its parent window gets them, not the field.
      if (parent) parent->setFocus();
      text = answer;
      return true;
    };
    RunPopup(R"({"text":"快乐","anchorId":"xiaoyun"})", [&](CTextToAudioWnd& wnd) {
      duitest::ClickControl(wnd.GetHWND(), Editor(wnd));
      ASSERT_EQ(QApplication::focusWidget(), Editor(wnd)->GetTextEdit());
      ClickIn(wnd, L"btn_muti_pinyin");
      // A tool button of the editor leaves the keys where they were.
      ASSERT_NE(wnd.GetPaintManager().GetFocus(), FindIn(wnd, L"btn_muti_pinyin"));
      EXPECT_TRUE(duitest::RunUntil([&] {
        return wnd.GetPaintManager().GetFocus() == Editor(wnd) &&
               QApplication::focusWidget() == Editor(wnd)->GetTextEdit();
      }));
      ClickIn(wnd, L"btn_close");
    });
  }
  RegisterTtsControls();
}

}  // namespace

namespace {

// The pop-up's number fields move their sliders as typed, and one emptied and left keeps its
// number and the value the conversion uses.
TEST_F(TextToAudioWndTest, NumberFieldsMoveTheirSlidersAndKeepTheirNumberWhenLeftEmpty) {
  RunPopup(R"({"text":"你好","anchorId":"xiaoyun"})", [&](CTextToAudioWnd& wnd) {
    const struct {
      const wchar_t* edit;
      const wchar_t* slider;
    } fields[] = {
        {L"edit_anchor_speed", L"slider_anchor_speed"},
        {L"edit_anchor_vol", L"slider_anchor_vol"},
        {L"edit_anchor_intonation", L"slider_anchor_intonation"},
    };
    for (const auto& f : fields) {
      SCOPED_TRACE(platform::WideToUtf8String(f.edit));
      auto* edit = FindIn<DuiLib::CEditUI>(wnd, f.edit);
      auto* slider = FindIn<DuiLib::CSliderUI>(wnd, f.slider);
      ASSERT_TRUE(edit && slider);
      ClickIn(wnd, f.edit);
      ASSERT_EQ(wnd.GetPaintManager().GetFocus(), edit);
      duitest::KeyClick(wnd.GetHWND(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(wnd.GetHWND()->windowHandle(), '7');
      EXPECT_EQ(slider->GetValue(), 7);
      duitest::KeyClick(wnd.GetHWND(), Qt::Key_A, Qt::ControlModifier);
      duitest::KeyClick(wnd.GetHWND(), Qt::Key_Delete);
      duitest::KeyClick(wnd.GetHWND(), Qt::Key_Tab);
      EXPECT_EQ(std::wstring(edit->GetText()), L"7");
      EXPECT_EQ(slider->GetValue(), 7);
    }
  });
}

}  // namespace
