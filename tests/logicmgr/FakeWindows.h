/*
 * Lets tests run the logic layer without real windows and read back what it asked of them.
 * FakeUIMgr hands out the fakes through the interface getters, and FakeWindowBase turns their
 * calls into text entries; some fakes also keep the message objects or the timer state for closer
 * checks. The journal is held by reference, so it must outlive every fake built on it. Hooks run
 * synchronously inside the recorded call, so a test can react or run a nested loop there. Journal
 * and hooks have no locking, so the calls have to stay on one thread.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Task/DownloadFileMsg.h"
#include "Task/FFMpegFuncMsg.h"
#include "Task/UserMgrMsg.h"
#include "logic/IAboutWnd.h"
#include "logic/IComonProgressWnd.h"
#include "logic/ILoginWnd.h"
#include "logic/IMainWnd.h"
#include "logic/IPageBody.h"
#include "logic/IPageTextToAudio.h"
#include "logic/ISelectWnd.h"
#include "logic/ITextToAudioWnd.h"
#include "logic/IThirdPartLoginWnd.h"
#include "logic/IUIMgr.h"
#include "logic/PageKind.h"
#include "platform/Unicode.h"

// Recording stand-ins of the windows the logic layer reaches. Every call goes into one journal
// shared by all windows of a test, as "<window>.<operation>[:<detail>]", so a test can check
// both what reached whom and in which order.
namespace logicmgr_test {

using Journal = std::vector<std::string>;
// Called after every journal entry (a test waiting for a window's call sets it).
inline std::function<void()> g_onNote;

// Journal entries are UTF-8, so wide arguments are converted before they are joined to an entry
// and can be compared with ordinary string literals.
inline std::string Narrow(const std::wstring& text) { return platform::WideToUtf8String(text); }

class FakeWindowBase {
 public:
  FakeWindowBase(std::string name, Journal& journal) : _name(std::move(name)), _journal(journal) {}
  const std::string& Name() const { return _name; }

 protected:
  void Note(const std::string& what) {
    // The entry goes in before the hook runs, so a hook that searches the journal finds the very
    // call that woke it. The name "page4" and the text "OnTaskResult" give "page4.OnTaskResult".
    _journal.push_back(_name + "." + what);
    if (g_onNote) g_onNote();
  }

 private:
  std::string _name;
  Journal& _journal;
};

// One object serves both page interfaces, so calls made through either of them land under the same
// name and in the same lists.
class FakePage : public FakeWindowBase, public IPageBody, public IPageTextToAudio {
 public:
  using FakeWindowBase::FakeWindowBase;
  void ClosePreview() override { Note("ClosePreview"); }
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override {
    // Stored before the entry is noted, so a test woken by the entry can already read
    // results.back().
    results.push_back(msg);
    Note("OnTaskResult");
  }
  void OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) override {
    downloads.push_back(msg);
    Note("OnDownloadFile");
  }
  void SelectDefaultAnchor() override { Note("SelectDefaultAnchor"); }

  // These are the delivered objects themselves, not copies, and the list keeps them alive after
  // the delivery has ended.
  std::vector<std::shared_ptr<FFMpegFuncMsg>> results;
  std::vector<std::shared_ptr<DownloadFileMsg>> downloads;
};

class FakeMainWnd : public FakeWindowBase, public IMainWnd {
 public:
  explicit FakeMainWnd(Journal& journal) : FakeWindowBase("main", journal) {
    // Every kind from 0 to PAGE_KIND_COUNT - 1 gets a page named after its number, so kind 4
    // writes its entries as "page4".
    for (int kind = 0; kind < PAGE_KIND_COUNT; ++kind) {
      pages[kind] = std::make_unique<FakePage>("page" + std::to_string(kind), journal);
    }
  }

  IPageBody* GetPage(int pageKind) override {
    // find() leaves the map unchanged for an unknown kind, where operator[] would insert an empty
    // page. The caller gets null instead.
    const auto it = pages.find(pageKind);
    return it == pages.end() ? nullptr : it->second.get();
  }
  IPageTextToAudio* GetPageTextToAudio() override {
    const auto it = pages.find(PAGE_KIND_TEXT_TO_AUDIO);
    return it == pages.end() ? nullptr : it->second.get();
  }
  // For tests that expect the page to be there: at() throws for a kind that is not in the map,
  // where GetPage returns null.
  FakePage& Page(int kind) { return *pages.at(kind); }

  bool GetTimerFlag(int timerId) const override {
    const auto it = flags.find(timerId);
    // A timer whose flag was never set reads as not armed.
    return it != flags.end() && it->second;
  }
  // The flag is independent of the running timer: setting it neither starts nor stops anything and
  // leaves no journal entry, so tests have to read it back.
  void SetTimerFlag(int timerId, bool armed) override { flags[timerId] = armed; }
  void StartTimer(int timerId, int periodMs) override {
    // Starting a running timer again replaces its period, so there is at most one record per id.
    // StartTimer(100002, 1000) is noted as "main.StartTimer:100002/1000".
    timers[timerId] = periodMs;
    Note("StartTimer:" + std::to_string(timerId) + "/" + std::to_string(periodMs));
  }
  void StopTimer(int timerId) override {
    // Erasing an id that is not running does nothing, but the stop is journalled all the same.
    timers.erase(timerId);
    Note("StopTimer:" + std::to_string(timerId));
  }
  // What the window's timer handler does when the timer fires.
  void Fire(int timerId, const std::function<void()>& request) {
    // The timer is stopped and its flag cleared before the request runs, so the request sees it
    // disarmed and may arm it again. Done afterwards, these steps would wipe out what the request
    // had just armed. The stop also shows up in the journal.
    StopTimer(timerId);
    SetTimerFlag(timerId, false);
    request();
  }
  bool Running(int timerId, int periodMs) const {
    const auto it = timers.find(timerId);
    // Both the id and the exact period must match: a timer started with 1000 is not Running with
    // 6000.
    return it != timers.end() && it->second == periodMs;
  }

  void ShowAndActivate() override { Note("ShowAndActivate"); }
  void CloseMainWnd(int result) override { Note("CloseMainWnd:" + std::to_string(result)); }
  void OnUserLogin() override { Note("OnUserLogin"); }
  void OnUserLogout(int reason) override { Note("OnUserLogout:" + std::to_string(reason)); }
  void OnConfigMenuItem(int item) override { Note("OnConfigMenuItem:" + std::to_string(item)); }
  bool HasClientAdv2Ctrl() const override { return hasAdv2Ctrl; }
  void ShowClientAdv2(bool show, const std::wstring& imagePath, int width, int height,
                      int urlLocation, const std::wstring& clickUrl) override {
    // Empty arguments keep their commas, so hiding without an image gives
    // "ShowClientAdv2:hide,,-1x-1,1," with the empty click address at the end. The std::string
    // around the choice is needed because two character pointers cannot be added.
    Note("ShowClientAdv2:" + std::string(show ? "show" : "hide") + "," + Narrow(imagePath) + "," +
         std::to_string(width) + "x" + std::to_string(height) + "," + std::to_string(urlLocation) +
         "," + Narrow(clickUrl));
  }
  void ShowClientAdv3(bool show, const std::string& advId, const std::wstring& imagePath,
                      const std::wstring& clickUrl, int width, int height,
                      int urlLocation) override {
    // The fields follow this method's own parameter order: the click address comes before the size
    // here, but last in the ShowClientAdv2 entry.
    Note("ShowClientAdv3:" + std::string(show ? "show" : "hide") + "," + advId + "," +
         Narrow(imagePath) + "," + Narrow(clickUrl) + "," + std::to_string(width) + "x" +
         std::to_string(height) + "," + std::to_string(urlLocation));
  }

  std::map<int, std::unique_ptr<FakePage>> pages;
  std::map<int, bool> flags;
  std::map<int, int> timers;  // running timers and their periods
  // Set to false to play a main window that lacks this control.
  bool hasAdv2Ctrl = true;
};

// One class plays all four pickers; only the name given at construction tells their entries apart.
class FakeSelectWnd : public FakeWindowBase, public ISelectWnd {
 public:
  using FakeWindowBase::FakeWindowBase;
  void SelectStatuTab(int item) override {
    // Thrown before the entry is noted, so a failing call leaves no trace in the journal.
    if (throwOnTab) throw std::runtime_error("tab");
    Note("SelectStatuTab:" + std::to_string(item));
  }
  void BuildGroupList() override { Note("BuildGroupList"); }
  void OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) override {
    downloads.push_back(msg);
    Note("OnDownloadFile");
  }
  bool throwOnTab = false;
  std::vector<std::shared_ptr<DownloadFileMsg>> downloads;
};

class FakeLoginWnd : public FakeWindowBase, public ILoginWnd {
 public:
  using FakeWindowBase::FakeWindowBase;
  void OnGetPhoneVerCodeFailed(const std::wstring& errorText) override {
    Note("OnGetPhoneVerCodeFailed:" + Narrow(errorText));
  }
  void OnLoginResult(const std::wstring& errorText, bool success) override {
    // The error text comes first, then the outcome: "[0]success" with true is noted as
    // "OnLoginResult:[0]success,ok".
    Note("OnLoginResult:" + Narrow(errorText) + "," + (success ? "ok" : "failed"));
  }
  // Only the arrival is recorded; the message is not kept, so its content cannot be checked here.
  void OnGetThirdPartLoginInfo(const std::shared_ptr<GetThirdPartLoginInfoMsg>&) override {
    Note("OnGetThirdPartLoginInfo");
  }
  void OnGetThirdPartLoginStatu(const std::shared_ptr<GetThirdPartLoginStatuMsg>&) override {
    Note("OnGetThirdPartLoginStatu");
  }
};

class FakeThirdPartWnd : public FakeWindowBase, public IThirdPartLoginWnd {
 public:
  using FakeWindowBase::FakeWindowBase;
  void OnGetThirdPartLoginInfo(const std::shared_ptr<GetThirdPartLoginInfoMsg>&) override {
    Note("OnGetThirdPartLoginInfo");
  }
  void OnGetThirdPartLoginStatu(const std::shared_ptr<GetThirdPartLoginStatuMsg>&) override {
    Note("OnGetThirdPartLoginStatu");
  }
};

class FakeProgressWnd : public FakeWindowBase, public IComonProgressWnd {
 public:
  using FakeWindowBase::FakeWindowBase;
  void SetProgressValue(int percent) override {
    Note("SetProgressValue:" + std::to_string(percent));
  }
  void ShowFileName(const std::wstring& text) override { Note("ShowFileName:" + Narrow(text)); }
  void ClosePopup(int result) override {
    Note("ClosePopup:" + std::to_string(result));
    // Runs after the entry is noted. A test can set a flag here to end the loop it runs in
    // FakeUIMgr::onShowProgress, and the ClosePopup entry is then already in place.
    if (onClose) onClose();
  }
  std::function<void()> onClose;
};

class FakeAboutWnd : public FakeWindowBase, public IAboutWnd {
 public:
  using FakeWindowBase::FakeWindowBase;
  void OnLoginStateChanged() override { Note("OnLoginStateChanged"); }
};

class FakeTextToAudioWnd : public FakeWindowBase, public ITextToAudioWnd {
 public:
  using FakeWindowBase::FakeWindowBase;
  // Unlike FakePage, this keeps no message, so a test sees that a result came but not what it
  // held.
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>&) override { Note("OnTaskResult"); }
};

// The window manager: a window member is null while that window is closed. The modal shows
// record themselves and run the test's hook (a nested loop, an open window) when one is set.
class FakeUIMgr : public FakeWindowBase, public IUIMgr {
 public:
  // The manager keeps its own reference to the journal because the one in the base is private and
  // the windows it creates need it too.
  explicit FakeUIMgr(Journal& journal) : FakeWindowBase("ui", journal), _journal(journal) {}

  // Opens every window, so a test can close the ones it wants closed.
  void OpenAll() {
    mainWnd = std::make_shared<FakeMainWnd>(_journal);
    anchorPicker = std::make_shared<FakeSelectWnd>("anchorPicker", _journal);
    bgmPicker = std::make_shared<FakeSelectWnd>("bgmPicker", _journal);
    effectPicker = std::make_shared<FakeSelectWnd>("effectPicker", _journal);
    templatePicker = std::make_shared<FakeSelectWnd>("templatePicker", _journal);
    loginWnd = std::make_shared<FakeLoginWnd>("login", _journal);
    wexinWnd = std::make_shared<FakeThirdPartWnd>("wexin", _journal);
    qqWnd = std::make_shared<FakeThirdPartWnd>("qq", _journal);
    aboutWnd = std::make_shared<FakeAboutWnd>("about", _journal);
    progressWnd = std::make_shared<FakeProgressWnd>("progress", _journal);
    ttsWnd = std::make_shared<FakeTextToAudioWnd>("ttsWnd", _journal);
  }

  bool Init() override {
    Note("Init");
    return true;
  }
  bool CreateMainWnd() override {
    // The attempt is noted even when it is set to fail.
    Note("CreateMainWnd");
    if (!createMainWndResult) return false;
    // An existing window is kept, so whatever a test prepared on it survives start-up.
    if (!mainWnd) mainWnd = std::make_shared<FakeMainWnd>(_journal);
    return true;
  }
  // The caller shares ownership, so a window it still holds stays alive after the test sets the
  // member to null.
  std::shared_ptr<IMainWnd> GetIMainWnd() override { return mainWnd; }
  bool IsMainWndCreated() const override { return mainWndCreated; }
  void SetMainWndCreated(bool created) override { mainWndCreated = created; }

  std::shared_ptr<ISelectWnd> GetSelectAnchorWnd() override { return anchorPicker; }
  std::shared_ptr<ISelectWnd> GetSelectBgmWnd() override { return bgmPicker; }
  std::shared_ptr<ISelectWnd> GetSelectAudioEffectWnd() override { return effectPicker; }
  std::shared_ptr<ISelectWnd> GetSelectTextTemplateWnd() override { return templatePicker; }
  std::shared_ptr<ILoginWnd> GetLoginWnd() override { return loginWnd; }
  std::shared_ptr<IThirdPartLoginWnd> GetWexinLoginWnd() override { return wexinWnd; }
  std::shared_ptr<IThirdPartLoginWnd> GetQQLoginWnd() override { return qqWnd; }
  std::shared_ptr<IAboutWnd> GetAboutWnd() override { return aboutWnd; }
  std::shared_ptr<IComonProgressWnd> GetComonProgressWnd() override { return progressWnd; }
  std::shared_ptr<ITextToAudioWnd> GetTextToAudioWnd() override { return ttsWnd; }

  bool ShowComonProgressWnd(const std::wstring& text) override {
    Note("ShowComonProgressWnd:" + Narrow(text));
    // The call returns only when the hook does, which is how a test imitates a modal window.
    // Without a hook it returns true at once.
    if (onShowProgress) onShowProgress();
    return true;
  }
  // No hook here: the call returns at once, and the entry carries the notice, flag and value, as
  // in "ui.ShowLoginWnd:notice,1,-1".
  bool ShowLoginWnd(const std::wstring& notice, int flag, int value) override {
    Note("ShowLoginWnd:" + Narrow(notice) + "," + std::to_string(flag) + "," +
         std::to_string(value));
    return true;
  }
  bool ShowAboutWnd(int tab) override {
    Note("ShowAboutWnd:" + std::to_string(tab));
    return true;
  }
  bool ShowToast(const std::wstring& text, const std::string& tag, int leftInset) override {
    Note("ShowToast:" + Narrow(text) + "," + tag + "," + std::to_string(leftInset));
    return true;
  }
  void ExitApp() override { Note("ExitApp"); }
  std::wstring GetErrorCodeText(const std::wstring& text, int32_t errorCode) override {
    // The code goes in front in brackets, so -1 with "too many" becomes "[-1]too many". The lookup
    // itself is not journalled.
    return L"[" + std::to_wstring(errorCode) + L"]" + text;
  }

  bool createMainWndResult = true;
  bool mainWndCreated = false;
  std::function<void()> onShowProgress;
  // The members have the concrete fake types, so tests reach the recorded data and hooks without
  // casts, while the getters return the interfaces.
  std::shared_ptr<FakeMainWnd> mainWnd;
  std::shared_ptr<FakeSelectWnd> anchorPicker, bgmPicker, effectPicker, templatePicker;
  std::shared_ptr<FakeLoginWnd> loginWnd;
  std::shared_ptr<FakeThirdPartWnd> wexinWnd, qqWnd;
  std::shared_ptr<FakeAboutWnd> aboutWnd;
  std::shared_ptr<FakeProgressWnd> progressWnd;
  std::shared_ptr<FakeTextToAudioWnd> ttsWnd;

 private:
  Journal& _journal;
};

// The entries of the journal that start with the prefix.
inline Journal Only(const Journal& journal, const std::string& prefix) {
  Journal out;
  for (const auto& entry : journal) {
    // rfind from position 0 can match only at the very start of the entry. The prefix is plain
    // text, so "page1" would also take "page10.ClosePreview"; end it with the dot to select one
    // window. Matches keep their journal order.
    if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
  }
  return out;
}

}  // namespace logicmgr_test
