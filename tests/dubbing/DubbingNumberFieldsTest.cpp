// The dubbing page's number fields refuse what is no number and keep their number when left
// empty.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <string>

#include "DubbingPageFixture.h"
#include "TimeAxisTestSupport.h"
#include "base/Encoding.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"
#include "duilib/UIEdit.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"

using namespace DuiLib;

using namespace dubbing_page;

namespace {

// Every number field of the page: a letter typed or pasted over its selected number, or the
// field emptied and left, leaves the number, and the value the preview and export use, as they
// were.
TEST_F(DubbingPageTest, NumberFieldsKeepTheirNumberWhenInputIsRefusedOrTheyAreLeftEmpty) {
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
    const wchar_t* number;  // the page's start value
  } fields[] = {
      {L"edit_video_vol", L"slider_video_vol", L"100"},
      {L"edit_sel_audio_vol", L"slider_sel_audio_vol", L"100"},
      {L"edit_bgm_vol", L"slider_bgm_vol", L"100"},
      {L"edit_bgm_delay", nullptr, L"0"},
      {L"edit_font_size", L"slider_font_size", L"40"},
      {L"edit_font_transpent", L"slider_font_transparent", L"0"},
  };
  enum class Input { kLetterTyped, kLettersPasted, kEmptied };
  auto* tabs = window.Find<CTabLayoutUI>(L"tab_material");
  ASSERT_NE(tabs, nullptr);
  for (const Field& f : fields) {
    auto* edit = window.Find<CEditUI>(f.edit);
    ASSERT_NE(edit, nullptr) << WideToUtf8(f.edit);
    ASSERT_TRUE(edit->IsNumberOnly()) << WideToUtf8(f.edit);
    for (int i = 0; i < tabs->GetCount() && !edit->IsVisible(); ++i) tabs->SelectItem(i);
    window.pm.UpdateLayout();
    ASSERT_TRUE(edit->IsVisible()) << WideToUtf8(f.edit);
    for (Input input : {Input::kLetterTyped, Input::kLettersPasted, Input::kEmptied}) {
      SCOPED_TRACE(WideToUtf8(f.edit) + " " + std::to_string(static_cast<int>(input)));
      duitest::ClickControl(window.GetHWND(), edit);
      ASSERT_EQ(window.pm.GetFocus(), edit);
      ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
      duitest::KeyClick(window.GetHWND(), Qt::Key_A, Qt::ControlModifier);
      if (input == Input::kLetterTyped) {
        QTest::keyClick(window.GetHWND()->windowHandle(), 'a');
      } else if (input == Input::kLettersPasted) {
        QApplication::clipboard()->setText(QStringLiteral("abc"));
        duitest::KeyClick(window.GetHWND(), Qt::Key_V, Qt::ControlModifier);
      } else {
        duitest::KeyClick(window.GetHWND(), Qt::Key_Delete);
      }
      duitest::KeyClick(window.GetHWND(), Qt::Key_Tab);
      EXPECT_EQ(std::wstring(edit->GetText()), f.number);
      if (f.slider) {
        EXPECT_EQ(window.Find<CSliderUI>(f.slider)->GetValue(), std::stoi(f.number));
      }
    }
  }
  ASSERT_NE(Axis()->GetAudioElement(clip), nullptr);
  EXPECT_EQ(Axis()->GetAudioElement(clip)->_volume, 100) << "the clip's volume";
}

}  // namespace
