// Pictures on scaled screens: drawn from the skin's double-size picture where it has one, so an
// icon is as sharp as the text beside it, with the skin's rectangles unchanged.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <string>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

using namespace DuiLib;

namespace {

const QColor kWhite(Qt::white);

class SharpImage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    ASSERT_TRUE(QDir().mkpath(_dir.path() + "/QvAudio"));
    CPaintManagerUI::SetResourcePath(_dir.path().toStdWString().c_str());
    CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    // Two states stacked, 8x8 each: plain colours in the picture, and in its double-size
    // picture the same colours with every other column white, detail only it can carry.
    QImage plain(8, 16, QImage::Format_ARGB32);
    QImage doubled(16, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) plain.setPixelColor(x, y, y < 8 ? Qt::red : Qt::green);
    }
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 16; ++x) {
        doubled.setPixelColor(x, y, x % 2 ? kWhite : (y < 16 ? Qt::red : Qt::green));
      }
    }
    ASSERT_TRUE(plain.save(_dir.path() + "/QvAudio/icon.png"));
    ASSERT_TRUE(doubled.save(_dir.path() + "/QvAudio/icon@2x.png"));
    ASSERT_TRUE(plain.save(_dir.path() + "/QvAudio/only.png"));
  }
  void TearDown() override { CPaintManagerUI::Term(); }

  // The image drawn into a 16x16 item on a painter of the given scale, in device pixels.
  QImage Draw(const wchar_t* description, qreal scale) {
    QImage out(qRound(16 * scale), qRound(16 * scale), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(scale);
    out.fill(Qt::black);
    QPainter painter(&out);
    EXPECT_TRUE(CRenderEngine::DrawImageString(&painter, &_pm, RECT{0, 0, 16, 16},
                                               RECT{0, 0, 16, 16}, description));
    painter.end();
    return out;
  }

  QTemporaryDir _dir;
  CPaintManagerUI _pm;
};

TEST_F(SharpImage, AScaledScreenGetsTheDoubleSizePictureAtTheSkinsRectangles) {
  struct Pixel {
    int x, y;
    QColor colour;
  };
  const struct {
    const char* what;
    const wchar_t* description;
    qreal scale;
    std::vector<Pixel> pixels;  // device pixels
  } cases[] = {
      {"first state, at its own size",
       L"file='icon.png' source='0,0,8,8' dest='0,0,8,8'",
       2,
       {{0, 0, Qt::red}, {1, 0, kWhite}, {14, 15, Qt::red}, {15, 15, kWhite}, {16, 0, Qt::black}}},
      {"the source picks the second state",
       L"file='icon.png' source='0,8,8,16' dest='0,0,8,8'",
       2,
       {{0, 0, Qt::green}, {1, 0, kWhite}, {15, 15, kWhite}, {0, 16, Qt::black}}},
      {"a nine patch keeps its corners' detail",
       L"file='icon.png' source='0,0,8,8' corner='2,2,2,2'",
       2,
       {{0, 0, Qt::red}, {1, 0, kWhite}, {31, 31, kWhite}}},
      {"a screen at scale 1 keeps the plain picture",
       L"file='icon.png' source='0,0,8,8' dest='0,0,8,8'",
       1,
       {{0, 0, Qt::red}, {1, 0, Qt::red}, {7, 7, Qt::red}, {8, 0, Qt::black}}},
      {"a picture without a double-size one is still drawn",
       L"file='only.png' source='0,8,8,16' dest='0,0,8,8'",
       2,
       {{0, 0, Qt::green}, {1, 0, Qt::green}, {15, 15, Qt::green}, {16, 16, Qt::black}}},
  };
  for (const auto& c : cases) {
    const QImage shot = Draw(c.description, c.scale);
    for (const Pixel& p : c.pixels) {
      EXPECT_EQ(shot.pixelColor(p.x, p.y), p.colour) << c.what << " at " << p.x << "," << p.y;
    }
  }
}

TEST_F(SharpImage, ThePictureForAScaleKeepsThePlainPicturesSize) {
  const QPixmap* plain = _pm.GetImage(L"icon.png");
  const QPixmap* doubled = _pm.GetImage(L"icon.png", 1.5);
  ASSERT_TRUE(plain && doubled);
  EXPECT_EQ(plain->devicePixelRatio(), 1.0);
  EXPECT_EQ(doubled->devicePixelRatio(), 2.0);
  EXPECT_EQ(doubled->deviceIndependentSize(), QSizeF(plain->size()));
  // Without a double-size picture, the plain one.
  EXPECT_EQ(_pm.GetImage(L"only.png", 2.0), _pm.GetImage(L"only.png"));
}

// The icons of the navigation and of the speech editor's tools each have a picture drawn at
// twice the size, in the same layout of states.
TEST(SharpSkinIcons, NavigationAndToolIconsHaveADoubleSizePicture) {
  CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  CPaintManagerUI pm;
  const wchar_t* icons[] = {
      L"MainWnd/icon/icon_text_to_audio.png",
      L"MainWnd/icon/icon_audio_to_text.png",
      L"MainWnd/icon/icon_video_to_audio.png",
      L"MainWnd/icon/icon_video_to_text.png",
      L"MainWnd/icon/icon_video_dubbing.png",
      L"MainWnd/icon/icon_task_center.png",
      L"MainWnd/icon/icon_image_ocr_to_text.png",
      L"MainWnd/icon/icon_image_translate.png",
      L"MainWnd/icon/icon_text_translate.png",
      L"MainWnd/icon/icon_doc_translate.png",
      L"MainWnd/icon/icon_tool_box.png",
      L"Public/new_icon_up.png",
      L"Public/new_icon_down.png",
      L"MainWnd/body/PageTextToAudio/image/icon_try_listen.png",
      L"MainWnd/body/PageTextToAudio/image/icon_try_listen_stop.png",
      L"MainWnd/body/PageTextToAudio/image/icon_try_listen_short_text.png",
      L"MainWnd/body/PageTextToAudio/image/icon_insert_pause.png",
  };
  for (const wchar_t* icon : icons) {
    const std::string name = QString::fromWCharArray(icon).toStdString();
    const QPixmap* plain = pm.GetImage(icon);
    const QPixmap* sharp = pm.GetImage(icon, 2.0);
    ASSERT_TRUE(plain && sharp) << name;
    EXPECT_EQ(sharp->devicePixelRatio(), 2.0) << name;
    EXPECT_EQ(sharp->size(), plain->size() * 2) << name;
  }
  CPaintManagerUI::Term();
}

}  // namespace
