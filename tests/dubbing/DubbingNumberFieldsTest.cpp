// The dubbing page's number fields move their sliders and keep their number when left empty.
#include "DubbingPageFixture.h"
#include "TimeAxisTestSupport.h"
#include "base/Encoding.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"
#include "duilib/UIEdit.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

using namespace DuiLib;

using namespace dubbing_page;

namespace {

// Every number field of the page drives what it stands for: a number typed moves its slider
// (and the selected clip's volume), and a field emptied and left keeps that number and the value
// the preview and export use, never the least one.
TEST_F(DubbingPageTest, NumberFieldsMoveTheirSlidersAndKeepTheirNumberWhenLeftEmpty) {
  LoadVideo(MakeVideo("v.mp4", "320x240", false));
  // A clip selected, for its volume field.
  const std::string clip =
      Axis()->AddAudioElement(L"/tmp/a.mp3", "", L"配音片段", 500, 1500, 0, 1, "");
  window.pm.UpdateLayout();
  std::string unused1, unused2;
  page->OnElementSelectChanged(kAudioElement, clip, true, unused1, unused2, 0);
  struct Field {
    const wchar_t* edit;
    const wchar_t* slider;  // null: no slider
  } fields[] = {
      {L"edit_video_vol", L"slider_video_vol"},
      {L"edit_sel_audio_vol", L"slider_sel_audio_vol"},
      {L"edit_bgm_vol", L"slider_bgm_vol"},
      {L"edit_bgm_delay", nullptr},
      {L"edit_font_size", L"slider_font_size"},
      {L"edit_font_transpent", L"slider_font_transparent"},
  };
  auto* tabs = window.Find<CTabLayoutUI>(L"tab_material");
  ASSERT_NE(tabs, nullptr);
  for (const Field& f : fields) {
    SCOPED_TRACE(WideToUtf8(f.edit));
    auto* edit = window.Find<CEditUI>(f.edit);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->IsNumberOnly());
    for (int i = 0; i < tabs->GetCount() && !edit->IsVisible(); ++i) tabs->SelectItem(i);
    window.pm.UpdateLayout();
    ASSERT_TRUE(edit->IsVisible());
    duitest::ClickControl(window.GetHWND(), edit);
    ASSERT_EQ(window.pm.GetFocus(), edit);
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    duitest::KeyClick(window.GetHWND(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.GetHWND()->windowHandle(), '3');
    QTest::keyClick(window.GetHWND()->windowHandle(), '7');
    if (f.slider) {
      EXPECT_EQ(window.Find<CSliderUI>(f.slider)->GetValue(), 37);
    }
    duitest::KeyClick(window.GetHWND(), Qt::Key_A, Qt::ControlModifier);
    duitest::KeyClick(window.GetHWND(), Qt::Key_Delete);
    duitest::KeyClick(window.GetHWND(), Qt::Key_Tab);
    EXPECT_EQ(std::wstring(edit->GetText()), L"37");
    if (f.slider) {
      EXPECT_EQ(window.Find<CSliderUI>(f.slider)->GetValue(), 37);
    }
  }
  ASSERT_NE(Axis()->GetAudioElement(clip), nullptr);
  EXPECT_EQ(Axis()->GetAudioElement(clip)->_volume, 37) << "the clip's volume";
}

}  // namespace
