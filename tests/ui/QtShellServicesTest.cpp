/*
 * Drives the Qt file pickers and the clipboard and checks what callers get back. A picker call
 * blocks in its own modal loop, so a test first queues its action on a zero timer and only then
 * calls the picker. The queued action finds the open dialog, types or picks in it, and must close
 * it, or the call never returns. What it saw goes into captured locals that are checked after the
 * call.
 */
#include "ui/QtShellServices.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "base/ShellDialogs.h"
#include "support/TempFolder.h"

namespace {

using testing_support::TempFolder;

// Acts on the picker once its modal loop runs, as a user would.
void WhenDialogShows(std::function<void(QFileDialog&)> act) {
  // The timer fires once, inside the modal loop that the next picker call starts, so each dialog
  // needs its own call, made before the picker is opened.
  QTimer::singleShot(0, [act = std::move(act)] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
}

void TypeAndAccept(QFileDialog& dialog, const QString& text) {
  // This is the object name of the field in Qt's own file dialog; a native dialog has no such
  // child widget.
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(text);
  // QFileDialog makes accept() protected while QDialog has it public; the virtual call still runs
  // the file dialog's override.
  static_cast<QDialog&>(dialog).accept();
}

// Semicolons become spaces, and a space after one is dropped. Parentheses in a label turn into
// square brackets, because Qt takes the pattern list from the parentheses: "Video (mp4)" gives
// "Video [mp4] (*.mp4 *.mkv)".
TEST(QtShellServices, FiltersBecomeQtFilterLines) {
  const struct {
    platform::FileDialogFilter filter;
    QString line;
  } cases[] = {
      {{L"音频文件", L"*.mp3;*.wav"}, QStringLiteral("音频文件 (*.mp3 *.wav)")},
      {{L"所有文件", L""}, QStringLiteral("所有文件 (*)")},
      {{L"Video (mp4)", L"*.mp4; *.mkv"}, QStringLiteral("Video [mp4] (*.mp4 *.mkv)")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QtFileDialogs::QtFilters({c.filter}), QStringList{c.line}) << c.line.toStdString();
  }
}

TEST(QtShellServices, OpenFilesAppendsEveryChosenFileWithItsFullPath) {
  TempFolder folder;
  folder.Write("一.mp3", "a");
  folder.Write("b.wav", "b");
  QtFileDialogs dialogs;
  std::vector<std::wstring> paths{L"kept"};
  WhenDialogShows([&](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(folder.str()));
    // Quoted names separated by a space let the dialog take several files at once; they resolve
    // against the directory set just before.
    TypeAndAccept(dialog, QStringLiteral("\"一.mp3\" \"b.wav\""));
  });
  ASSERT_TRUE(dialogs.OpenFiles(nullptr, {{L"音频", L"*.mp3;*.wav"}}, paths));
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], L"kept");
  // The order of the chosen files is left open, so only the part behind the kept entry is sorted.
  std::sort(paths.begin() + 1, paths.end());
  EXPECT_EQ(paths[1], folder.Wide("b.wav"));
  EXPECT_EQ(paths[2], folder.Wide("一.mp3"));
}

TEST(QtShellServices, CancelLeavesTheResultsUntouched) {
  QtFileDialogs dialogs;
  std::vector<std::wstring> paths;
  std::wstring path = L"before";
  int index = 2;
  WhenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(dialogs.OpenFiles(nullptr, {}, paths));
  // OpenFiles used up the first action, so the second dialog needs its own.
  WhenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(dialogs.SaveFile(nullptr, {}, path, index));
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(path, L"before");
  EXPECT_EQ(index, 2);
}

TEST(QtShellServices, SaveProposesTheNameAndReportsTheChosenFilter) {
  TempFolder folder;
  QtFileDialogs dialogs;
  std::wstring path = folder.Wide("结果.wav");
  // Filter indexes count from 1: 2 preselects WAV, and picking MP3 in the dialog brings back 1.
  int index = 2;
  QString shownFilter;
  QString shownName;
  WhenDialogShows([&](QFileDialog& dialog) {
    // Filter and name are read before anything is changed, so they show how the dialog opened.
    shownFilter = dialog.selectedNameFilter();
    shownName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    dialog.selectNameFilter(QStringLiteral("MP3 (*.mp3)"));
    TypeAndAccept(dialog, QStringLiteral("结果.mp3"));
  });
  ASSERT_TRUE(dialogs.SaveFile(nullptr, {{L"MP3", L"*.mp3"}, {L"WAV", L"*.wav"}}, path, index));
  EXPECT_EQ(shownFilter, QStringLiteral("WAV (*.wav)"));
  EXPECT_EQ(shownName, QStringLiteral("结果.wav"));
  EXPECT_EQ(path, folder.Wide("结果.mp3"));
  EXPECT_EQ(index, 1);
}

TEST(QtShellServices, SaveAsksBeforeReplacingTheFileTheChosenTypeNames) {
  const std::vector<platform::FileDialogFilter> filters = {
      {L"txt文件(*.txt)", L"*.txt"}, {L"doc文件(*.doc)", L"*.doc"}, {L"所有文件", L"*"}};
  // The chosen type decides the extension: "keep.doc" under the txt type becomes keep.txt, which
  // exists, so the question names that file. "keep.txt" under the doc type becomes keep.doc, which
  // does not exist, so nobody is asked. The "*" type leaves "keep" as typed.
  const struct {
    const char* typed;
    int filter;  // 1-based, as chosen in the dialog
    bool answerYes;
    const char* asked;  // the file the question names; empty when nobody is asked
    bool saved;
    const char* path;  // the chosen path when saved
  } cases[] = {
      {"keep", 1, false, "keep.txt", false, ""},
      {"keep", 1, true, "keep.txt", true, "keep.txt"},
      {"keep.doc", 1, false, "keep.txt", false, ""},
      {"keep.TXT", 1, true, "keep.txt", true, "keep.txt"},
      {"keep.txt", 2, true, "", true, "keep.doc"},
      {"new", 1, true, "", true, "new.txt"},
      {"keep", 3, true, "", true, "keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " with type " + std::to_string(c.filter));
    TempFolder folder;
    folder.Write("keep.txt", "kept");
    QtFileDialogs dialogs;
    std::wstring path = folder.Wide("proposed");
    int index = c.filter;
    QString asked;
    bool stayedOpen = false;
    WhenDialogShows([&](QFileDialog& dialog) {
      // The question, when one comes, is a modal box over the dialog while it accepts.
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        asked = box->text();
        box->button(c.answerYes ? QMessageBox::Yes : QMessageBox::No)->click();
      });
      // Accepting blocks while the question is up, so the answer had to be queued first.
      TypeAndAccept(dialog, QString::fromUtf8(c.typed));
      // After No the picker is still open and has to be rejected here, or SaveFile would go on
      // waiting.
      stayedOpen = dialog.isVisible();
      if (stayedOpen) dialog.reject();
    });
    const bool saved = dialogs.SaveFile(nullptr, filters, path, index);
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(stayedOpen, !c.saved);
    if (*c.asked == '\0') {
      EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
    } else {
      EXPECT_TRUE(asked.contains(QString::fromUtf8(c.asked))) << asked.toStdString();
    }
    if (c.saved) {
      EXPECT_EQ(path, folder.Wide(c.path));
    }
    // Even after Yes the picker only hands back a path; it does not touch the old contents.
    EXPECT_EQ(testing_support::ReadBytes(folder.path() / "keep.txt"), "kept");
  }
}

TEST(QtShellServices, InstalledPickersServeTheFolderBrowser) {
  TempFolder folder;
  InstallQtShellServices();
  QString title;
  WhenDialogShows([&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    dialog.setDirectory(QString::fromStdString(folder.str()));
    static_cast<QDialog&>(dialog).accept();
  });
  std::wstring chosen;
  ASSERT_TRUE(ShowBrowseFolderDialog(nullptr, chosen));
  EXPECT_EQ(title, QStringLiteral("浏览："));
  EXPECT_EQ(chosen, folder.wstr() + L"/");
}

// The pickers speak the program's language, whatever the locale the tests run in.
TEST(QtShellServices, InstalledPickersSpeakChinese) {
  InstallQtShellServices();
  QStringList texts;
  WhenDialogShows([&](QFileDialog& dialog) {
    for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
      if (auto* l = dialog.findChild<QLabel*>(QString::fromLatin1(label))) texts << l->text();
    }
    // Button texts keep their & shortcut marks, so the expected strings carry them too.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) texts << button->text();
    dialog.reject();
  });
  std::wstring path;
  QtFileDialogs dialogs;
  EXPECT_FALSE(dialogs.OpenFile(nullptr, {{L"文本", L"*.txt"}}, path));
  for (const char* expected : {"查找范围：", "文件名称(&N)：", "文件类型：", "打开(&O)", "取消"}) {
    EXPECT_TRUE(texts.contains(QString::fromUtf8(expected)))
        << expected << " among " << texts.join(u'|').toStdString();
  }
}

TEST(QtShellServices, ClipboardKeepsTextOutsideTheLegacyCodePage) {
  QtClipboard clipboard;
  // The last character lies beyond U+FFFF and takes two UTF-16 units in a QString, so the round
  // trip also covers surrogate pairs.
  const std::wstring text = L"配音 ✓ \U0001F600";
  ASSERT_TRUE(clipboard.SetText(text));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdWString(), text);
}

}  // namespace
