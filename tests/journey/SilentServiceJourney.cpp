// The speech page when the service takes the client's connections and never answers, as a
// local service that hangs at start does: the page keeps its own settings, and the voice picker
// says that the voices could not be had and why, instead of loading for as long as the client
// waits.
#include "journey/JourneyFixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace journey {
namespace {

constexpr char kPicker[] = "选择主播";
constexpr char kNoAnswer[] = "加载失败：等待服务应答超时";

// A loopback port that takes connections (the system completes them for the listening socket)
// and never reads or answers a request.
class SilentPort {
 public:
  SilentPort() {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(_fd, 128) != 0 ||
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    _port = ntohs(address.sin_port);
  }
  ~SilentPort() {
    if (_fd >= 0) ::close(_fd);
  }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  int Port() const { return _port; }

 private:
  int _fd = -1;
  int _port = 0;
};

class SilentService : public Journey {
 protected:
  // Every service address of the client's settings points at the silent port, and the client
  // waits a few seconds for each call instead of five minutes.
  void SetUp() override {
    Journey::SetUp();
    ASSERT_NE(_silent.Port(), 0);
    const fs::path ini = service->ConfigFolder().path() / "QvAudioUrl.ini";
    std::stringstream text;
    text << std::ifstream(ini).rdbuf();
    const std::string silent = "http://127.0.0.1:" + std::to_string(_silent.Port());
    std::string settings =
        std::regex_replace(text.str(), std::regex("http://127\\.0\\.0\\.1:[0-9]+"), silent);
    ASSERT_NE(settings.find(silent), std::string::npos) << settings;
    settings += "api_timeout=3\n";
    std::ofstream(ini, std::ios::trunc) << settings;
  }

  bool PickerSaysWhy(const std::string& step) {
    return WaitForWindow(
               step,
               [](const UiWindow& w) {
                 return w.title == kPicker && !w.WithText(kNoAnswer).empty();
               },
               90s)
        .has_value();
  }

  SilentPort _silent;
};

TEST_F(SilentService, TheSpeechPageKeepsItsDefaultsAndThePickerSaysWhyItHasNoVoices) {
  ASSERT_TRUE(StartClient());
  // The music's volume keeps the page's own default while no voice list comes.
  EXPECT_TRUE(WaitForControl("the music volume at its default", kMain, "edit_bgm_vol",
                             [](const UiControl& c) { return c.text == "5"; }))
      << Shot("the music volume without a voice list");
  Shot("the speech page without a voice list");

  ASSERT_TRUE(ClickControl(kMain, "btn_sel_anchor"));
  ASSERT_TRUE(WaitForTitle(kPicker));
  ASSERT_TRUE(PickerSaysWhy("the picker says why it has no voices"));
  Shot("the voice picker without its voices");
  ASSERT_TRUE(ClickControl(kPicker, "btn_close"));
  ASSERT_TRUE(WaitForNoTitle(kPicker));

  // Opened again, it says so at once rather than loading again: its first look is the failure.
  ASSERT_TRUE(ClickControl(kMain, "btn_sel_anchor"));
  const auto again = WaitForTitle(kPicker);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->WithText(kNoAnswer).empty()) << Shot("the voice picker opened again");
  ASSERT_TRUE(ClickControl(kPicker, "btn_close"));
  ASSERT_TRUE(WaitForNoTitle(kPicker));
  EXPECT_TRUE(WaitForControl("the music volume still at its default", kMain, "edit_bgm_vol",
                             [](const UiControl& c) { return c.text == "5"; }));
}

}  // namespace
}  // namespace journey
