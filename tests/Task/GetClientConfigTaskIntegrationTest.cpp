/*
 * Runs GetClientConfigTask against a local web service whose replies each test arranges, and
 * checks what the task posts and stores. The fixture starts the service and writes its root into
 * the settings, so the task's requests go there. Catalogue and advert kinds answer with one final
 * message, and adverts also save a picture. The URL kind posts nothing: its outcome is read back
 * from an INI file and the picture folder.
 */
#include "Task/GetClientConfigTask.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "logic/MsgIds.h"
#include "net/NetTestSupport.h"
#include "net/ServiceTestSupport.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"
#include "service/MakerCatalogues.h"
#include "service/MakerWebService.h"
#include "support/TempFolder.h"

namespace {

using standin::MakerWebService;
using standin::Reply;

// The id is passed to the poster beside the message, so both are kept to check that they belong
// together.
struct Posted {
  uint32_t msgId;
  std::shared_ptr<BaseMsg> msg;
};

// Makes a real picture of a known size, so the size the task reports can be checked. A test also
// compares a saved file with a second call, which relies on equal sizes giving equal bytes.
std::string Png(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

class GetClientConfigTaskTest : public net_test::HttpTest {
 protected:
  // The service has to be running first, as its root is what goes into the settings as
  // "api_domain".
  void SetUp() override {
    ASSERT_TRUE(_service.Start());
    service_test::WriteSettings({{"api_domain", _service.Root()}});
  }

  // Ends with '/', because file names are appended to it directly.
  std::wstring Folder() const { return platform::Utf8ToWideString(_folder.str() + "/"); }
  std::wstring UrlIni() const { return Folder() + L"QvAudioUrl.ini"; }
  std::string UrlValue(const wchar_t* key) const {
    return platform::WideToUtf8String(
        platform::GetPrivateProfileString(L"Param", key, L"<none>", 260, UrlIni()));
  }

  // Runs one kind to its end and returns what it posted.
  std::vector<Posted> Run(int32_t kind) {
    // Collects messages without judging their number, since some kinds are expected to post none.
    // The task runs on this thread with no context, so the list is complete on return.
    std::vector<Posted> posted;
    GetClientConfigTask::Folders folders;
    folders.advertImageDir = Folder();
    folders.qrImageDir = Folder();
    folders.urlIniPath = UrlIni();
    // Ids in _shown report one earlier display and all others none; the advert tests use this to
    // have an advert passed over.
    folders.popCount = [this](int32_t, const std::wstring& id) {
      return _shown.count(platform::WideToUtf8String(id)) ? 1 : 0;
    };
    GetClientConfigTask task(
        [&](uint32_t id, const std::shared_ptr<BaseMsg>& msg) {
          posted.push_back({id, msg});
        },
        folders);
    task.taskId = 17;
    task.SetParam(kind, service_test::kProduct, service_test::kChannel, "tok", "u1",
                  service_test::kDevice);
    task.Run(nullptr);
    return posted;
  }

  // For kinds that answer exactly once. Returns null when the number of messages is not one or the
  // message has another type, so callers check the pointer before using it.
  template <class Msg>
  std::shared_ptr<Msg> RunOne(int32_t kind, uint32_t msgId) {
    auto posted = Run(kind);
    EXPECT_EQ(posted.size(), 1u);
    // EXPECT records a failure but carries on, so this return is what keeps posted[0] from being
    // read in an empty list.
    if (posted.size() != 1) return nullptr;
    EXPECT_EQ(posted[0].msgId, msgId);
    EXPECT_EQ(posted[0].msg->taskId, 17);
    EXPECT_TRUE(posted[0].msg->isResult && posted[0].msg->isTaskFinish);
    return std::dynamic_pointer_cast<Msg>(posted[0].msg);
  }

  std::string Url(const std::string& path) const { return _service.Root() + path; }
  // The handler takes its own copy of the reply, as it is called long after this function has
  // returned.
  void ServePicture(const std::string& path, Reply reply) {
    _service.Handle(path, [reply](const standin::ServiceCall&) { return reply; });
  }

  testing_support::TempFolder _folder;
  MakerWebService _service;
  std::set<std::string> _shown;
};

TEST_F(GetClientConfigTaskTest, EachCatalogueArrivesFromItsOwnRoute) {
  // The three numbers come back below: 10 voices, 2 styles on a voice and 3 groups.
  _service.Succeed(standin::kVoiceCataloguePath, standin::VoiceCatalogue(10, 2, 3));
  const auto voices =
      RunOne<GetAnchorInfoMsg>(GetClientConfigTask::KIND_ANCHOR_LIST, MSG_GET_ANCHOR_LIST);
  ASSERT_TRUE(voices);
  EXPECT_TRUE(voices->isSuccess);
  EXPECT_EQ(voices->errorCode, 0);
  EXPECT_EQ(voices->infos.size(), 10u);
  EXPECT_EQ(voices->groups.size(), 3u);
  EXPECT_EQ(voices->infos[1]->styles.size(), 2u);
  const auto call = _service.Calls(standin::kVoiceCataloguePath);
  ASSERT_EQ(call.size(), 1u);
  // The request must also carry a signature that the service accepts; the right path alone is not
  // enough.
  EXPECT_TRUE(call[0].signatureValid);

  // One group with a single item is served on three routes, so each of the following kinds must
  // end up with one entry.
  Json::Value items(Json::arrayValue);
  items.append(standin::PlainItem("x1"));
  Json::Value data(Json::arrayValue);
  data.append(standin::CatalogueGroup("g", "组", items));
  _service.Succeed(standin::kBgMusicCataloguePath, data);
  _service.Succeed(standin::kAudioEffectCataloguePath, data);
  _service.Succeed(standin::kTextTemplateCataloguePath, data);
  // Kind 3 is the templates and kind 4 the effects while their message ids run the other way.
  EXPECT_EQ(RunOne<GetBgMusicInfoMsg>(2, MSG_GET_BG_MUSIC_LIST)->infos.size(), 1u);
  EXPECT_EQ(RunOne<GetTextTemplateInfoMsg>(3, MSG_GET_TEXT_TEMPLATE_LIST)->infos.size(), 1u);
  EXPECT_EQ(RunOne<GetAudioEffectInfoMsg>(4, MSG_GET_AUDIO_EFFECT_LIST)->infos.size(), 1u);
}

// Covers a refusal by the service, a cut-off reply, "data" of the wrong kind, empty "data" and no
// connection. In each case one message still arrives, with empty lists. The msg field keeps the
// service's own text, even "success" when the data is unusable, while reason holds the text meant
// for the user.
TEST_F(GetClientConfigTaskTest, EveryFailureAnswersWithAnEmptyFailedCatalogue) {
  const struct {
    const char* name;
    std::function<void(MakerWebService&)> arrange;
    int32_t errorCode;
    std::string msg;
    std::wstring reason;  // as the picker's failure page tells it
  } cases[] = {
      {.name = "refused",
       .arrange = [](auto& s) { s.Fail(standin::kVoiceCataloguePath, -1, "登录已过期"); },
       .errorCode = -1,
       .msg = "登录已过期",
       .reason = L"登录已过期"},
      {.name = "no JSON",
       .arrange =
           [](auto& s) {
             // The status is 200 and the body stops in the middle, so the failure has to be found
             // by parsing and not from the HTTP status.
             s.Answer(standin::kVoiceCataloguePath, Reply::Status(200, "{\"code\":1,"));
           },
       .errorCode = TASK_ERR_DATA,
       .msg = "",
       .reason = L"服务的应答有误"},
      {.name = "data a number",
       .arrange = [](auto& s) { s.Succeed(standin::kVoiceCataloguePath, Json::Value(42)); },
       .errorCode = TASK_ERR_DATA,
       .msg = "success",
       .reason = L"服务的应答有误"},
      {.name = "data empty",
       .arrange =
           [](auto& s) { s.Succeed(standin::kVoiceCataloguePath, Json::Value(Json::arrayValue)); },
       .errorCode = TASK_ERR_DATA,
       .msg = "success",
       .reason = L"服务的应答有误"},
      {.name = "server gone",
       .arrange = [](auto& s) { s.Stop(); },
       .errorCode = TASK_ERR_NETWORK,
       .msg = "",
       .reason = L"无法连接服务"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one service and build on each other's state. The row that stops it must stay
    // last, because a later row would have nothing to connect to.
    c.arrange(_service);
    const auto msg =
        RunOne<GetAnchorInfoMsg>(GetClientConfigTask::KIND_ANCHOR_LIST, MSG_GET_ANCHOR_LIST);
    ASSERT_TRUE(msg);
    EXPECT_FALSE(msg->isSuccess);
    EXPECT_EQ(msg->errorCode, c.errorCode);
    EXPECT_EQ(msg->msg, c.msg);
    EXPECT_EQ(msg->reason, c.reason);
    EXPECT_TRUE(msg->infos.empty() && msg->groups.empty());
  }
}

TEST_F(GetClientConfigTaskTest, UnknownKindsPostNothingAndAThrowingRunStillAnswers) {
  // Neither 0 nor 9 is a known kind; the run ends without a message, not even a failed one.
  EXPECT_TRUE(Run(0).empty());
  EXPECT_TRUE(Run(9).empty());
  const struct {
    int32_t kind;
    uint32_t msgId;
  } kinds[] = {{1, MSG_GET_ANCHOR_LIST},        {2, MSG_GET_BG_MUSIC_LIST},
               {3, MSG_GET_TEXT_TEMPLATE_LIST}, {4, MSG_GET_AUDIO_EFFECT_LIST},
               {6, MSG_GET_CLIENT_ADV2},        {7, MSG_GET_CLIENT_ADV3}};
  for (const auto& k : kinds) {
    // Built without a poster or folders and never run: MakeFailureMsg needs no more than the kind
    // to choose the message id.
    GetClientConfigTask task;
    task.m_eType = k.kind;
    const TaskFailureMsg failure = task.MakeFailureMsg();
    EXPECT_EQ(failure.msgId, k.msgId) << k.kind;
    ASSERT_TRUE(failure.msg);
    EXPECT_FALSE(failure.msg->isSuccess);
    // A failure must not carry code 0, which is the code a successful catalogue has.
    EXPECT_NE(failure.msg->errorCode, 0);
  }
  GetClientConfigTask urlTask;
  urlTask.m_eType = GetClientConfigTask::KIND_CLIENT_URL_INFO;
  // The URL kind posts nothing when it succeeds either, so there is no message to build for its
  // failure.
  EXPECT_FALSE(urlTask.MakeFailureMsg().msg);
}

// The list is tried in order. "shown" is passed over although its picture exists, "no-img" has no
// picture address, "broken" gets a 404, and "good" is the first one left. It uses the same picture
// as "shown", so only the display count separates the two.
TEST_F(GetClientConfigTaskTest, SideAdvertSkipsShownAndBrokenPicturesAndTakesARealOne) {
  ServePicture("img/missing.png", Reply::Status(404, "<html>not found</html>"));
  ServePicture("img/side.png", Reply::Status(200, Png(30, 20)));
  Json::Value adverts(Json::arrayValue);
  adverts.append(standin::Advert("shown", Url("img/side.png"), "0"));
  adverts.append(standin::Advert("no-img", "", "1"));
  adverts.append(standin::Advert("broken", Url("img/missing.png"), "1"));
  adverts.append(standin::Advert("good", Url("img/side.png"), "0"));
  _service.Succeed(standin::kSideAdvertPath, standin::AdvertList(adverts));
  _shown = {"shown"};

  const auto msg =
      RunOne<GetClientAdv2Msg>(GetClientConfigTask::KIND_SIDE_ADV, MSG_GET_CLIENT_ADV2);
  ASSERT_TRUE(msg);
  EXPECT_TRUE(msg->isSuccess);
  EXPECT_EQ(msg->advId, "good");
  EXPECT_EQ(msg->clickUrl, "https://example.org/offer/good");
  // Width and height are those of the served picture, 30 by 20.
  EXPECT_EQ(msg->width, 30);
  EXPECT_EQ(msg->height, 20);
  EXPECT_EQ(msg->imagePath, Folder() + L"adv2_bk.png");
  // Three requests for one advert: a failed download is repeated before the task moves on to the
  // next entry.
  EXPECT_EQ(_service.Calls("img/missing.png").size(), 3u);
  std::ifstream saved(_folder.path() / "adv2_bk.png", std::ios::binary);
  // The file must hold the bytes exactly as they were served, not a newly encoded picture.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), Png(30, 20));
}

// The download succeeds but its content is no picture. The alert advert is kept all the same: the
// size is reported as -1 by -1 and the image path is still filled in.
TEST_F(GetClientConfigTaskTest, AlertAdvertWithoutDecodablePictureOrClickAddress) {
  ServePicture("img/alert.bin", Reply::Status(200, "not a picture"));
  Json::Value advert = standin::Advert("a1", Url("img/alert.bin"), "1");
  // Sent as text, but the message holds it as the number 2.
  advert["url_location"] = "2";
  Json::Value adverts(Json::arrayValue);
  adverts.append(advert);
  _service.Succeed(standin::kAlertAdvertPath, standin::AdvertList(adverts));
  const auto msg =
      RunOne<GetClientAdv2Msg>(GetClientConfigTask::KIND_ALERT_ADV, MSG_GET_CLIENT_ADV3);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->advId, "a1");
  EXPECT_EQ(msg->urlLocation, 2);
  EXPECT_EQ(msg->clickUrl, "");
  EXPECT_EQ(msg->width, -1);
  EXPECT_EQ(msg->height, -1);
  EXPECT_EQ(msg->imagePath, Folder() + L"adv3_bk.png");
}

// A reply with no usable list is a success without an advert, recognisable by its empty id. A
// refusal is a failure.
TEST_F(GetClientConfigTaskTest, AdvertReplyWithoutAdvertsOrWithAnErrorTakesNone) {
  _service.Succeed(standin::kSideAdvertPath, Json::Value(7));
  auto msg = RunOne<GetClientAdv2Msg>(GetClientConfigTask::KIND_SIDE_ADV, MSG_GET_CLIENT_ADV2);
  ASSERT_TRUE(msg);
  EXPECT_TRUE(msg->isSuccess);
  EXPECT_EQ(msg->advId, "");
  // The service refuses with code 0, which would read as no error, so the message has to carry -1
  // instead.
  _service.Fail(standin::kSideAdvertPath, 0, "busy");
  msg = RunOne<GetClientAdv2Msg>(GetClientConfigTask::KIND_SIDE_ADV, MSG_GET_CLIENT_ADV2);
  ASSERT_TRUE(msg);
  EXPECT_FALSE(msg->isSuccess);
  EXPECT_EQ(msg->errorCode, -1);
}

// The steps build on one INI file and one picture folder, so their order matters: a first full
// store, an unchanged repeat, a deleted picture, three unusable replies and at last a clearing
// reply.
TEST_F(GetClientConfigTaskTest, UrlSettingsAreStoredAndKeptThroughFailures) {
  ServePicture("img/kef.png", Reply::Status(200, Png(8, 8)));
  ServePicture("img/missing.png", Reply::Status(500));
  Json::Value data;
  data["api_url"] = "https://api.example.org/v2";
  data["gw_url"] = "https://www.example.org";
  data["user_url"] = "";
  data["guide_url"] = "https://help.example.org";
  data["kef_url"] = Url("img/kef.png");
  data["yd_url"] = Url("img/missing.png");
  _service.Succeed(standin::kUrlConfigPath, data);
  EXPECT_TRUE(Run(GetClientConfigTask::KIND_CLIENT_URL_INFO).empty());
  // The API root gains a closing '/', while the other addresses are stored as they were sent.
  EXPECT_EQ(UrlValue(L"api_domain"), "https://api.example.org/v2/");
  EXPECT_EQ(UrlValue(L"official_url"), "https://www.example.org");
  EXPECT_EQ(UrlValue(L"user_protocol_url"), "");
  EXPECT_EQ(UrlValue(L"use_help_url"), "https://help.example.org");
  EXPECT_EQ(UrlValue(L"wechat_url"), Url("img/kef.png"));
  EXPECT_EQ(UrlValue(L"wechat_qrcode_path"), _folder.str() + "/wechat.png");
  EXPECT_EQ(UrlValue(L"apk_url"), "");  // its download failed
  EXPECT_TRUE(std::filesystem::exists(_folder.path() / "wechat.png"));

  // Unchanged address and picture on disk: nothing is fetched again.
  data["api_url"] = "http://plain.example.org/";  // never a root in clear
  _service.Succeed(standin::kUrlConfigPath, data);
  Run(GetClientConfigTask::KIND_CLIENT_URL_INFO);
  // Still one request after two runs, so the second run used the picture on disk.
  EXPECT_EQ(_service.Calls("img/kef.png").size(), 1u);
  // The http address in the second reply was ignored, and the root from the first reply stays.
  EXPECT_EQ(UrlValue(L"api_domain"), "https://api.example.org/v2/");
  // The picture deleted: fetched again.
  std::filesystem::remove(_folder.path() / "wechat.png");
  Run(GetClientConfigTask::KIND_CLIENT_URL_INFO);
  EXPECT_EQ(_service.Calls("img/kef.png").size(), 2u);

  // A failed fetch keeps the file; a reply without "data" changes nothing.
  _service.Answer(standin::kUrlConfigPath, Reply::Status(200, "not json"));
  Run(GetClientConfigTask::KIND_CLIENT_URL_INFO);
  _service.Fail(standin::kUrlConfigPath, -1, "no");
  Run(GetClientConfigTask::KIND_CLIENT_URL_INFO);
  // Here "data" is present but is a text and not an object, which also leaves the stored settings
  // alone.
  _service.Succeed(standin::kUrlConfigPath, Json::Value("text"));
  Run(GetClientConfigTask::KIND_CLIENT_URL_INFO);
  EXPECT_EQ(UrlValue(L"api_domain"), "https://api.example.org/v2/");
  EXPECT_EQ(UrlValue(L"wechat_url"), Url("img/kef.png"));

  // An empty address differs from an unusable one: it clears the stored value. Clearing "kef_url"
  // removes the picture's path along with its address.
  data["api_url"] = "";
  data["kef_url"] = "";
  _service.Succeed(standin::kUrlConfigPath, data);
  Run(GetClientConfigTask::KIND_CLIENT_URL_INFO);
  EXPECT_EQ(UrlValue(L"api_domain"), "");
  EXPECT_EQ(UrlValue(L"wechat_url"), "");
  EXPECT_EQ(UrlValue(L"wechat_qrcode_path"), "");
}

}  // namespace
