/*
 * Drives the sentence editor as a user would: it opens the window on a small JSON result, edits
 * rows, clicks the buttons and then compares the files written byte by byte. Dialogs, notices and
 * message boxes are replaced by recorders and scripted answers, so nothing waits for a person. The
 * configuration is set up once for the process and shared by the cases, so the fixture clears the
 * remembered save folder each time. The window is destroyed before the editor object is released.
 */
#include "pages/AudioToFileEditWnd.h"

#include "base/ConfigMgr.h"
#include "duilib/TestWindow.h"
#include "duilib/UIList.h"
#include "duilib/UIRichEdit.h"
#include "pages/PagesGuiSupport.h"
#include "pages/SentenceFile.h"
#include "support/TempFolder.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace DuiLib;
using testing_support::ReadBytes;
using testing_support::TempFolder;

namespace {

// Covers times given as numbers and as text, and an empty sentence that must not be listed.
// 90061001 ms is 25 h (90000 s), 1 min, 1 s and 1 ms, so it is saved as 25:01:01,001: the hours do
// not wrap at 24.
const char kSentences[] = R"([
  {"text":"你好","begin_time":1500,"end_time":3250},
  {"text":"","begin_time":3250,"end_time":4000},
  {"text":"第二句","begin_time":"4000","end_time":"90061001"}
])";

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pagestest::UseSkins();
    // The settings holder is set up once per process: one folder for every case.
    static TempFolder config;
    ASSERT_TRUE(ConfigMgr::Instance().Init(config.Wide("Config")));
    ConfigMgr::Instance().SetParam(L"saveasconverttxtedit", L"");
    // Old content, so a case can tell whether the result file was overwritten or left alone.
    folder.Write("out/r.srt", "recognised");
  }
  void TearDown() override {
    // A case may have closed the window itself, so it is destroyed only if it still exists.
    if (editor && IsWindow(editor->GetHWND())) editor->DestroyWindow();
    editor.reset();
  }
  // The audio path names a file that does not exist, so each opening also goes through the
  // missing-audio notice. The layout is updated so that the controls have their places before a
  // click.
  CAudioToFileEditWnd& Open(const std::wstring& resultPath, const char* sentences = kSentences) {
    editor = std::make_unique<CAudioToFileEditWnd>(L"meeting.mp3", folder.Wide("missing.mp3"),
                                                   resultPath, sentences);
    EXPECT_TRUE(editor->Open(nullptr));
    editor->GetPaintManager().UpdateLayout();
    return *editor;
  }
  CListUI* List() {
    return static_cast<CListUI*>(editor->GetPaintManager().FindControl(L"list_sentences"));
  }
  // The rows use the same control name, so the search starts from the row at this position and not
  // from the whole window.
  CRichEditUI* Edit(int position) {
    return static_cast<CRichEditUI*>(editor->GetPaintManager().FindSubControlByName(
        List()->GetItemAt(position), L"richedit_sentence"));
  }
  // A failed ASSERT here leaves only this helper, and the calling case goes on. The layout is
  // refreshed because a button may have been shown or moved since the last one.
  void Click(const wchar_t* name) {
    CControlUI* control = editor->GetPaintManager().FindControl(name);
    ASSERT_TRUE(control) << name;
    editor->GetPaintManager().UpdateLayout();
    duitest::ClickControl(editor->GetHWND(), control);
  }

  TempFolder folder;
  pagestest::RecordingNotices notices;
  pagestest::ScriptedDialogs dialogs;
  // Declared last, so it is destroyed before the notices and dialogs it may still use.
  std::unique_ptr<CAudioToFileEditWnd> editor;
};

TEST_F(EditorTest, ListsNonEmptySentencesAndSavesTheEditsOverTheResult) {
  Open(folder.Wide("out/r.srt"));
  // The audio is gone: the user is told, and the text can still be edited and saved.
  ASSERT_FALSE(notices.toasts.empty());
  EXPECT_EQ(notices.toasts.front(), L"播放文件不存在!");
  ASSERT_EQ(List()->GetCount(), 2);
  EXPECT_EQ(std::wstring(Edit(0)->GetText()), L"你好");
  // The sentences it opens with are no step to undo: ctrl+z would empty them.
  EXPECT_FALSE(Edit(0)->CanUndo());
  EXPECT_FALSE(Edit(1)->CanUndo());
  Edit(1)->SetText(L"第二句\n改过");
  Click(L"btn_save");
  // The numbers run 1, 2 without a gap for the skipped sentence, and the "\n" typed into the edit
  // is written as "\r\n".
  EXPECT_EQ(ReadBytes(folder.path() / "out/r.srt"),
            "1\r\n00:00:01,500 --> 00:00:03,250\r\n你好\r\n\r\n"
            "2\r\n00:00:04,000 --> 25:01:01,001\r\n第二句\r\n改过\r\n\r\n");
  EXPECT_EQ(notices.toasts.back(), L"保存成功！");
}

TEST_F(EditorTest, SaveAsChangesOnlyTheExtensionAndRemembersTheFolder) {
  Open(folder.Wide("out/r.srt"));
  // Creates a folder with a dot in its name, so that replacing the extension at the wrong dot
  // would show in the path.
  folder.Write("a.txt/keep", "");
  dialogs.chosen = folder.Wide("a.txt/edited.txt");
  // Counted from 1: 3 selects offeredFilters[2], "*.srt", and that filter wins over the ".txt" in
  // the chosen name.
  dialogs.chosenFilter = 3;
  Click(L"btn_save_as");
  ASSERT_EQ(dialogs.offeredFilters.size(), 3u);
  EXPECT_EQ(dialogs.offeredFilters[2].pattern, L"*.srt");
  // The first proposal sits beside the result file, named after the source without ".mp3".
  EXPECT_EQ(dialogs.proposed.rfind(folder.Wide("out/meeting_"), 0), 0u) << dialogs.proposed.size();
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "a.txt/edited.srt"));
  EXPECT_EQ(ReadBytes(folder.path() / "out/r.srt"), "recognised");
  EXPECT_EQ(ConfigMgr::Instance().GetParam(L"saveasconverttxtedit"), folder.Wide("a.txt/"));

  // A name without an extension gets the one of the filter, here ".txt", and the text format has
  // one sentence per line without times.
  dialogs.chosen = folder.Wide("a.txt/plain");
  dialogs.chosenFilter = 1;
  Click(L"btn_save_as");
  EXPECT_EQ(dialogs.proposed.rfind(folder.Wide("a.txt/meeting_"), 0), 0u);
  EXPECT_EQ(ReadBytes(folder.path() / "a.txt/plain.txt"), "你好\r\n第二句\r\n");
}

TEST_F(EditorTest, AFailedSaveSaysSoAndKeepsTheOldFile) {
  // A plain file stands where the path needs a folder, so the save fails whatever rights the test
  // runs with.
  folder.Write("blocked", "not a folder");
  Open(folder.Wide("blocked/r.txt"));
  Click(L"btn_save");
  EXPECT_EQ(notices.kinds.back(), 1);
  EXPECT_NE(notices.toasts.back(), L"保存成功！");

  dialogs.chosen = folder.Wide("blocked/other.srt");
  dialogs.chosenFilter = 3;
  // Emptied so that the count below sees only the notices of the second save.
  notices.toasts.clear();
  Click(L"btn_save_as");
  EXPECT_EQ(std::count(notices.toasts.begin(), notices.toasts.end(), std::wstring(L"下载成功！")),
            0);
  EXPECT_EQ(ReadBytes(folder.path() / "blocked"), "not a folder");
}

// A name longer than the file system takes is told as such, and the dialog comes back with it
// so the user can shorten it; nothing is written under either name until then.
TEST_F(EditorTest, SaveAsWithANameTooLongSaysSoAndOffersTheNameAgain) {
  pagestest::RecordingShell shell;
  Open(folder.Wide("out/r.srt"));
  std::wstring longName;
  // Each character takes three bytes and 90 of them exceed the 255 bytes that common Linux file
  // systems allow for a name.
  for (int i = 0; i < 90; ++i) longName += L"长";  // 270 bytes of UTF-8
  const std::wstring tooLong = folder.Wide("") + longName + L".srt";
  // Given out one per dialog: the long name first, then the short one when the dialog returns.
  dialogs.choices = {tooLong, folder.Wide("short.srt")};
  dialogs.chosenFilter = 3;
  notices.toasts.clear();
  Click(L"btn_save_as");
  ASSERT_EQ(dialogs.proposals.size(), 2u);
  EXPECT_EQ(dialogs.proposals[1], tooLong);
  EXPECT_EQ(shell.boxes, std::vector<std::wstring>{kSaveNameTooLong});
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "short.srt"));
  EXPECT_EQ(std::count(notices.toasts.begin(), notices.toasts.end(),
                       std::wstring(L"保存失败，请检查保存位置是否可写、磁盘空间是否充足！")),
            0);
}

TEST_F(EditorTest, AResultWithoutSentencesSavesAnEmptyFile) {
  // An empty array, text that is not JSON and an object in place of the array all count as no
  // sentences. Saving then replaces "recognised" with an empty file.
  for (const char* sentences : {"[]", "not json", "{\"text\":\"x\"}"}) {
    Open(folder.Wide("out/r.srt"), sentences);
    EXPECT_EQ(List()->GetCount(), 0) << sentences;
    Click(L"btn_save");
    EXPECT_EQ(ReadBytes(folder.path() / "out/r.srt"), "") << sentences;
    // The next round opens a new editor before the old object is released, so the old window has
    // to be gone by then.
    editor->DestroyWindow();
  }
}

// Maximised by the window manager (its keys, its menu, a snap to the top edge), the editor shows
// ❐, which restores it.
TEST_F(EditorTest, TheTitleBarFollowsAMaximiseTheWindowManagerMade) {
  Open(folder.Wide("out/r.srt"));
  HWND h = editor->GetHWND();
  const QRect normal = h->geometry();
  CPaintManagerUI& pm = editor->GetPaintManager();
  // Set on the native window and not through the editor's button, so the editor learns of it only
  // from the state change.
  h->windowHandle()->setWindowStates(Qt::WindowMaximized);
  // The change arrives through the event loop, so the case has to wait for it; the same goes for
  // the restore below.
  ASSERT_TRUE(duitest::RunUntil([&] { return editor->IsZoomed(); }));
  EXPECT_TRUE(pm.FindControl(L"btn_restore")->IsVisible());
  EXPECT_FALSE(pm.FindControl(L"btn_max")->IsVisible());
  Click(L"btn_restore");
  ASSERT_TRUE(duitest::RunUntil([&] { return h->geometry() == normal; }));
  EXPECT_FALSE(editor->IsZoomed());
  EXPECT_TRUE(pm.FindControl(L"btn_max")->IsVisible());
  EXPECT_FALSE(pm.FindControl(L"btn_restore")->IsVisible());
}

TEST_F(EditorTest, OnlyOneEditorAtATime) {
  Open(folder.Wide("out/r.srt"));
  EXPECT_EQ(CAudioToFileEditWnd::GetOpenEditor(), editor.get());
  // Refused at once while the first editor is open; a second modal editor would hold up the test.
  EXPECT_FALSE(CAudioToFileEditWnd::ShowModalEditor(L"x", L"", L"", "[]"));
}

}  // namespace
