// Shows the task list with rows in every state, the recognition-result editor, or a conversion
// page; with --screenshot FILE it saves the screen once drawn. For reviewers, not a test.
#include "Task/FFMpegFuncMsg.h"
#include "base/JsonHelper.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIManager.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UITabLayout.h"
#include "duilib/WindowWnd.h"
#include "pages/AudioToFileEditWnd.h"
#include "pages/PageImageOcrText.h"
#include "pages/PageImageTranslate.h"
#include "pages/PageTaskCenter.h"
#include "pages/PagesControls.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/PageTaskHandOver.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <memory>
#include <string>

namespace {

// The order of the pages is a contract with main, which selects tabs by position: 0 is the task
// list, 1 and 2 the video pages, 3 and 4 the image pages, 5 and 6 the translation pages. The names
// are what FindControl looks up, so a moved or renamed page needs both places changed.
const wchar_t* kXml =
    LR"(<Window size="1040,600" defaultfontcolor="#FF171718">
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="15" bold="true"/>
  <Font id="2" name="Noto Sans CJK SC" size="12"/>
  <TabLayout name="tab_body">
    <TaskCenterPage name="page_task_center"/>
    <VideoToTextPage name="page_video_to_text"/>
    <VideoToAudioPage name="page_video_to_audio"/>
    <ImageOcrTextPage name="page_image_ocr"/>
    <ImageTranslatePage name="page_image_translate"/>
    <TextTranslatePage name="page_text_translate"/>
    <DocTranslatetPage name="page_doc_translate"/>
  </TabLayout>
</Window>)";

// A bare window around the XML above. Its paint manager is public because main reaches the tabs
// and pages through it.
class HostWnd : public DuiLib::CWindowWnd {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return L"PagesShowcase"; }
  DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM w, DuiLib::LPARAM l) override {
    if (msg == DuiLib::WM_CREATE) {
      // The manager needs the window handle before the builder runs, since the controls are
      // created against it.
      pm.Init(GetHWND());
      DuiLib::CDialogBuilder builder;
      DuiLib::CControlUI* root =
          builder.Create(kXml, nullptr, CustomCtrlBuildCallback::Instance(), &pm);
      // -1 is the WM_CREATE answer that refuses the window.
      if (!root) return -1;
      pm.AttachDialog(root);
      return 0;
    }
    DuiLib::LRESULT r = 0;
    // Until Init has run there is no paint window, and messages go straight to the base class.
    if (pm.GetPaintWindow() && pm.MessageHandler(msg, w, l, r)) return r;
    return CWindowWnd::HandleMessage(msg, w, l);
  }
  DuiLib::CPaintManagerUI pm;
};

// Builds the message a task would send back. With isResult false it is a progress report, and
// isTaskFinish follows the same flag. funcType is left alone, so callers whose page needs it must
// set it afterwards.
std::shared_ptr<FFMpegFuncMsg> Result(int64_t taskId, bool isResult, bool ok, int progress,
                                      const std::string& result) {
  auto msg = std::make_shared<FFMpegFuncMsg>();
  msg->taskId = static_cast<int32_t>(taskId);
  msg->isResult = isResult;
  msg->isTaskFinish = isResult;
  msg->isSuccess = ok;
  msg->progress = progress;
  ParseJson(result, msg->result);
  return msg;
}

// Rows of every kind and state, as a busy afternoon leaves the list.
void FillTaskList(CPageTaskCenter& center, const testing_support::TempFolder& out) {
  int64_t nextId = 1;
  // Stands in for starting real work: it only hands out 1, 2, 3 and so on as task ids. It refers
  // to the local counter, so it must be removed before this function returns.
  SetPageDirectTaskStarter([&nextId](int, const std::string&, const std::string&,
                                     const std::string&) -> int64_t { return nextId++; });
  struct Row {
    int kind;
    int type;
    const char* name;
    int outcome;  // 0 running, 1 finished, 2 failed, 3 waiting
    const char* result;
  };
  const Row rows[] = {
      {1, 22, "周例会录音(mp3)_12月14日09时30分12秒.srt", 1, R"({"wordcount":1288})"},
      {2, 6, "产品发布会(mp4)_12月14日10时02分45秒.mp3", 1, R"({"duration":3725000})"},
      {3, 21, "培训课程第三讲(mp4)_12月14日10时15分03秒.txt", 2, "{}"},
      {4, 23, "宣传片配音(mp4)_12月14日10时40分27秒.mp4", 0, "{}"},
      {0, 26, "输入文字转语音_12月14日10时52分19秒.mp3", 0, "{}"},
      {1, 22, "客户访谈(m4a)_12月14日11时01分44秒.doc", 0, "{}"},
      {3, 21, "Podcast episode 12(mp4)_12月14日11时05分10秒.srt", 0, "{}"},
      {2, 6, "会议纪要视频(mov)_12月14日11时06分31秒.mp3", 0, "{}"},
      {3, 21, "直播回放(flv)_12月14日11时08分55秒.txt", 3, "{}"},
  };
  for (const Row& row : rows) {
    Json::Value params;
    params["input"] = row.name;
    params["output"] = out.Utf8(row.name);
    // The returned key finds the task in the list's model; results are addressed by the task's own
    // _taskId instead.
    const int64_t key = center.AddTaskItem("{}", row.kind, row.type, JsonToString(params),
                                           std::to_string(row.kind));
    const auto task = center.GetModel().GetTask(key);
    // A task the list has not started cannot receive a result, so it stays as added. A row's
    // outcome therefore counts only if its task is running by now.
    if (!task || !task->IsRunning()) continue;
    // Finished rows get a real output file before the result arrives: 1843200 bytes (1800 KiB) for
    // type 6, 20480 bytes (20 KiB) for the others.
    if (row.outcome == 1) out.Write(row.name, std::string(row.type == 6 ? 1843200 : 20480, 'x'));
    if (row.outcome == 1 || row.outcome == 2) {
      center.OnTaskResult(Result(task->_taskId, true, row.outcome == 1, 100, row.result));
    } else if (row.type == 23) {
      // Only the type 23 row shows partial progress, 42; the other running rows get no message at
      // all.
      center.OnTaskResult(Result(task->_taskId, false, false, 42, "{}"));
    }
  }
  SetPageDirectTaskStarter({});
}

// A photographed notice: dark text on a light card, a few lines long.
std::wstring WriteNoticePicture(const testing_support::TempFolder& out) {
  QImage image(640, 420, QImage::Format_RGB32);
  image.fill(QColor(0xF3, 0xEE, 0xE2));
  QPainter painter(&image);
  // The card leaves a 24 pixel border on every side: 24 + 592 + 24 = 640 across and 24 + 372 + 24
  // = 420 down.
  painter.fillRect(QRect(24, 24, 592, 372), QColor(0xFF, 0xFF, 0xFF));
  painter.setPen(QColor(0x22, 0x22, 0x22));
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(34);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(24, 56, 592, 50), Qt::AlignHCenter, QStringLiteral("停车场使用须知"));
  font.setPixelSize(22);
  font.setBold(false);
  painter.setFont(font);
  const char* lines[] = {"1. 本停车场24小时开放，请按指示停放车辆。", "2. 临时停车前30分钟免费。",
                         "3. 请勿在消防通道内停车。", "4. 贵重物品请随身携带。"};
  int y = 140;
  for (const char* line : lines) {
    // `y` is the text baseline, so the four lines sit at 140, 192, 244 and 296, above the card's
    // lower edge at 396.
    painter.drawText(60, y, QString::fromUtf8(line));
    y += 52;
  }
  // Painting has to end before the image is saved, while the painter object itself is still in
  // scope.
  painter.end();
  const std::wstring path = out.Wide("停车场须知.png");
  image.save(QString::fromStdWString(path), "PNG");
  return path;
}

// Presses translate on the page and hands it the translation's result.
void TranslateOnPage(IPageToolBoxBase& page, int64_t taskId, const char* result) {
  // Goes through the page's own click path, so the page starts a task and gets its id from the
  // current starter. That id must equal `taskId`, or the result below would belong to a task the
  // page did not start. Callers therefore install a starter first and pass the number it will
  // give.
  if (auto* button = page.FindSubControl(L"btn_text_translate")) {
    DuiLib::TNotifyUI click;
    click.sType = DUI_MSGTYPE_CLICK;
    click.pSender = button;
    page.Translate(&click);
  }
  auto done = Result(taskId, true, true, 100, result);
  done->funcType = FFMPEG_FUNC_TEXT_TRANSLATE;
  page.OnTaskResult(done);
}

// The page once the picture has been read, and on the translation page also translated.
void ShowRecognisedPicture(IPageToolBoxBase& page, const std::wstring& picture, bool translate) {
  // Ids are counted from 1 for this page: adding the picture takes 1 and the translate press takes
  // 2, which are the ids written into the two results below.
  int64_t nextId = 1;
  SetPageDirectTaskStarter([&nextId](int, const std::string&, const std::string&,
                                     const std::string&) -> int64_t { return nextId++; });
  page.AddFiles({picture});
  // Inside the raw string, \r is a JSON escape that becomes a carriage return when Result parses
  // it; these separate the recognised lines.
  auto ocr = Result(
      1, true, true, 100,
      R"({"text":"停车场使用须知\r1. 本停车场24小时开放，请按指示停放车辆。\r2. 临时停车前30分钟免费。\r3. 请勿在消防通道内停车。\r4. 贵重物品请随身携带。"})");
  ocr->funcType = FFMPEG_FUNC_IMAGE_OCR;
  page.OnTaskResult(ocr);
  if (translate) {
    TranslateOnPage(
        page, 2,
        R"({"text":"Parking Rules\r1. The car park is open 24 hours; please park as directed.\r2. The first 30 minutes of short-term parking are free.\r3. Do not park in fire lanes.\r4. Please keep valuables with you."})");
  }
  SetPageDirectTaskStarter({});
}

// A text in the source box (typed, or read from a text document) and its translation beside it.
void ShowTranslatedText(IPageToolBoxBase& page, const testing_support::TempFolder& out,
                        bool fromDocument) {
  // Each piece ends in a carriage return, including the last one, and the empty strings become
  // blank lines between paragraphs.
  std::string source;
  for (const char* line :
       {"尊敬的客户：", "",
        "感谢您选购我们的智能音箱。为了让您获得更好的使用体验，请在首次使用前完整阅读本说明。", "",
        "1. 首次开机时，请将音箱连接电源并等待指示灯变为蓝色。",
        "2. 打开手机应用，按照提示完成网络配置。",
        "3. 如遇连接失败，请长按电源键十秒恢复出厂设置后重试。", "",
        "如有任何疑问，欢迎随时联系我们的客服团队。"}) {
    source += std::string(line) + "\r";
  }
  // The document case writes the text to a file and lets the page load it; the typed case puts the
  // same text straight into the source box, if the page has one.
  if (fromDocument) {
    out.Write("产品说明.txt", source);
    page.AddFiles({out.Wide("产品说明.txt")});
  } else if (auto* box =
                 static_cast<DuiLib::CRichEditUI*>(page.FindSubControl(L"richedit_src_text"))) {
    box->SetText(platform::Utf8ToWideString(source).c_str());
    // The text was set from code, so the page is told explicitly to bring its length up to date.
    page.UpdateTextLength();
  }
  // Installed only once the text is in place, so the translate press is the first start this
  // counter sees and receives id 1, as the result expects.
  int64_t nextId = 1;
  SetPageDirectTaskStarter([&nextId](int, const std::string&, const std::string&,
                                     const std::string&) -> int64_t { return nextId++; });
  TranslateOnPage(
      page, 1,
      R"({"text":"Dear customer,\r\rThank you for choosing our smart speaker. For the best experience, please read these instructions in full before first use.\r\r1. When switching on for the first time, connect the speaker to power and wait until the light turns blue.\r2. Open the phone app and follow the prompts to set up the network.\r3. If the connection fails, hold the power button for ten seconds to restore the factory settings, then try again.\r\rIf you have any questions, please feel free to contact our customer service team.\r"})");
  SetPageDirectTaskStarter({});
}

}  // namespace

// Reads the options, sets up the skins and page classes, then builds either the editor window or
// the tabbed host in the state `view` names. Both leave their widget in `shown`, which the
// screenshot step photographs. Returns 1 early when a window or a required page cannot be had.
int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  std::string view = "taskcenter";
  QString shotPath;
  // Stops one short of the end so that argv[i + 1] exists; an option given last without a value is
  // ignored. If an option is repeated, the last one wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--view") view = argv[i + 1];
    if (std::string(argv[i]) == "--screenshot") shotPath = QString::fromLocal8Bit(argv[i + 1]);
  }
  DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  // Must come before host.Create, whose XML names these page classes as tags.
  RegisterPagesControls();
  // Declared before the windows, so it is destroyed after them and the files they show stay in
  // place while they live.
  testing_support::TempFolder out;

  HostWnd host;
  std::unique_ptr<CAudioToFileEditWnd> editor;
  QWidget* shown = nullptr;
  if (view == "editor") {
    // Only the subtitle file is created, and empty; the sentences come from the JSON below. Each
    // begin_time equals the previous end_time, so they follow on without gaps from 0 to 22400.
    out.Write("周例会录音.srt", "");
    editor = std::make_unique<CAudioToFileEditWnd>(
        L"周例会录音.mp3", out.Wide("周例会录音.mp3"), out.Wide("周例会录音.srt"),
        R"([{"text":"大家好，今天的周例会主要讨论三件事。","begin_time":0,"end_time":3200},
            {"text":"第一，新版本的发布时间定在下周三，测试组需要在周一之前完成回归测试。","begin_time":3200,"end_time":9800},
            {"text":"第二，客户反馈的字幕错位问题已经修复，请大家再验证一遍。","begin_time":9800,"end_time":15100},
            {"text":"第三，年终总结请在本月二十号之前提交。","begin_time":15100,"end_time":19000},
            {"text":"好的，没有其他问题的话今天就到这里。","begin_time":19000,"end_time":22400}])");
    if (!editor->Open(nullptr)) return 1;
    editor->GetHWND()->move(40, 40);
    shown = editor->GetHWND();
  } else {
    // The size repeats the one in kXml; change them together.
    if (!host.Create(nullptr, L"工具页", DuiLib::WS_POPUP, 0, 0, 0, 1040, 600)) return 1;
    host.GetHWND()->move(40, 40);
    host.ShowWindow(true, true);
    auto* tabs = static_cast<DuiLib::CTabLayoutUI*>(host.pm.FindControl(L"tab_body"));
    auto* center = dynamic_cast<CPageTaskCenter*>(host.pm.FindControl(L"page_task_center"));
    if (view == "videototext") {
      tabs->SelectItem(1);
    } else if (view == "videotoaudio") {
      tabs->SelectItem(2);
    } else if (view == "imageocr" || view == "imagetranslate") {
      // The two picture pages differ only by tab, name and kind, and by the translation step that
      // runs when this is false.
      const bool ocr = view == "imageocr";
      tabs->SelectItem(ocr ? 3 : 4);
      auto* page = dynamic_cast<IPageToolBoxBase*>(
          host.pm.FindControl(ocr ? L"page_image_ocr" : L"page_image_translate"));
      if (!page) return 1;
      // The kind is set before any file is added, so the page already knows its job when the
      // picture arrives.
      page->SetPageKind(ocr ? PAGE_KIND_IMAGE_OCR : PAGE_KIND_IMAGE_TRANSLATE);
      ShowRecognisedPicture(*page, WriteNoticePicture(out), !ocr);
    } else if (view == "imageocrworking") {
      tabs->SelectItem(3);
      if (auto* page = dynamic_cast<IPageToolBoxBase*>(host.pm.FindControl(L"page_image_ocr"))) {
        page->SetPageKind(PAGE_KIND_IMAGE_OCR);
        // The task is started but no result is ever delivered, which leaves the page in its
        // working state for the picture.
        SetPageDirectTaskStarter([](int, const std::string&, const std::string&,
                                    const std::string&) -> int64_t { return 1; });
        page->AddFiles({WriteNoticePicture(out)});
        SetPageDirectTaskStarter({});
      }
    } else if (view == "imageocrstart") {
      tabs->SelectItem(3);
      if (auto* page = dynamic_cast<IPageToolBoxBase*>(host.pm.FindControl(L"page_image_ocr")))
        page->SetPageKind(PAGE_KIND_IMAGE_OCR);
    } else if (view == "texttranslate" || view == "doctranslate" || view == "docstart") {
      const bool text = view == "texttranslate";
      tabs->SelectItem(text ? 5 : 6);
      auto* page = dynamic_cast<IPageToolBoxBase*>(
          host.pm.FindControl(text ? L"page_text_translate" : L"page_doc_translate"));
      if (!page) return 1;
      page->SetPageKind(text ? PAGE_KIND_TEXT_TRANSLATE : PAGE_KIND_DOC_TRANSLATE);
      // "docstart" stops here, showing the document page before anything has been loaded.
      if (view != "docstart") ShowTranslatedText(*page, out, !text);
    } else if (view != "empty" && center) {
      // The default view, and also where an unknown view name ends up; "empty" leaves the list
      // without rows.
      FillTaskList(*center, out);
    }
    // Lays out once more after the views above have switched tabs and changed contents.
    host.pm.UpdateLayout();
    shown = host.GetHWND();
  }
  if (!shotPath.isEmpty()) {
    // The timer can fire only once exec is running, which gives the window 600 ms to be painted.
    // Capturing by reference works because main's locals outlive the event loop.
    QTimer::singleShot(600, [&]() {
      QScreen* screen = QGuiApplication::primaryScreen();
      // Takes 16 pixels of screen around the window, so 1040 by 600 becomes 1072 by 632. With the
      // window moved to 40,40 the picture starts at 24,24, still on the screen.
      const QRect g = shown->geometry().adjusted(-16, -16, 16, 16);
      const bool ok =
          screen && screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(shotPath);
      // The exit code tells a script whether the picture was saved. Without --screenshot nothing
      // here ends the program, and it stays open for viewing.
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
