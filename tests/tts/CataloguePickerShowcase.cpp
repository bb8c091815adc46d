// Opens one catalogue picker (--picker anchor|style|effect|bgm|template) over a small catalogue
// in the fake service's shape; with --screenshot FILE it saves the screen once it is drawn. With
// --failed REASON the catalogue failed to load for that reason, and the picker says so.
// For reviewers, not a test.
#include "Task/DownloadFileMsg.h"
#include "duilib/UIList.h"
#include "logic/CatalogueParser.h"
#include "logic/DataMgr.h"
#include "service/MakerCatalogues.h"
#include "support/ClientSkins.h"
#include "support/TempFolder.h"
#include "tts/CataloguePickerServices.h"
#include "tts/SelectAnchorWnd.h"
#include "tts/TtsControls.h"
#include "tts/TtsDataSource.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/UIMgr.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Puts a catalogue under "data", where the parsers called below are given it.
Json::Value Reply(const Json::Value& data) {
  Json::Value reply;
  reply["data"] = data;
  return reply;
}

// Ids count up from zero after the prefix: Items("n", two titles) makes n0 and n1.
Json::Value Items(const std::string& prefix, const std::vector<std::string>& titles) {
  Json::Value items(Json::arrayValue);
  // Raised as each id is made, so the test for 2 below meets the second title, whose id ends in 0
  // + 1.
  int n = 0;
  for (const std::string& title : titles) {
    Json::Value item = standin::PlainItem(prefix + std::to_string(n++));
    item["title"] = title;
    item["content"] = title +
                      "。欢迎来到我们的直播间，今天为大家带来一款特别好用的产品，"
                      "限时优惠，数量有限，先到先得。喜欢的朋友点个关注，"
                      "我们每天晚上八点准时开播，不见不散！";
    // One long text shows the collapsed item with its expand button.
    if (n == 2)
      item["content"] =
          item["content"].asString() + item["content"].asString() + item["content"].asString();
    items.append(item);
  }
  return items;
}

// Each catalogue is built as JSON and run through the client's own parser, so the picker gets what
// a service reply would give it. The parsers return 0 on success.
void FillStore(CatalogueStore& store) {
  auto anchors = std::make_shared<GetAnchorInfoMsg>();
  Json::Value voices = standin::VoiceCatalogue(14, 3, 2);
  voices[0]["is_new"] = 1;
  voices[1]["is_new"] = 0;
  const char* names[] = {"晓晓", "云希", "晓伊", "云健", "晓辰", "云扬", "晓涵",
                         "云枫", "晓墨", "云皓", "晓秋", "云野", "晓睿", "云夏"};
  for (Json::Value& group : voices) {
    for (Json::Value& voice : group["childList"]) {
      // The name depends on the id alone: "v15" gives 15 % 14 = 1, the second name. The id must be
      // one character followed by digits, or std::stoi throws.
      voice["title"] = names[std::stoi(voice["id"].asString().substr(1)) % 14];
      voice["portrait"] = "https://pictures.example.org/" + voice["id"].asString() + ".jpg";
      const char* emotions[][2] = {{"开心", "happy"}, {"悲伤", "sad"}, {"生气", "angry"}};
      // Asked with isMember, since indexing a non-const Json::Value would add an empty childList
      // to a voice without emotions.
      if (!voice.isMember("childList")) continue;
      int n = 0;
      for (Json::Value& style : voice["childList"]) {
        // The three emotions repeat, so a fourth style would be the first one again.
        style["emotion"] = emotions[n % 3][0];
        style["emotion_img"] = emotions[n % 3][1];
        ++n;
      }
    }
  }
  voices[0]["title"] = "热门";
  voices[1]["title"] = "情感";
  // Parsed only now, as later changes to the JSON would not reach the message.
  anchors->isSuccess = ParseAnchorCatalogue(Reply(voices), *anchors) == 0;
  store.SetAnchorList(anchors);

  auto music = std::make_shared<GetBgMusicInfoMsg>();
  Json::Value musicGroups(Json::arrayValue);
  musicGroups.append(standin::CatalogueGroup(
      "mg0", "轻快", Items("m", {"夏日清风", "快乐小调", "晨光", "午后咖啡", "旅行日记", "星空"})));
  musicGroups.append(standin::CatalogueGroup("mg1", "舒缓", Items("n", {"雨夜", "海边"})));
  music->isSuccess = ParseBgMusicCatalogue(Reply(musicGroups), *music) == 0;
  store.SetBgMusicList(music);

  auto effects = std::make_shared<GetAudioEffectInfoMsg>();
  Json::Value effectGroups(Json::arrayValue);
  effectGroups.append(standin::CatalogueGroup(
      "eg0", "综艺", Items("e", {"掌声", "欢呼", "笑声", "惊讶", "叮咚", "鼓点", "口哨", "翻页"})));
  effects->isSuccess = ParseAudioEffectCatalogue(Reply(effectGroups), *effects) == 0;
  store.SetAudioEffectList(effects);

  auto templates = std::make_shared<GetTextTemplateInfoMsg>();
  Json::Value templateGroups(Json::arrayValue);
  templateGroups.append(
      standin::CatalogueGroup("tg0", "直播带货", Items("t", {"开场白", "产品介绍", "结束语"})));
  templates->isSuccess = ParseTextTemplateCatalogue(Reply(templateGroups), *templates) == 0;
  store.SetTextTemplateList(templates);
}

// The openers hold weak pointers, so a closed picker is passed over; the result is null when none
// is open. The returned pointer keeps the window object alive while the caller uses it.
std::shared_ptr<ISelectWnd> OpenPicker() {
  EditorWindowOpeners& openers = UIMgr::EditorOpeners();
  for (auto* picker : {&openers.selectAnchorWnd, &openers.selectBgmWnd,
                       &openers.selectAudioEffectWnd, &openers.selectTextTemplateWnd}) {
    if (auto open = picker->lock()) return open;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  std::string picker = "anchor";
  QString shotPath;
  std::wstring failure;
  // Stops one short of the end, so an option given last without its value is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--picker") picker = argv[i + 1];
    if (std::string(argv[i]) == "--screenshot") shotPath = QString::fromLocal8Bit(argv[i + 1]);
    if (std::string(argv[i]) == "--failed")
      failure = QString::fromLocal8Bit(argv[i + 1]).toStdWString();
  }
  testing_support::UseClientSkins();
  RegisterTtsControls();
  // Declared before the DataMgr and so destroyed after it: the paths handed over below last as
  // long as their user.
  testing_support::TempFolder folder;
  // The picture cache and the recently used lists stay in the run's own folder.
  setenv("XDG_DATA_HOME", folder.Utf8("data").c_str(), 1);
  setenv("HOME", folder.str().c_str(), 1);
  DataMgrSources sources;
  sources.dataDir = folder.Wide("data") + L"/";
  sources.applicationIdDir = folder.Wide("ApplicationId");
  sources.appDataDir = folder.wstr();
  DataMgr data(sources);
  FillStore(data.GetCatalogueStore());
  SetTtsData(&data);
  // The store stays filled; the picker is only told, for whichever catalogue it asks about, that
  // loading failed.
  if (!failure.empty()) {
    PickerServices().catalogueFailed = [failure](PickerCatalogue, std::wstring& reason) {
      reason = failure;
      return true;
    };
  }
  // The store is already full, so a request is answered on the spot by choosing the tab and
  // building its groups.
  PickerServices().requestCatalogue = [](PickerCatalogue) {
    if (auto open = OpenPicker()) {
      open->SelectStatuTab(1);
      open->BuildGroupList();
    }
  };
  // Portraits "download" at once: a coloured face is drawn into the cache file and the result
  // reaches the open picker from the loop, as a real download's does.
  PickerServices().download = [](int kind, const std::string& url, const std::string& itemId,
                                 const std::string& callerTag, const std::string& secondTag,
                                 const std::wstring& localPath) {
    // Other kinds get neither a file nor a result.
    if (kind != 0) return;
    QImage face(120, 120, QImage::Format_RGB32);
    // The remainder keeps the hue within the 0 to 359 that fromHsv takes, so the colour follows
    // from the portrait's URL.
    face.fill(QColor::fromHsv(static_cast<int>(qHash(QString::fromStdString(url)) % 360), 90, 230));
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(60, 46), 24, 24);
    painter.drawEllipse(QPoint(60, 120), 44, 40);
    painter.end();
    face.save(QString::fromStdWString(localPath), "JPG");
    auto msg = std::make_shared<DownloadFileMsg>();
    msg->id = itemId;
    msg->url = url;
    msg->callerTag = callerTag;
    msg->secondTag = secondTag;
    msg->localPath = localPath;
    msg->isSuccess = true;
    // The picker is looked up when the timer fires, not now, as it may have closed by then; the
    // captured pointer keeps the message alive until that turn.
    QTimer::singleShot(0, [msg] {
      if (auto open = OpenPicker()) open->OnDownloadFile(msg);
    });
  };
  // The picker's modal loop is the program's only loop: the run ends when the picker closes.
  // Quitting the application from inside it instead would end the modal loop and leave a
  // fresh top-level loop with nothing left to quit it.
  int result = shotPath.isEmpty() ? 0 : 1;
  // Must be set before the picker opens below, because that call does not return until it closes.
  // The references stay valid meanwhile, as main is still waiting in it.
  QTimer::singleShot(300, [&] {
    auto open = OpenPicker();
    auto* wnd = dynamic_cast<BaseWnd*>(open.get());
    if (!wnd) return;
    // The emotion panel opens over the group of voices with emotions, once its portraits came.
    const int row = picker == "style" ? 2 : 1;
    auto* list = dynamic_cast<DuiLib::CListUI*>(wnd->GetPaintManager().FindControl(L"list_group"));
    // A picker without this list, or with too few rows, keeps its own selection: with one row, row
    // 1 is not there to select.
    if (list && list->GetCount() > row) list->SelectItem(row, false, true);
    // The window is the timer's context, so Qt drops the call if the window is destroyed first and
    // the raw pointer is not used after that.
    QTimer::singleShot(300, wnd->GetHWND(), [&, wnd] {
      if (picker != "style") return;
      if (auto* anchor = dynamic_cast<CSelectAnchorWnd*>(wnd)) anchor->ShowStylePanel(L"v1", true);
    });
    if (shotPath.isEmpty()) return;
    // Both delays run from this callback: the emotion panel is asked for about 600 ms after the
    // start and the picture is taken at about 1200 ms, which leaves the panel some 600 ms to
    // appear.
    QTimer::singleShot(900, wnd->GetHWND(), [&, wnd] {
      // Paints at once instead of queueing an update, so the grab does not catch an older state.
      wnd->GetHWND()->repaint();
      QScreen* screen = QGuiApplication::primaryScreen();
      // Ten pixels more on each side, so a 400 by 300 window is saved as 420 by 320. Taken from
      // the screen and not from the widget, the picture also holds other windows lying over that
      // area.
      const QRect g = wnd->GetHWND()->geometry().adjusted(-10, -10, 10, 10);
      const bool ok =
          screen && screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(shotPath);
      // Set before the window closes, as main reads it once the picker call has returned.
      result = ok ? 0 : 1;
      wnd->CloseWindow(ok ? 1 : 0);
    });
  });
  // These receive what is chosen; the showcase does not look at it.
  std::string id;
  std::wstring text;
  std::wstring path;
  bool opened = false;
  // Both names open the same window; the timer above makes the difference, by the row it selects
  // and the emotion panel.
  if (picker == "anchor" || picker == "style")
    opened = UIMgr::Instance().ShowSelectAnchorWnd(id, 0, nullptr);
  if (picker == "effect") opened = UIMgr::Instance().ShowSelectAudioEffectWnd(nullptr, id);
  if (picker == "bgm") opened = UIMgr::Instance().ShowSelectBgmWnd(text, 2, path);
  if (picker == "template") opened = UIMgr::Instance().ShowSelectTextTemplateWnd(nullptr, text);
  // An unknown name matches none of the tests above, so the exit code is 1 whatever the result
  // says.
  if (!opened) std::fprintf(stderr, "no picker called \"%s\"\n", picker.c_str());
  return opened ? result : 1;
}
