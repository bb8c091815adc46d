#pragma once

#include "Task/FFMpegFuncMsg.h"
#include "TtsTestCatalogue.h"
#include "base/AppPaths.h"
#include "base/Base64.h"
#include "duilib/TestWindow.h"
#include "duilib/UIManager.h"
#include "logic/DataMgr.h"
#include "platform/FileDialogs.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"
#include "tts/CataloguePickerWnd.h"
#include "tts/TextToAudioWnd.h"
#include "tts/TtsControls.h"
#include "tts/TtsDataSource.h"
#include "tts/TtsNotices.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/UIMgr.h"

#include <QApplication>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tts_test {

// The word-file cipher of the tests' own data store.
inline constexpr char kWordKey[] = "76E3AE8A6C53B2438F7123086D977930";
inline constexpr char kWordIv[] = "D12808367B040A9F";

inline std::string EncryptWords(const std::string& plain) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(kWordKey),
                     reinterpret_cast<const unsigned char*>(kWordIv));
  std::string out(plain.size() + 32, '\0');
  int len = 0;
  int tail = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  EVP_EncryptUpdate(ctx.get(), bytes, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx.get(), bytes + len, &tail);
  out.resize(static_cast<std::size_t>(len + tail));
  return out;
}

// The skins, the editors' controls and windows, a data store with a small catalogue and two
// small word libraries ("乐" and "行" read two ways; "敏感" and "坏词" are sensitive), and the
// notices recorded instead of shown.
class TtsGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The per-user folder (settings, the remembered store and output folders) is the test
    // program's own, never the user's.
    static testing_support::TempFolder home;
    if (!getenv("XDG_DATA_HOME")) setenv("XDG_DATA_HOME", home.str().c_str(), 1);
    // Each test meets the pickers as a program just started does, whatever ran before it.
    CCataloguePickerWnd::ForgetShownGroups();
    DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
    DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
    DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
    RegisterTtsControls();
    folder.Write("data/PolyphonicLibrary.txt",
                 "4E50\xE4\xB9\x90(le4,yue4)\r\n884C\xE8\xA1\x8C(xing2,hang2)\r\n");
    // "敏感" and "坏词" in code page 936, one a line.
    folder.Write("data/sensitivelibrary.txt",
                 Base64EncodeString(EncryptWords("\xC3\xF4\xB8\xD0\r\n\xBB\xB5\xB4\xCA")));
    DataMgrSources sources;
    sources.dataDir = folder.Wide("data") + L"/";
    sources.applicationIdDir = folder.Wide("ApplicationId");
    sources.appDataDir = folder.wstr();
    sources.wordFileKey = [] { return std::string(kWordKey); };
    sources.wordFileIv = [] { return std::string(kWordIv); };
    data = std::make_unique<DataMgr>(sources);
    data->LoadPolyphonicLibrary();
    data->LoadSensitiveLibrary();
    FillCatalogue(data->GetCatalogueStore());
    SetTtsData(data.get());
    SetTtsPlugInCheck([] { return true; });
    ASSERT_TRUE(SetStorePath(store.wstr()));
    TtsNotices::SetObserver([this](const TtsNotice& notice) { notices.push_back(notice); });
  }
  void TearDown() override {
    TtsNotices::SetObserver({});
    SetTtsData(nullptr);
    SetTtsPlugInCheck({});
    CTextToAudioWnd::SetTaskStarter({});
    EditorWindowOpeners& openers = UIMgr::EditorOpeners();
    openers.selectAnchor = nullptr;
    openers.selectAudioEffect = nullptr;
    openers.selectBgm = nullptr;
    openers.selectTextTemplate = nullptr;
    openers.login = nullptr;
    RegisterTtsControls();
  }

  std::vector<std::wstring> Toasts() const {
    std::vector<std::wstring> texts;
    for (const TtsNotice& n : notices) {
      if (n.kind == TtsNotice::kToast || n.kind == TtsNotice::kMessage) texts.push_back(n.text);
    }
    return texts;
  }
  bool Toasted(const std::wstring& text) const {
    for (const std::wstring& t : Toasts()) {
      if (t == text) return true;
    }
    return false;
  }

  testing_support::TempFolder folder;
  testing_support::TempFolder store;
  std::unique_ptr<DataMgr> data;
  std::vector<TtsNotice> notices;
};

// Runs `during` once a modal window is up (posted into its loop); when the window is still open
// long after, closes every pop-up and fails instead of hanging. Lives for the modal run.
class ModalScript {
 public:
  explicit ModalScript(std::function<void()> during) {
    QTimer::singleShot(0, &_context, std::move(during));
    _guard.setSingleShot(true);
    QObject::connect(&_guard, &QTimer::timeout, [] {
      ADD_FAILURE() << "modal window still open";
      UIMgr::Instance().CloseAllWnd();
    });
    _guard.start(20000);
  }

 private:
  QObject _context;
  QTimer _guard;
};

// The newest pop-up on screen, once it is there; null when none came.
inline BaseWnd* NewestShownPopup() {
  BaseWnd* shown = nullptr;
  duitest::RunUntil([&] {
    const auto& wnds = UIMgr::Instance().GetPopWnds();
    shown = nullptr;
    for (auto it = wnds.rbegin(); it != wnds.rend() && !shown; ++it) {
      if ((*it)->GetHWND() && (*it)->GetHWND()->isVisible()) shown = *it;
    }
    return shown != nullptr;
  });
  return shown;
}

// A file dialog that answers with one path.
class OneFileDialog : public platform::IFileDialogs {
 public:
  bool OpenFiles(void*, const std::vector<platform::FileDialogFilter>&,
                 std::vector<std::wstring>& paths) override {
    paths = answers;
    return !answers.empty();
  }
  bool OpenFile(void*, const std::vector<platform::FileDialogFilter>& filters,
                std::wstring& path) override {
    seenFilters = filters;
    path = answer;
    return !answer.empty();
  }
  bool SaveFile(void*, const std::vector<platform::FileDialogFilter>&, std::wstring&,
                int&) override {
    return false;
  }
  bool BrowseFolder(void*, const std::wstring&, std::wstring&) override { return false; }
  std::wstring answer;
  // What a dialog of many files picks.
  std::vector<std::wstring> answers;
  std::vector<platform::FileDialogFilter> seenFilters;
};

// A job an editor started, as the test's task starter recorded it.
struct RecordedJob {
  int funcType = 0;
  std::string tag1;
  std::string tag2;
  Json::Value params;
  int64_t id = 0;
  bool listed = false;  // handed to the task list
};

// The final message of a recorded job.
inline std::shared_ptr<FFMpegFuncMsg> JobResult(
    const RecordedJob& job, bool success, Json::Value result = Json::Value(Json::objectValue)) {
  auto msg = std::make_shared<FFMpegFuncMsg>();
  msg->taskId = static_cast<int32_t>(job.id);
  msg->isResult = msg->isTaskFinish = true;
  msg->isSuccess = success;
  msg->funcType = job.funcType;
  msg->tag1 = job.tag1;
  msg->tag2 = job.tag2;
  msg->result = std::move(result);
  return msg;
}

// A window holding the page as the main window's body does.
inline constexpr const wchar_t* kPageHostXml =
    LR"(<Window size="1120,700">
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="15"/>
  <Font id="2" name="Noto Sans CJK SC" size="12"/>
  <Font id="3" name="Noto Sans CJK SC" size="12"/>
  <VerticalLayout><TextToAudioPage name="page_tts"/></VerticalLayout>
</Window>)";

inline CTextToAudioWnd* OpenPopup() {
  return dynamic_cast<CTextToAudioWnd*>(UIMgr::Instance().GetTextToAudioWnd().get());
}

template <class T = DuiLib::CControlUI>
T* FindIn(BaseWnd& wnd, const wchar_t* name) {
  return dynamic_cast<T*>(wnd.GetPaintManager().FindControl(name));
}

inline void ClickIn(BaseWnd& wnd, const wchar_t* name) {
  DuiLib::CControlUI* control = wnd.GetPaintManager().FindControl(name);
  ASSERT_TRUE(control) << platform::WideToUtf8String(name);
  wnd.GetPaintManager().UpdateLayout();
  duitest::ClickControl(wnd.GetHWND(), control);
}

}  // namespace tts_test
