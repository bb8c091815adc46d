// The main window's own furniture as a new user meets it: the QR panels that open beside their
// buttons, under the pointer, by taps or from the keys, and the hint bubbles that point at their
// buttons, in a normal and a maximised window.
#include "journey/JourneyFixture.h"

#include "platform/IniFile.h"

#include <cstdlib>
#include <functional>
#include <utility>

namespace journey {
namespace {

class MainWindow : public Journey {};

// The panel is shown right of its button at its own size, wholly inside the window.
bool PanelBeside(const UiWindow& w, const char* panel, const char* button) {
  const UiControl* p = w.Find(panel);
  const UiControl* b = w.Find(button);
  return p && b && p->box.x == b->box.x + b->box.w && p->box.w == 140 && p->box.h == 160 &&
         w.box.Contains(p->box);
}

// Both QR pictures are on disk and named in the client's address file, where its panels take
// them from.
bool QrPicturesStored(const fs::path& urlIni) {
  for (const char* key : {"wechat_qrcode_path", "phone_setup_qrcode_path"}) {
    const std::string picture =
        platform::GetPrivateProfileString("Param", key, "", 4096, urlIni.string());
    std::error_code error;
    if (picture.empty() || !fs::is_regular_file(picture, error)) return false;
  }
  return true;
}

// Each hint bubble sits at its place above its button, whatever sizes the skin gives them:
// 试听一下's centred just above it, 选择主播's above left of its button's corner.
bool BubblesAtTheirButtons(const UiWindow& w) {
  const UiControl* listen = w.Find("btn_try_listen");
  const UiControl* listenBubble = w.Find("guide_go_try_listen");
  const UiControl* anchor = w.Find("btn_sel_anchor");
  const UiControl* anchorBubble = w.Find("guide_go_sel_anchor");
  if (!listen || !listenBubble || !anchor || !anchorBubble) return false;
  const Box& l = listen->box;
  const Box& lb = listenBubble->box;
  const bool centred = std::abs((lb.x - l.x) - ((l.x + l.w) - (lb.x + lb.w))) <= 1;
  return centred && l.y - (lb.y + lb.h) == 6 && anchorBubble->box.x == anchor->box.x - 22 &&
         anchorBubble->box.y == anchor->box.y - 33;
}

TEST_F(MainWindow, QrPanelsAndHintBubblesStayBesideTheirButtons) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  const auto normal = WaitForWindow("hint bubbles at their buttons", [](const UiWindow& w) {
    return w.title == kMain && BubblesAtTheirButtons(w);
  });
  ASSERT_TRUE(normal);
  Shot("normal window");
  // The pictures come with the service's addresses, which a busy machine may still be fetching
  // after the window shows; a panel opened before then is empty (and says so in the log).
  const fs::path urlIni = service->ConfigFolder().path() / "QvAudioUrl.ini";
  ASSERT_TRUE(PollUntil([&] { return QrPicturesStored(urlIni); }, 120s))
      << "the QR pictures were not stored";

  // The pointer on a button opens its panel.
  for (const auto& [panel, button] : {std::pair{"ver_show_service_qrcode", "btn_online_service"},
                                      std::pair{"ver_show_qrcode", "btn_phone_clietn_download"}}) {
    ASSERT_TRUE(ClickControl(kMain, button));
    ASSERT_TRUE(WaitForWindow(std::string(panel) + " beside its button",
                              [panel = panel, button = button](const UiWindow& w) {
                                return w.title == kMain && PanelBeside(w, panel, button);
                              }));
    Shot(panel);
  }
  // The local service hands out both pictures.
  EXPECT_EQ(ClientLog().find("qrcode.png cannot be loaded"), std::string::npos);
  EXPECT_EQ(ClientLog().find("QR picture"), std::string::npos);

  ASSERT_TRUE(ClickControl(kMain, "btn_max"));
  const auto maximised =
      WaitForWindow("hint bubbles at their buttons when maximised", [&](const UiWindow& w) {
        return w.title == kMain && w.box.h > normal->box.h && BubblesAtTheirButtons(w);
      });
  ASSERT_TRUE(maximised);
  Shot("maximised window");
}

// Without a mouse: Tab to a QR button and Return shows its panel; Escape hides it. On the other,
// space shows it and Tab on hides it.
TEST_F(MainWindow, QrPanelsOpenAndCloseFromTheKeys) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForWindow("the main window has the keys",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  const auto shown = [](const char* panel, const char* button) {
    return [=](const UiWindow& w) { return w.title == kMain && PanelBeside(w, panel, button); };
  };
  const auto hidden = [](const char* panel) {
    return [=](const UiWindow& w) { return w.title == kMain && !w.Find(panel); };
  };
  const auto tabTo = [&](const std::string& name) {
    return KeyUntil(
        "Tab to " + name, "Tab",
        [&](const UiControl& c, const std::string&) { return c.name == name; }, kMain);
  };
  ASSERT_TRUE(tabTo("btn_online_service"));
  x.Key("Return");
  ASSERT_TRUE(WaitForWindow("Return shows 在线客服's panel",
                            shown("ver_show_service_qrcode", "btn_online_service")));
  Shot("在线客服's panel from the keys");
  x.Key("Escape");
  ASSERT_TRUE(WaitForWindow("Escape hides it", hidden("ver_show_service_qrcode")));

  ASSERT_TRUE(tabTo("btn_phone_clietn_download"));
  x.Key("space");
  ASSERT_TRUE(WaitForWindow("space shows 手机版's panel",
                            shown("ver_show_qrcode", "btn_phone_clietn_download")));
  x.Key("Tab");
  ASSERT_TRUE(WaitForWindow("Tab on hides it", hidden("ver_show_qrcode")));
}

// A touchpad's taps on 在线客服: the pointer coming for the first tap shows the panel and the tap
// leaves it shown; each tap after it hides and shows it again, as Return does; the pointer
// going away hides it.
TEST_F(MainWindow, TapsOnAQrButtonToggleItsPanel) {
  ASSERT_TRUE(StartClient());
  const auto window = WaitForWindow("the main window with 在线客服", [](const UiWindow& w) {
    return w.title == kMain && w.active && w.Find("btn_online_service");
  });
  ASSERT_TRUE(window);
  const Box button = window->Find("btn_online_service")->box;
  const auto shown = [](const UiWindow& w) {
    return w.title == kMain && PanelBeside(w, "ver_show_service_qrcode", "btn_online_service");
  };
  const auto hidden = [](const UiWindow& w) {
    return w.title == kMain && !w.Find("ver_show_service_qrcode");
  };
  const struct {
    const char* step;
    bool shown;
  } taps[] = {{"the first tap shows the panel", true},
              {"the second hides it", false},
              {"the third shows it again", true}};
  for (const auto& tap : taps) {
    x.Tap(button.CenterX(), button.CenterY());
    ASSERT_TRUE(WaitForWindow(tap.step, tap.shown ? std::function<bool(const UiWindow&)>(shown)
                                                  : std::function<bool(const UiWindow&)>(hidden)));
  }
  x.MoveTo(window->box.x + window->box.w / 2, window->box.y + window->box.h / 2);
  ASSERT_TRUE(WaitForWindow("the pointer going away hides it", hidden));
}

}  // namespace
}  // namespace journey
