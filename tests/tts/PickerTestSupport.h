/*
 * Lets GUI tests drive the catalogue pickers without the real service. The fixture replaces the
 * hooks in PickerServices() with lambdas backed by a loopback host and by fields the test sets. A
 * catalogue reply goes into the catalogue store and then to the open picker; a download is queued,
 * fetched over HTTP and passed to the picker that its caller tag selects. Tests call
 * SetCatalogue() before a picker asks, act through the click helpers, and let the Qt event loop
 * run so that timed replies arrive.
 */
#pragma once

#include "Task/DownloadFileMsg.h"
#include "Task/DownloadFileTask.h"
#include "TtsGuiSupport.h"
#include "base/GlobalDefine.h"
#include "duilib/UIContainer.h"
#include "duilib/UIList.h"
#include "duilib/UIOption.h"
#include "duilib/UITabLayout.h"
#include "logic/CatalogueParser.h"
#include "logic/ISelectWnd.h"
#include "media/QvMediaPlayer.h"
#include "mediafile/TestMedia.h"
#include "service/LoopbackServer.h"
#include "service/MakerCatalogues.h"
#include "tts/CataloguePickerServices.h"
#include "tts/CataloguePickerWnd.h"

#include <json/reader.h>
#include <json/writer.h>

#include <QObject>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace tts_test {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The catalogue and file host the pickers talk to in these tests: the maker's catalogues (in
// the service's reply shape) at "/catalogue/<kind>", and their samples and portraits below
// the addresses the catalogues name, with the CDN host replaced by this one.
class PickerHost {
 public:
  PickerHost()
      : _server([this](const standin::RecordedRequest& request) { return Answer(request); }) {}
  bool Start() { return _server.Start(); }
  std::string Root() const { return _server.BaseUrl(); }

  // "data" of a catalogue reply, its CDN addresses pointing here.
  void SetCatalogue(PickerCatalogue kind, const Json::Value& data) {
    Json::Value reply;
    reply["code"] = 1;
    reply["data"] = data;
    std::string text = Json::writeString(Json::StreamWriterBuilder(), reply);
    // Works on the serialized text, so addresses are replaced at whatever depth they sit. 19 is
    // the length of the searched prefix, scheme and host together, so the path after it survives.
    // The search resumes at the inserted root, which must therefore not contain that prefix
    // itself.
    for (std::size_t at = 0; (at = text.find("https://cdn.example", at)) != std::string::npos;) {
      text.replace(at, 19, Root());
    }
    std::lock_guard lock(_mutex);
    _catalogues[kind] = text;
  }
  // The body of a path; paths without one answer 404.
  void Serve(const std::string& path, std::string body) {
    std::lock_guard lock(_mutex);
    _files[path] = std::move(body);
  }
  // RequestCatalogue() takes the text straight from here, not over HTTP: Answer() looks only in
  // _files. A kind that was never set gives an empty string, which DeliverCatalogue() treats as a
  // failed request.
  std::string CatalogueText(PickerCatalogue kind) {
    std::lock_guard lock(_mutex);
    return _catalogues.count(kind) ? _catalogues[kind] : std::string();
  }
  std::size_t Requests(const std::string& path) {
    std::lock_guard lock(_mutex);
    return _requests[path];
  }

 private:
  // Holds the lock throughout, so a test may call Serve() or Requests() while the server is
  // answering. Requests that end in 404 are counted too.
  standin::Reply Answer(const standin::RecordedRequest& request) {
    std::lock_guard lock(_mutex);
    const std::string path = request.Path();
    ++_requests[path];
    standin::Reply reply;
    const auto file = _files.find(path);
    if (file == _files.end()) {
      reply.status = 404;
      reply.body = "not here";
    } else {
      reply.body = file->second;
    }
    return reply;
  }

  standin::LoopbackServer _server;
  std::mutex _mutex;
  std::map<PickerCatalogue, std::string> _catalogues;
  std::map<std::string, std::string> _files;
  std::map<std::string, std::size_t> _requests;
};

// The pickers over the host: catalogue requests and downloads fetched from it, their results
// handed to the open picker on the next turn of the UI loop, as the logic manager's messages
// arrive (on a timer: a nested loop started from a posted call does not see calls posted
// after it). Downloads can be held back to look at the picker while it waits.
class PickerGuiTest : public TtsGuiTest {
 protected:
  void SetUp() override {
    // The recently used lists and the per-user settings go to a folder of the test's own.
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) savedXdg = xdg;
    setenv("XDG_DATA_HOME", appData.str().c_str(), 1);
    TtsGuiTest::SetUp();
    // The final 0 keeps a sink already chosen in the environment. The default discards the sound
    // but follows the clock, so samples last as long as they would on a device.
    setenv("QVMEDIA_AUDIO_SINK", "fakesink sync=true", 0);
    // Skipping leaves SetUp() here, yet TearDown() still runs, so it must cope with a host that
    // was not started and services that were not replaced.
    if (testmedia::Media().folder.empty()) GTEST_SKIP() << "ffmpeg could not make the media";
    ASSERT_TRUE(GlobalInitMediaPlayer(platform::Utf8ToWideString(QVMEDIA_LIBRARY_DIR),
                                      platform::Utf8ToWideString(testmedia::Media().folder)));
    ASSERT_TRUE(host.Start());
    const std::string tone = ReadAll(testmedia::Media().wav);
    // Indexes 0 to 5 exist for each kind of sample, all with the same tone; unless a test serves
    // more, m6 answers 404. Of the portraits only v0 is set up.
    for (int n = 0; n < 6; ++n) {
      host.Serve("/voice/v" + std::to_string(n) + ".mp3", tone);
      host.Serve("/voice/v" + std::to_string(n) + "-0.mp3", tone);
      host.Serve("/item/m" + std::to_string(n), tone);
      host.Serve("/item/e" + std::to_string(n), tone);
    }
    host.Serve("/face/v0.png", ReadAll(testmedia::Media().still));
    CataloguePickerServices& services = PickerServices();
    services.requestCatalogue = [this](PickerCatalogue kind) { RequestCatalogue(kind); };
    // The fake catalogue requests never leave a failure behind for the next opening.
    services.catalogueFailed = [](PickerCatalogue, std::wstring&) { return false; };
    services.download = [this](int kind, const std::string& url, const std::string& itemId,
                               const std::string& callerTag, const std::string& secondTag,
                               const std::wstring& localPath) {
      auto item = std::make_shared<DownloadFileTaskInfo>();
      item->kind = kind;
      item->url = url;
      item->id = itemId;
      item->callerTag = callerTag;
      item->secondTag = secondTag;
      item->localPath = localPath;
      downloads.push_back(item);
      // The flag is read when the download is asked for, so raising it later does not stop a
      // release already scheduled. That release takes the whole queue, and later timers may find
      // it empty. The context object drops pending timers when the fixture is destroyed.
      if (!holdDownloads) QTimer::singleShot(1, &context, [this] { ReleaseDownloads(); });
    };
    services.reportPreview = [this](PickerCatalogue, const std::string& id) {
      reported.push_back(id);
    };
    // An empty ownMusic plays the part of a cancelled file dialog.
    services.chooseMusicFile = [this](DuiLib::HWND, std::wstring& path) {
      path = ownMusic;
      return !path.empty();
    };
    services.confirmEmotionNotice = [this](DuiLib::HWND, bool& noMore) {
      ++notices_shown;
      noMore = noticeNoMore;
      return noticeAnswer;
    };
  }
  void TearDown() override {
    // The lambdas capture this fixture, so they are removed first, before anything they use goes
    // away.
    ResetPickerServices();
    QvMediaPlayer::Instance().Stop();
    TtsGuiTest::TearDown();
    if (savedXdg.empty()) {
      unsetenv("XDG_DATA_HOME");
    } else {
      setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    }
  }

  // The text is fetched now, so a SetCatalogue() made before the timer fires does not change this
  // reply. With syncCatalogue the picker gets its answer before its own request call has returned.
  void RequestCatalogue(PickerCatalogue kind) {
    ++catalogueRequests;
    const std::string text = host.CatalogueText(kind);
    const auto deliver = [this, kind, text] { DeliverCatalogue(kind, text); };
    if (syncCatalogue) {
      deliver();
    } else {
      QTimer::singleShot(1, &context, deliver);
    }
  }
  // The store is filled first and keeps a good catalogue even if the picker has been closed
  // meanwhile. A reply that cannot be read or parsed leaves the store as it was and only switches
  // the picker's page.
  void DeliverCatalogue(PickerCatalogue kind, const std::string& text) {
    Json::Value reply;
    std::istringstream in(text);
    const bool read =
        !text.empty() && Json::parseFromStream(Json::CharReaderBuilder(), in, &reply, nullptr);
    CatalogueStore& store = data->GetCatalogueStore();
    bool ok = false;
    std::weak_ptr<ISelectWnd> picker;
    EditorWindowOpeners& openers = UIMgr::EditorOpeners();
    switch (kind) {
      case PickerCatalogue::kAnchor: {
        auto msg = std::make_shared<GetAnchorInfoMsg>();
        // A parser reports success with 0; it is not called when the text was not valid JSON.
        ok = read && ParseAnchorCatalogue(reply, *msg) == 0;
        msg->isSuccess = ok;
        if (ok) store.SetAnchorList(msg);
        picker = openers.selectAnchorWnd;
        break;
      }
      case PickerCatalogue::kBgMusic: {
        auto msg = std::make_shared<GetBgMusicInfoMsg>();
        ok = read && ParseBgMusicCatalogue(reply, *msg) == 0;
        msg->isSuccess = ok;
        if (ok) store.SetBgMusicList(msg);
        picker = openers.selectBgmWnd;
        break;
      }
      case PickerCatalogue::kAudioEffect: {
        auto msg = std::make_shared<GetAudioEffectInfoMsg>();
        ok = read && ParseAudioEffectCatalogue(reply, *msg) == 0;
        msg->isSuccess = ok;
        if (ok) store.SetAudioEffectList(msg);
        picker = openers.selectAudioEffectWnd;
        break;
      }
      case PickerCatalogue::kTextTemplate: {
        auto msg = std::make_shared<GetTextTemplateInfoMsg>();
        ok = read && ParseTextTemplateCatalogue(reply, *msg) == 0;
        msg->isSuccess = ok;
        if (ok) store.SetTextTemplateList(msg);
        picker = openers.selectTextTemplateWnd;
        break;
      }
    }
    if (const auto open = picker.lock()) {
      // Page 1 follows a good reply and page 2 a failed one; tests can read the page back with
      // TabOf().
      open->SelectStatuTab(ok ? 1 : 2);
      if (ok) open->BuildGroupList();
    }
  }

  // Fetches every download asked for so far and hands each result to the open picker of its
  // caller tag (a closed picker gets nothing).
  void ReleaseDownloads() {
    std::vector<std::shared_ptr<DownloadFileTaskInfo>> items;
    // Swapping empties the queue before any result is handed out, so a download asked for from
    // inside OnDownloadFile() joins the next batch instead of changing the vector being walked.
    items.swap(downloads);
    for (const auto& item : items) {
      std::wstring local = item->localPath;
      auto msg = std::make_shared<DownloadFileMsg>();
      msg->isSuccess = DownloadFileTask::DownloadOneFile(local, item);
      msg->kind = item->kind;
      msg->url = item->url;
      msg->id = item->id;
      msg->callerTag = item->callerTag;
      msg->secondTag = item->secondTag;
      msg->localPath = msg->isSuccess ? local : std::wstring();
      EditorWindowOpeners& openers = UIMgr::EditorOpeners();
      std::shared_ptr<ISelectWnd> picker;
      if (item->callerTag == MSG_SRC_PAGE_SELECT_ANCHOR_WND)
        picker = openers.selectAnchorWnd.lock();
      if (item->callerTag == MSG_SRC_PAGE_SELECT_BGMUSIC_WND) picker = openers.selectBgmWnd.lock();
      if (item->callerTag == MSG_SRC_PAGE_SELECT_AUDIOEFFECT_WND) {
        picker = openers.selectAudioEffectWnd.lock();
      }
      if (picker) picker->OnDownloadFile(msg);
    }
  }

  static DuiLib::CControlUI* Sub(BaseWnd& wnd, DuiLib::CControlUI* parent, const wchar_t* name) {
    return parent ? wnd.GetPaintManager().FindSubControlByName(parent, name) : nullptr;
  }
  // A click on a control of the picker, as the user makes it.
  static void Click(BaseWnd& wnd, DuiLib::CControlUI* control) {
    ASSERT_TRUE(control);
    wnd.GetPaintManager().UpdateLayout();
    // An option goes through Activate() so that its selected state changes as well; other controls
    // only get the click notification.
    if (auto* option = dynamic_cast<DuiLib::COptionUI*>(control)) {
      option->Activate();
      return;
    }
    wnd.GetPaintManager().SendNotify(control, DUI_MSGTYPE_CLICK);
  }
  // A missing tile or sub-control reaches Click() as null and fails the test there.
  static void ClickTile(CCataloguePickerWnd& wnd, const wchar_t* id, const wchar_t* name) {
    Click(wnd, Sub(wnd, wnd.FindTile(id), name));
  }
  static int TabOf(BaseWnd& wnd) {
    auto* tab = FindIn<DuiLib::CTabLayoutUI>(wnd, L"tab_statu");
    return tab ? tab->GetCurSel() : -1;
  }
  static void SelectRow(BaseWnd& wnd, int row) {
    auto* list = FindIn<DuiLib::CListUI>(wnd, L"list_group");
    ASSERT_TRUE(list);
    list->SelectItem(row, false, true);
  }
  static std::vector<std::wstring> TileIds(CCataloguePickerWnd& wnd) {
    std::vector<std::wstring> ids;
    DuiLib::CContainerUI* view = wnd.GetGroupView();
    for (int i = 0; view && i < view->GetCount(); ++i) {
      ids.push_back(view->GetItemAt(i)->GetUserData().GetData());
    }
    return ids;
  }
  bool PlayerPlaysFor(const void* receiver) const {
    const QvMediaPlayer& player = QvMediaPlayer::Instance();
    return player._callback == receiver && player._media != nullptr;
  }

  // Counts only what is still queued, so it is of use with holdDownloads set. Portraits are left
  // out: two samples and one portrait waiting give 2.
  std::size_t SampleDownloads() const {
    std::size_t count = 0;
    for (const auto& item : downloads) count += item->secondTag != MSG_SRC_SUB_PAGE_SHOW_AVATAR;
    return count;
  }
  std::list<std::string> RecentAnchors() {
    const auto group = data->GetCatalogueStore().GetAnchorGroup(GetRecentUseGroupId());
    return group ? group->anchorIds : std::list<std::string>();
  }

  testing_support::TempFolder appData;
  std::string savedXdg;
  PickerHost host;
  QObject context;
  bool syncCatalogue = false;
  bool holdDownloads = false;
  int catalogueRequests = 0;
  std::vector<std::shared_ptr<DownloadFileTaskInfo>> downloads;
  std::vector<std::string> reported;
  std::wstring ownMusic;
  int notices_shown = 0;
  bool noticeNoMore = false;
  bool noticeAnswer = true;
};

}  // namespace tts_test
