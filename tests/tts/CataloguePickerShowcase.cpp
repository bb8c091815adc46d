// Opens one catalogue picker (--picker anchor|style|effect|bgm|template) over a small catalogue
// in the fake service's shape; with --screenshot FILE it saves the screen once it is drawn.
// For reviewers, not a test.
#include "duilib/UIList.h"
#include "logic/CatalogueParser.h"
#include "logic/DataMgr.h"
#include "standin/FakeCatalogues.h"
#include "support/TempFolder.h"
#include "tts/CataloguePickerServices.h"
#include "tts/SelectAnchorWnd.h"
#include "tts/TtsControls.h"
#include "tts/TtsDataSource.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/UIMgr.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <string>

namespace {

Json::Value Reply(const Json::Value& data) {
  Json::Value reply;
  reply["data"] = data;
  return reply;
}

Json::Value Items(const std::string& prefix, const std::vector<std::string>& titles) {
  Json::Value items(Json::arrayValue);
  int n = 0;
  for (const std::string& title : titles) {
    Json::Value item = standin::PlainItem(prefix + std::to_string(n++));
    item["title"] = title;
    item["content"] = title +
                      "。欢迎来到我们的直播间，今天为大家带来一款特别好用的产品，"
                      "限时优惠，数量有限，先到先得。喜欢的朋友点个关注，"
                      "我们每天晚上八点准时开播，不见不散！";
    items.append(item);
  }
  return items;
}

void FillStore(CatalogueStore& store) {
  auto anchors = std::make_shared<GetAnchorInfoMsg>();
  Json::Value voices = standin::VoiceCatalogue(14, 3, 2);
  voices[0]["is_new"] = 1;
  const char* names[] = {"晓晓", "云希", "晓伊", "云健", "晓辰", "云扬", "晓涵",
                         "云枫", "晓墨", "云皓", "晓秋", "云野", "晓睿", "云夏"};
  for (Json::Value& group : voices) {
    for (Json::Value& voice : group["childList"]) {
      voice["title"] = names[std::stoi(voice["id"].asString().substr(1)) % 14];
      voice["portrait"] = "";
    }
  }
  voices[0]["title"] = "热门";
  voices[1]["title"] = "情感";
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
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--picker") picker = argv[i + 1];
    if (std::string(argv[i]) == "--screenshot") shotPath = QString::fromLocal8Bit(argv[i + 1]);
  }
  DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  RegisterTtsControls();
  testing_support::TempFolder folder;
  DataMgrSources sources;
  sources.dataDir = folder.Wide("data") + L"/";
  sources.applicationIdDir = folder.Wide("ApplicationId");
  sources.appDataDir = folder.wstr();
  DataMgr data(sources);
  FillStore(data.GetCatalogueStore());
  SetTtsData(&data);
  PickerServices().requestCatalogue = [](PickerCatalogue) {
    if (auto open = OpenPicker()) {
      open->SelectStatuTab(1);
      open->BuildGroupList();
    }
  };
  PickerServices().download = [](int, const std::string&, const std::string&, const std::string&,
                                 const std::string&, const std::wstring&) {};
  QTimer::singleShot(300, [&] {
    auto open = OpenPicker();
    auto* wnd = dynamic_cast<BaseWnd*>(open.get());
    if (!wnd) QApplication::exit(1);
    if (picker == "style") {
      if (auto* anchor = dynamic_cast<CSelectAnchorWnd*>(wnd)) anchor->ShowStylePanel(L"v1", true);
    }
    if (picker == "template" || picker == "bgm") {
      auto* list =
          dynamic_cast<DuiLib::CListUI*>(wnd->GetPaintManager().FindControl(L"list_group"));
      if (list && list->GetCount() > 1) list->SelectItem(1, false, true);
    }
    if (picker == "anchor" || picker == "effect") {
      auto* list =
          dynamic_cast<DuiLib::CListUI*>(wnd->GetPaintManager().FindControl(L"list_group"));
      if (list && list->GetCount() > 1) list->SelectItem(1, false, true);
    }
    if (shotPath.isEmpty()) return;
    QTimer::singleShot(400, [&, wnd] {
      QScreen* screen = QGuiApplication::primaryScreen();
      const QRect g = wnd->GetHWND()->geometry().adjusted(-10, -10, 10, 10);
      const bool ok =
          screen && screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(shotPath);
      UIMgr::Instance().CloseAllWnd();
      QApplication::exit(ok ? 0 : 1);
    });
  });
  std::string id;
  std::wstring text;
  std::wstring path;
  if (picker == "anchor" || picker == "style")
    UIMgr::Instance().ShowSelectAnchorWnd(id, 0, nullptr);
  if (picker == "effect") UIMgr::Instance().ShowSelectAudioEffectWnd(nullptr, id);
  if (picker == "bgm") UIMgr::Instance().ShowSelectBgmWnd(text, 2, path);
  if (picker == "template") UIMgr::Instance().ShowSelectTextTemplateWnd(nullptr, text);
  return app.exec() == 0 ? 0 : 1;
}
