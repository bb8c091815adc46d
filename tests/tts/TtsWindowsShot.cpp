// Opens the text-to-speech page and each of its windows (the dubbing pop-up, the polyphonic
// readings with a bubble open, the sensitive-word check) over a small catalogue and word list,
// and saves one screenshot of each into a folder (scripts/screenshot-tts.sh runs it under Xvfb).
// For reviewers, not a test. Usage: tts_windows_shot OUTPUT_FOLDER
#include "TtsTestCatalogue.h"
#include "base/AppPaths.h"
#include "duilib/UIContainer.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIManager.h"
#include "duilib/UIText.h"
#include "duilib/WindowWnd.h"
#include "logic/DataMgr.h"
#include "platform/Unicode.h"
#include "tts/PageTextToAudio.h"
#include "tts/PolyphonicDisplayText.h"
#include "tts/ShowPolyphonicWnd.h"
#include "tts/ShowSensitiveWordsWnd.h"
#include "tts/TextToAudioWnd.h"
#include "tts/TtsControls.h"
#include "tts/TtsDataSource.h"
#include "ui/BaseWnd.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/UIMgr.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

QString g_out;
// Counted rather than fatal, so one failed picture does not stop the others; main turns it into
// the exit code.
int g_failures = 0;

// Runs an event loop for the given time instead of sleeping, so painting, timers and pop-ups go on
// meanwhile.
void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Renders the window itself, so other windows in front of it or beside it do not appear. A null
// window counts as a failure.
void Save(const QString& name, DuiLib::HWND hwnd) {
  const QString path = g_out + "/" + name + ".png";
  if (!hwnd || !hwnd->grab().save(path)) {
    std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    ++g_failures;
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

// The screen around the window, with the tips that stand beside it (windows of their own).
void SaveScreen(const QString& name, DuiLib::HWND hwnd, int margin) {
  const QString path = g_out + "/" + name + ".png";
  QScreen* screen = QGuiApplication::primaryScreen();
  // The margin is added on all four sides: 120 makes the picture 240 wider and 240 higher than the
  // window.
  const QRect g = hwnd ? hwnd->frameGeometry().adjusted(-margin, -margin, margin, margin) : QRect();
  if (!screen || !screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(path)) {
    std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    ++g_failures;
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

// Sends press and release directly, so both have been handled when this returns and the next key
// meets the new state.
void Key(QWidget* to, Qt::Key key, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(to, &release);
}

// The main window's body as the page sees it: the page in a plain window.
class PageHostWnd : public BaseWnd {
 public:
  PageHostWnd() {
    SetClassAndTitle(L"PageHostWnd", L"文字转语音");
    _skinPath =
        L"<Window size=\"1120,700\" defaultfontcolor=\"#FF171718\">"
        L"<Font id=\"0\" name=\"Noto Sans CJK SC\" size=\"13\" default=\"true\"/>"
        L"<Font id=\"1\" name=\"Noto Sans CJK SC\" size=\"15\"/>"
        L"<Font id=\"2\" name=\"Noto Sans CJK SC\" size=\"12\"/>"
        L"<Font id=\"3\" name=\"Noto Sans CJK SC\" size=\"12\"/>"
        L"<VerticalLayout><TextToAudioPage name=\"page_tts\"/></VerticalLayout></Window>";
    _style = DuiLib::WS_POPUP;
  }
  // Null when the window has not been created or the skin produced no such page; main gives up in
  // that case.
  CPageTextToAudio* Page() { return dynamic_cast<CPageTextToAudio*>(_pm.FindControl(L"page_tts")); }
};

// Shoots the newest pop-up once it has painted, after `prepare`, then closes it.
void ShootPopup(const QString& name, std::function<void(BaseWnd&)> prepare) {
  // Call this before the pop-up is shown. The show call blocks, and the timer fires inside its
  // event loop. Name and preparation are copied because this function has long returned by then.
  QTimer::singleShot(300, [name, prepare]() {
    const auto& wnds = UIMgr::Instance().GetPopWnds();
    if (wnds.empty()) {
      std::fprintf(stderr, "%s: no pop-up open\n", qPrintable(name));
      ++g_failures;
      return;
    }
    // The last entry is the window opened most recently.
    BaseWnd* wnd = wnds.back();
    if (prepare) prepare(*wnd);
    // The preparation may have changed the contents, so the layout is renewed and the window given
    // time to paint before the picture.
    wnd->GetPaintManager().UpdateLayout();
    Wait(200);
    Save(name, wnd->GetHWND());
    // Ends the blocking show call, which lets main go on to the next window.
    wnd->CloseWindow(1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  g_out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_out);
  // Holds the word list, settings and output of this run, and is removed when main returns.
  QTemporaryDir temp;
  const std::string root = temp.path().toStdString();
  QDir().mkpath(temp.path() + "/data");
  // Each line gives a code point in hex, the character in UTF-8 and its readings with tone
  // numbers, such as 4E50, 乐 and (le4,yue4). The unnamed stream closes at the end of the
  // statement, so the file is complete before it is loaded.
  std::ofstream(root + "/data/PolyphonicLibrary.txt")
      << "4E50\xE4\xB9\x90(le4,yue4)\r\n884C\xE8\xA1\x8C(xing2,hang2)\r\n91CD\xE9\x87\x8D(zhong4,"
         "chong2)\r\n597D\xE5\xA5\xBD(hao3,hao4)\r\n";
  SetStorePath(platform::Utf8ToWideString(root));
  SetOutputPath(platform::Utf8ToWideString(root + "/out/"));

  // Skin paths, controls and data all have to be in place before the first window is created from
  // its skin.
  DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  RegisterTtsControls();
  DataMgrSources sources;
  sources.dataDir = platform::Utf8ToWideString(root + "/data/");
  sources.applicationIdDir = platform::Utf8ToWideString(root + "/id");
  sources.appDataDir = platform::Utf8ToWideString(root);
  DataMgr data(sources);
  data.LoadPolyphonicLibrary();
  tts_test::FillCatalogue(data.GetCatalogueStore());
  // Only a pointer is handed over, so it is taken back at the end, before the local data object
  // dies.
  SetTtsData(&data);

  auto host = std::make_shared<PageHostWnd>();
  if (!host->Create(nullptr, 60, 40)) return 1;
  UIMgr::Instance().SetMainWnd(host, nullptr);
  host->ShowWindow(true, true);
  CPageTextToAudio* page = host->Page();
  if (!page) return 1;
  page->SetPageKind(0);
  page->SelectDefaultAnchor();
  // Shows one mark of each kind, a pause, a reading and a number, and an empty line between two
  // paragraphs.
  page->Controller().SetText(
      L"欢迎收听今天的节目。[break=500]本期我们聊一聊音乐[=yuè]与生活，全程约[number=15]分钟。"
      L"\r\r快乐的时光总是过得很快，请大家坐稳扶好。",
      true);
  Wait(400);
  Save("page_tts_text", host->GetHWND());

  // A letter typed into the rate field: the tip says why it was refused, beside the field.
  if (DuiLib::CControlUI* speed = host->GetPaintManager().FindControl(L"edit_anchor_speed")) {
    const DuiLib::RECT& rc = speed->GetPos();
    for (QLineEdit* line : host->GetHWND()->findChildren<QLineEdit*>()) {
      // The edit field is a Qt widget laid over the skin's control, so it is recognised by its
      // centre lying inside that control's rectangle.
      if (!QRect(rc.left, rc.top, rc.Width(), rc.Height()).contains(line->geometry().center()))
        continue;
      host->GetHWND()->activateWindow();
      line->setFocus();
      Key(line, Qt::Key_A, QStringLiteral("a"));
      Wait(200);
      SaveScreen("page_tts_number_tip", host->GetHWND(), 120);
    }
  }

  // The third sentence of the text has no times, only the first two do.
  page->Controller().ShowPreview(
      L"欢迎收听今天的节目。本期我们聊一聊音乐与生活。\n快乐的时光总是过得很快。",
      R"([{"begin_time":0,"end_time":900,"text":"欢迎收听今天的节目。"},)"
      R"({"begin_time":1000,"end_time":2600,"text":"本期我们聊一聊音乐与生活。"}])");
  // 1200 lies between 1000 and 2600, so the picture shows the second sentence as the current one.
  page->Controller().OnPreviewProgress(1200);
  Wait(300);
  Save("page_tts_preview", host->GetHWND());
  // Leaves the preview before the input tab changes.
  page->Controller().ShowEditor();

  page->SelectInputTab(1);
  std::ofstream(root + "/第一章.txt") << "第一章 春天的故事。";
  std::ofstream(root + "/第二章.txt") << "第二章 夏天的故事。";
  page->OnDropFiles({platform::Utf8ToWideString(root + "/第一章.txt"),
                     platform::Utf8ToWideString(root + "/第二章.txt")});
  Wait(300);
  Save("page_tts_files", host->GetHWND());
  page->SelectInputTab(0);

  ShootPopup("popup_tts", nullptr);
  // The voice id joins a voice and a style of the small catalogue: "xiaoxiao" with "s1".
  std::string clip =
      R"({"text":"这一段画面配上旁白：[break=300]清晨的阳光洒在湖面上。","volume":6,"anchorId":"xiaoxiao_s1"})";
  UIMgr::Instance().ShowTextToAudioWnd(clip, host->GetHWND());

  const auto readingsOf = [&data](wchar_t c) {
    std::wstring readings;
    data.GetPolyphonicReadings(static_cast<char16_t>(c), readings);
    return readings;
  };
  const std::wstring display = BuildPolyphonicDisplayText(
      L"快乐的音乐让人重新出发，{括号}照常显示。\r行人重重。", readingsOf);
  ShootPopup("polyphonic", [](BaseWnd& wnd) {
    auto* poly = dynamic_cast<CShowPolyphonicWnd*>(&wnd);
    if (!poly) return;
    wnd.GetPaintManager().UpdateLayout();
    // Painting once fixes where the links stand, which the bubble needs for its place.
    wnd.GetHWND()->grab();
    // Links count from 0 over the characters with readings, so 1 is the 乐 of 音乐, after the one of
    // 快乐.
    poly->OnLinkClicked(1);
  });
  std::wstring answer;
  UIMgr::Instance().ShowPolyphonicWnd(answer, host->GetHWND(), display);

  // The keys on a character, which stands among others: on 好 before its comma, on 行 between
  // 银 and 办.
  const std::wstring keysDisplay = BuildPolyphonicDisplayText(
      L"快乐的音乐让人重新出发。\r你好，去银行办事。\r好行好行", readingsOf);
  // The number is how often Right is pressed from the first link. The links run 乐, 乐, 重, 好, 行, so
  // 3 reaches the 好 of 你好 and 4 the 行 of 银行.
  for (const auto& [name, rights] :
       {std::pair{"polyphonic_keys_hao", 3}, std::pair{"polyphonic_keys_hang", 4}}) {
    // A plain copy, because C++17 does not let a lambda capture a structured binding.
    const int steps = rights;
    ShootPopup(name, [steps](BaseWnd& wnd) {
      DuiLib::CPaintManagerUI& pm = wnd.GetPaintManager();
      pm.UpdateLayout();
      wnd.GetHWND()->grab();
      pm.Navigator().HandKeysTo(pm.FindControl(L"text_polyphonic"), true);
      // Home puts the keys on link 0 first, so the count of steps does not depend on where they
      // stood.
      Key(wnd.GetHWND(), Qt::Key_Home);
      for (int i = 0; i < steps; ++i) Key(wnd.GetHWND(), Qt::Key_Right);
    });
    UIMgr::Instance().ShowPolyphonicWnd(answer, host->GetHWND(), keysDisplay);
  }

  ShootPopup("sensitive_words", nullptr);
  std::wstring text = L"这段文案里有敏感词，还有一个坏词。\r请修改后再转换。";
  // The marked-up copy is written by hand and has to match the text above: red for the words
  // found, and {n} where the text has \r.
  UIMgr::Instance().ShowSensitiveWordsWnd(
      text,
      L"{f 0}{c #171718}这段文案里有{/c}{c #ff2e2e}敏感{/c}{c #171718}词，还有一个{/c}"
      L"{c #ff2e2e}坏词{/c}{c #171718}。{n}请修改后再转换。{/c}{/f}");

  // From here no window may ask for data. The short wait lets the closing of the host be processed
  // before the manager gives up its share of it.
  SetTtsData(nullptr);
  host->CloseWindow(1);
  Wait(100);
  UIMgr::Instance().SetMainWnd(nullptr, nullptr);
  return g_failures == 0 ? 0 : 1;
}
