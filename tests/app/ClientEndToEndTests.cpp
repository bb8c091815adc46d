// The whole client, started in this process the way the program starts it (application object,
// logic, main window, pages, task list and worker pool), against the local service program with
// its real engines, driven through its controls as a user drives it: typed text becomes spoken
// audio (English and Chinese), a video with English speech becomes a transcript and an audio
// track, the task list shows every result, and closing with a task still running asks first and
// then ends.
//
// The cases share one client and run in the order written: each conversion adds its row to the
// same task list, and the last case ends the client (so a repeat means running the program
// again). Set QV_E2E_SHOT_DIR to keep pictures of the task list and the result editor.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BuildConfig.h"
#include "app/AppLogic.h"
#include "app/QvAudioApp.h"
#include "base/AppPaths.h"
#include "base/JsonHelper.h"
#include "base/SystemInfo.h"
#include "duilib/TestWindow.h"
#include "duilib/UIOption.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UITreeView.h"
#include "logic/TaskMgr.h"
#include "net/HttpGlobal.h"
#include "pages/AudioToFileEditWnd.h"
#include "pages/MainWnd.h"
#include "pages/PageTaskCenter.h"
#include "pages/PagesGuiSupport.h"
#include "platform/Unicode.h"
#include "service/CloudServices.h"
#include "service/FfmpegTool.h"
#include "service/LocalServiceHost.h"
#include "standin/StandinProcess.h"
#include "support/ProgramOutput.h"
#include "support/TempFolder.h"
#include "ui/PageBody.h"
#include "ui/PopWndMsgBox.h"
#include "ui/UIMgr.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using DuiLib::CControlUI;

// A conversion through the local engines on a busy machine: generous.
constexpr int kConversionBoundMs = 180000;

constexpr int kToolTextToSpeech = 0;
constexpr int kToolVideoToAudio = 2;
constexpr int kToolVideoToText = 3;
constexpr int kToolTaskList = 5;

// The spoken sentence of the test video; the recogniser finds "tomorrow" in synthetic speech
// reliably.
constexpr char kVideoSpeech[] = "The weather is nice today. Please call me tomorrow.";
constexpr wchar_t kTypedText[] = L"Good morning. Please call me tomorrow.";

struct Session {
  testing_support::TempFolder home;
  testing_support::TempFolder media;
  std::unique_ptr<standin::StandinProcess> service;
  fs::path video;      // a few seconds of picture with the spoken sentence
  fs::path longVideo;  // long enough that its transcript is still running when the client closes
  double videoSeconds = 0;
};
Session* g_session = nullptr;

using testing_support::CaptureOutput;

// What ffprobe reads from a file: its audio streams and its duration in seconds.
struct AudioProbe {
  int audioStreams = 0;
  double seconds = 0;
};

AudioProbe ProbeAudio(const fs::path& file) {
  const std::string out = CaptureOutput(
      "/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream=codec_type:format=duration",
                           "-of", "default=noprint_wrappers=1", file.string()});
  AudioProbe probe;
  for (std::size_t at = 0; (at = out.find("codec_type=audio", at)) != std::string::npos; ++at) {
    ++probe.audioStreams;
  }
  if (const std::size_t at = out.find("duration="); at != std::string::npos) {
    probe.seconds = std::atof(out.c_str() + at + 9);
  }
  return probe;
}

// The loudness of the file's sound in dB; very low for silence.
double MeanVolume(const fs::path& file) {
  const std::string out = CaptureOutput(
      "/usr/bin/ffmpeg",
      {"-nostdin", "-hide_banner", "-i", file.string(), "-af", "volumedetect", "-f", "null", "-"});
  const std::size_t at = out.find("mean_volume:");
  return at == std::string::npos ? -1000 : std::atof(out.c_str() + at + 12);
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  return text;
}

std::shared_ptr<MainWnd> Window() { return AppMainWnd(); }

CControlUI* InPage(int tool, const wchar_t* name) {
  auto wnd = Window();
  auto* page = wnd ? dynamic_cast<DuiLib::CContainerUI*>(wnd->GetPageOfTool(tool)) : nullptr;
  return page ? page->FindSubControl(name) : nullptr;
}

// A press and release of the left button on the control, once the window has laid it out.
void Click(CControlUI* control) {
  ASSERT_TRUE(control);
  auto wnd = Window();
  ASSERT_TRUE(wnd);
  ASSERT_TRUE(duitest::RunUntil(
      [control] {
        const DuiLib::RECT& rc = control->GetPos();
        return control->IsVisible() && rc.right > rc.left && rc.bottom > rc.top;
      },
      10000))
      << platform::WideToUtf8String(control->GetName().GetData()) << " never laid out";
  // A page that has just changed its view may not have been laid out anew yet; the user clicks
  // what is drawn, and drawing lays it out first.
  wnd->GetPaintManager().UpdateLayout();
  duitest::ClickControl(wnd->GetHWND(), control);
}

// Picks the spoken language English on the video-to-text page.
void ChooseEnglish() {
  auto* english = dynamic_cast<DuiLib::COptionUI*>(InPage(kToolVideoToText, L"opt_lan_eng"));
  ASSERT_TRUE(english);
  Click(english);
  ASSERT_TRUE(english->IsSelected());
}

void ChooseTool(int tool) {
  auto wnd = Window();
  ASSERT_TRUE(wnd);
  Click(wnd->FindToolNode(tool));
  ASSERT_TRUE(duitest::RunUntil([&] { return wnd->GetCurrentTool() == tool; }, 10000))
      << "tool " << tool;
}

// Runs `act` on the first shown window of type T once it is up (a modal window runs its own
// loop, so the test waits for it from a timer); fails when none came within the bound.
template <class T>
class WhenShown {
 public:
  WhenShown(std::function<void(T&)> act, int boundMs = 60000) : _act(std::move(act)) {
    QObject::connect(&_poll, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* wnd = dynamic_cast<T*>(DuiLib::CWindowWnd::FromHWND(w));
        if (!w->isVisible() || !wnd || wnd->IsClosing()) continue;
        _poll.stop();
        ++_seen;
        _act(*wnd);
        return;
      }
      if (std::chrono::steady_clock::now() > _end) _poll.stop();
    });
    _end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    _poll.start(20);
  }
  int Seen() const { return _seen; }

 private:
  std::function<void(T&)> _act;
  QTimer _poll;
  std::chrono::steady_clock::time_point _end;
  int _seen = 0;
};

void ClickInWindow(BaseWnd& wnd, const wchar_t* name) {
  CControlUI* control = wnd.GetPaintManager().FindControl(name);
  ASSERT_TRUE(control) << platform::WideToUtf8String(name);
  wnd.GetPaintManager().UpdateLayout();
  duitest::ClickControl(wnd.GetHWND(), control);
}

// For reviewers: the window as drawn, when QV_E2E_SHOT_DIR names a folder.
void SaveShot(BaseWnd& wnd, const char* name) {
  if (const char* folder = getenv("QV_E2E_SHOT_DIR")) {
    wnd.GetPaintManager().UpdateLayout();
    wnd.GetHWND()->grab().save(QString::fromLocal8Bit(folder) + "/" + name);
  }
}

std::wstring MsgBoxText(CPopWndMsgBox& box) {
  CControlUI* text = box.GetPaintManager().FindControl(L"MsgInfo_Text");
  return text ? std::wstring(text->GetText().GetData()) : std::wstring();
}

// One row of the task list as the user reads it, with the file the task wrote.
struct ListedTask {
  int64_t key = 0;
  std::wstring name;
  std::wstring status;
  std::wstring duration;
  int pageKind = -1;
  int state = 0;  // 2 waiting, 3 running, 4 failed, 5 finished
  fs::path output;
};

std::vector<ListedTask> TaskList() {
  std::vector<ListedTask> rows;
  CPageTaskCenter* centre = AppTaskCenter();
  if (!centre) return rows;
  for (int64_t key : centre->GetModel().GetRows()) {
    const auto task = centre->GetModel().GetTask(key);
    auto* row = dynamic_cast<DuiLib::CContainerUI*>(centre->FindRow(key));
    if (!task || !row) continue;
    ListedTask listed;
    listed.key = key;
    const auto text = [row](const wchar_t* name) {
      CControlUI* c = row->FindSubControl(name);
      return c ? std::wstring(c->GetText().GetData()) : std::wstring();
    };
    listed.name = text(L"lbl_file_name");
    listed.status = text(L"lbl_statu");
    listed.duration = text(L"lbl_duration");
    listed.pageKind = task->_pageKind;
    listed.state = task->_status;
    listed.output = platform::WideToUtf8String(task->_outputPath);
    rows.push_back(listed);
  }
  return rows;
}

// Waits until no task of the page kind is waiting or running and returns its rows.
std::vector<ListedTask> WaitForTasksOf(int pageKind, std::size_t count) {
  std::vector<ListedTask> mine;
  duitest::RunUntil(
      [&] {
        mine.clear();
        for (const ListedTask& t : TaskList()) {
          if (t.pageKind == pageKind) mine.push_back(t);
        }
        return mine.size() >= count && std::all_of(mine.begin(), mine.end(), [](const auto& t) {
                 return t.state == 4 || t.state == 5;
               });
      },
      kConversionBoundMs);
  return mine;
}

// The end of the client's log (written in UTF-16), to tell why a conversion failed.
std::string ClientLogTail(std::size_t most = 12000) {
  std::string text;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(platform::WideToUtf8String(GetLogDir()), error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    text += platform::WideToUtf8String(platform::Utf16ToWide(units));
  }
  return text.size() > most ? text.substr(text.size() - most) : text;
}

std::string Describe(const std::vector<ListedTask>& rows) {
  std::string out;
  for (const ListedTask& t : rows) {
    out += '[';
    out += std::to_string(t.pageKind) + "] " + platform::WideToUtf8String(t.name) + " " +
           platform::WideToUtf8String(t.status) + " " + t.output.string() + "\n";
  }
  const bool failed =
      std::any_of(rows.begin(), rows.end(), [](const auto& t) { return t.state == 4; });
  if (failed)
    out += "client log:\n" + ClientLogTail() + "\nservice:\n" + g_session->service->Output();
  return out;
}

// Adds the file to the conversion page through its file dialog and waits until the page has
// read the file's length.
void AddFileToPage(int tool, const fs::path& file) {
  pagestest::ScriptedDialogs dialog;
  dialog.openPaths = {platform::Utf8ToWideString(file.string())};
  auto* page = dynamic_cast<CPageBody*>(Window()->GetPageOfTool(tool));
  ASSERT_TRUE(page);
  // The empty page has its own add button; the list has another above it.
  CControlUI* add = InPage(tool, L"btn_select_file");
  if (!add || !add->IsVisible()) add = InPage(tool, L"btn_select_file_1");
  Click(add);
  ASSERT_TRUE(duitest::RunUntil(
      [&] {
        for (const ToolFileInfoPtr& record : page->GetFileRecords()) {
          if (record->filePath == dialog.openPaths[0] && record->duration > 0) return true;
        }
        return false;
      },
      30000));
}

class ClientEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_session && g_session->service && g_session->service->Ready());
    ASSERT_TRUE(Window()) << "the client did not start";
  }
};

TEST_F(ClientEndToEnd, TypedTextBecomesSpokenAudio) {
  ChooseTool(kToolTextToSpeech);
  auto* edit = dynamic_cast<DuiLib::CRichEditUI*>(InPage(kToolTextToSpeech, L"richedit_text"));
  ASSERT_TRUE(edit && edit->GetTextEdit());
  QTextEdit* native = edit->GetTextEdit();
  // The voice list comes from the local service as the window opens; the page shows the voice
  // it chose once the list is in.
  CControlUI* voice = InPage(kToolTextToSpeech, L"btn_sel_anchor");
  ASSERT_TRUE(voice);
  ASSERT_TRUE(duitest::RunUntil([voice] { return !voice->GetUserData().IsEmpty(); }, 60000));

  // English is typed key by key; Chinese arrives as the input method's committed text.
  const struct {
    const char* what;
    const wchar_t* text;
    bool byInputMethod;
    double shortest, longest;  // seconds of speech that are plausible
  } cases[] = {
      {"English", kTypedText, false, 1.2, 15},
      {"Chinese", L"今天天气很好，明天请给我打电话。", true, 1.5, 20},
  };
  std::size_t converted = 0;
  for (const auto& c : cases) {
    Click(edit);
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(native, &selectAll);
    const QString text = QString::fromWCharArray(c.text);
    if (c.byInputMethod) {
      QInputMethodEvent commit(QString(), {});
      commit.setCommitString(text);
      QApplication::sendEvent(native, &commit);
    } else {
      for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(native, &press);
        QKeyEvent release(QEvent::KeyRelease, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(native, &release);
      }
    }
    ASSERT_EQ(std::wstring(edit->GetText().GetData()), c.text) << c.what;
    // The first conversion sets the media plug-in up from the system's own program.
    Click(InPage(kToolTextToSpeech, L"btn_start_convert"));
    const auto rows = WaitForTasksOf(0, ++converted);
    ASSERT_EQ(rows.size(), converted) << c.what << "\n" << Describe(TaskList());
    // The newest row is at the top.
    const ListedTask& row = rows.front();
    EXPECT_EQ(row.status, L"转换成功") << c.what << "\n" << Describe(rows);
    const AudioProbe probe = ProbeAudio(row.output);
    EXPECT_EQ(probe.audioStreams, 1) << row.output;
    EXPECT_GT(probe.seconds, c.shortest) << row.output;
    EXPECT_LT(probe.seconds, c.longest) << row.output;
    EXPECT_GT(MeanVolume(row.output), -45.0) << "silence in " << row.output;
    EXPECT_NE(row.duration, L"00:00:00") << c.what;
  }
}

TEST_F(ClientEndToEnd, VideoBecomesTextAndAudio) {
  ChooseTool(kToolVideoToText);
  AddFileToPage(kToolVideoToText, g_session->video);
  ChooseEnglish();
  Click(InPage(kToolVideoToText, L"btn_start_convert"));

  ChooseTool(kToolVideoToAudio);
  AddFileToPage(kToolVideoToAudio, g_session->video);
  Click(InPage(kToolVideoToAudio, L"btn_start_convert"));

  // The task-list node counts the rows added since the list was last looked at.
  auto wnd = Window();
  CControlUI* badge = wnd->GetPaintManager().FindSubControlByName(wnd->FindToolNode(kToolTaskList),
                                                                  L"lbl_not_view_tip");
  ASSERT_TRUE(badge);
  EXPECT_TRUE(badge->IsVisible());
  EXPECT_EQ(std::wstring(badge->GetText().GetData()), std::to_wstring(TaskList().size()));
  ChooseTool(kToolTaskList);
  EXPECT_FALSE(badge->IsVisible());
  const auto text = WaitForTasksOf(3, 1);
  const auto audio = WaitForTasksOf(2, 1);
  ASSERT_EQ(text.size(), 1u) << Describe(TaskList());
  ASSERT_EQ(audio.size(), 1u) << Describe(TaskList());

  EXPECT_EQ(text[0].status, L"转换成功") << Describe(text);
  EXPECT_EQ(text[0].output.extension(), ".txt");
  EXPECT_NE(ReadText(text[0].output).find("tomorrow"), std::string::npos)
      << ReadText(text[0].output);
  EXPECT_NE(text[0].duration.find(L"字"), std::wstring::npos);
  // "Edit" opens the result editor with the recognised sentences.
  std::string edited;
  WhenShown<CAudioToFileEditWnd> editor([&](CAudioToFileEditWnd& wnd) {
    for (const SentenceItemText& item : wnd.CollectItems()) edited += item.text + " ";
    SaveShot(wnd, "result-editor.png");
    ClickInWindow(wnd, L"btn_close");
  });
  auto* row = dynamic_cast<DuiLib::CContainerUI*>(AppTaskCenter()->FindRow(text[0].key));
  ASSERT_TRUE(row);
  Click(row->FindSubControl(L"btn_edit"));
  ASSERT_TRUE(duitest::RunUntil(
      [&] { return editor.Seen() == 1 && !CAudioToFileEditWnd::GetOpenEditor(); }, 30000));
  std::transform(edited.begin(), edited.end(), edited.begin(), ::tolower);
  EXPECT_NE(edited.find("tomorrow"), std::string::npos) << edited;

  EXPECT_EQ(audio[0].status, L"转换成功") << Describe(audio);
  EXPECT_EQ(audio[0].output.extension(), ".mp3");
  const AudioProbe probe = ProbeAudio(audio[0].output);
  EXPECT_EQ(probe.audioStreams, 1);
  EXPECT_NEAR(probe.seconds, g_session->videoSeconds, 0.6);
  EXPECT_GT(MeanVolume(audio[0].output), -45.0);
}

TEST_F(ClientEndToEnd, TheTaskListShowsEveryResult) {
  ChooseTool(kToolTaskList);
  const std::vector<ListedTask> rows = TaskList();
  ASSERT_EQ(rows.size(), 4u) << Describe(rows);
  std::vector<int> kinds;
  for (const ListedTask& t : rows) {
    EXPECT_EQ(t.status, L"转换成功") << platform::WideToUtf8String(t.name);
    EXPECT_TRUE(fs::is_regular_file(t.output)) << t.output;
    EXPECT_FALSE(t.name.empty());
    kinds.push_back(t.pageKind);
  }
  // The newest first.
  EXPECT_EQ(kinds, (std::vector<int>{2, 3, 0, 0}));
  SaveShot(*Window(), "task-list.png");
  // Every picture the journey showed was in the skin package.
  const std::string log = ClientLogTail(std::string::npos);
  const std::size_t missing = log.find("cannot be loaded");
  EXPECT_EQ(missing, std::string::npos) << log.substr(missing < 200 ? 0 : missing - 200, 300);
}

// Must stay the last case: it ends the client.
TEST_F(ClientEndToEnd, ClosingWithARunningTaskAsksAndThenEnds) {
  ChooseTool(kToolVideoToText);
  AddFileToPage(kToolVideoToText, g_session->longVideo);
  ChooseEnglish();

  // The start and the close in one turn of the loop: the task is still running when asked.
  std::vector<std::wstring> asked;
  WhenShown<CPopWndMsgBox> cancel([&](CPopWndMsgBox& box) {
    asked.push_back(MsgBoxText(box));
    ClickInWindow(box, L"Cancel_Button");
  });
  Click(InPage(kToolVideoToText, L"btn_start_convert"));
  QCloseEvent close;
  QApplication::sendEvent(Window()->GetHWND(), &close);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(L"未完成的任务"), std::wstring::npos);
  EXPECT_TRUE(Window()->IsWindowVisible());
  EXPECT_FALSE(Window()->IsExitPrepared());
  // Cancelling left the conversion running.
  fs::path lecture;
  for (const ListedTask& t : TaskList()) {
    if (t.name.find(L"lecture") != std::wstring::npos && t.state == 3) lecture = t.output;
  }
  ASSERT_FALSE(lecture.empty()) << Describe(TaskList());

  WhenShown<CPopWndMsgBox> confirm([&](CPopWndMsgBox& box) {
    asked.push_back(MsgBoxText(box));
    ClickInWindow(box, L"OK_Button");
  });
  std::weak_ptr<MainWnd> wnd = Window();
  QCloseEvent again;
  QApplication::sendEvent(Window()->GetHWND(), &again);
  EXPECT_EQ(asked.size(), 2u);
  ASSERT_FALSE(wnd.expired());
  EXPECT_TRUE(wnd.lock()->IsExitPrepared());
  EXPECT_TRUE(UIMgr::Instance().IsExiting());
  EXPECT_TRUE(duitest::RunUntil([&] { return !DuiLib::IsWindow(wnd.lock()->GetHWND()); }, 30000));
  // The conversion was stopped, not left half-written.
  EXPECT_FALSE(fs::exists(lecture)) << lecture;
}

// The test media: a short and a long video whose sound is the spoken English sentence, in the
// voice the local service speaks English with.
bool MakeMedia(Session& session) {
  const std::string speech = session.media.Utf8("speech.wav");
  CaptureOutput("/usr/bin/espeak-ng",
                {"-v", "en-us+klatt", "-s", "150", "-w", speech, kVideoSpeech});
  const double speechSeconds = ProbeAudio(speech).seconds;
  if (speechSeconds < 1) return false;
  standin::FfmpegTool ffmpeg;
  session.video = session.media.path() / "talk.mp4";
  session.longVideo = session.media.path() / "lecture.mp4";
  const auto makeVideo = [&](const fs::path& video, int repeats) {
    // A picture source of the sound's own length: "-shortest" overshoots with buffering
    // encoders.
    const std::string seconds = std::to_string(speechSeconds * repeats);
    std::string log;
    const bool made = ffmpeg.Run({"-f",           "lavfi",
                                  "-i",           "color=c=0x3060a0:s=320x240:r=10:d=" + seconds,
                                  "-stream_loop", std::to_string(repeats - 1),
                                  "-i",           speech,
                                  "-t",           seconds,
                                  "-c:v",         "libx264",
                                  "-pix_fmt",     "yuv420p",
                                  "-c:a",         "aac",
                                  "-b:a",         "192k",
                                  "-y",           video.string()},
                                 120s, &log) == standin::ToolEnd::kDone;
    if (!made) std::fprintf(stderr, "ffmpeg: %s\n", log.c_str());
    return made;
  };
  if (!makeVideo(session.video, 1) || !makeVideo(session.longVideo, 40)) return false;
  session.videoSeconds = ProbeAudio(session.video).seconds;
  return session.videoSeconds > 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  Session session;
  g_session = &session;
  // A fresh user: the client's settings, logs, plug-in and output stay in the test's folder.
  // The home folder's name has CJK characters and a space, as many users' have, so that every
  // store, cache and output path the journey meets has them too.
  const fs::path home = session.home.path() / "家 目录";
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!MakeMedia(session)) {
    std::fprintf(stderr, "the test videos could not be made\n");
    return 1;
  }
  session.service = std::make_unique<standin::StandinProcess>(QV_STANDIN_PROGRAM);
  if (!session.service->Ready()) {
    std::fprintf(stderr, "the local service did not start: %s\n",
                 session.service->Output().c_str());
    return 1;
  }
  // The recogniser loads its model on its first request; on a machine as busy as the whole
  // suite makes it, loading and recognising together have outlasted the client's 30-second
  // limit for one recognition. Loaded here first, the client's request waits for the
  // recognition alone.
  std::ifstream speech(session.media.path() / "speech.wav", std::ios::binary);
  const standin::HttpAnswer warm = session.service->Post(
      std::string("/stream/v1/FlashRecognizer?format=WAV&first_channel_only=true&appkey=") +
          standin::kLocalAsrAppKeyEnglish + "&token=" + standin::kTestSpeechToken,
      std::string((std::istreambuf_iterator<char>(speech)), {}),
      {"Content-type: application/octet-stream"});
  if (warm.status != 200)
    std::fprintf(stderr, "the recogniser did not answer: %s\n", warm.body.c_str());
  const std::string urls = (session.service->ConfigFolder().path() / "QvAudioUrl.ini").string();
  ::setenv("QV_URL_INI", urls.c_str(), 1);

  GetChannel(QV_BRAND_KEY);
  SetOutputPath(platform::Utf8ToWideString((home / "output").string()) + L"/");
  HttpGlobalInit();
  int result = 1;
  {
    QvAudioApp app(argc, argv);
    if (!app.Init()) {
      std::fprintf(stderr, "the client did not start\n");
      return 1;
    }
    QTimer::singleShot(0, [&result] {
      result = RUN_ALL_TESTS();
      // A run of some cases only leaves the client open: end it as the session's end would.
      if (auto wnd = AppMainWnd(); wnd && !wnd->IsExitPrepared()) ExitForSession();
    });
    app.Run();
  }
  HttpGlobalCleanup();
  return result;
}
