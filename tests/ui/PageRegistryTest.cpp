/*
 * Checks the page registry through the control factory: pages are asked for by skin class name, so
 * the creators that InstallSkinClasses puts in place are what gets exercised. Registrations belong
 * to the process rather than to one test, so the order of calls matters and the second test clears
 * its tools at the end.
 */
#include "ui/PageRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "duilib/UILabel.h"
#include "ui/CustomCtrlBuildCallback.h"

namespace {

class MarkedPage : public DuiLib::CControlUI {
 public:
  MarkedPage() { SetName(L"marked_page"); }
};

DuiLib::CControlUI* MakeMarked() { return new MarkedPage(); }

std::wstring NameOf(DuiLib::CControlUI* c) { return c ? c->GetName().GetData() : L""; }

TEST(PageRegistry, MissingPagesBecomeANoticeNamingTheTool) {
  PageRegistry::InstallSkinClasses();
  for (int tool = 6; tool < 10; ++tool) {
    // A tool that already has a page would not give the notice, so it is passed over.
    if (PageRegistry::IsRegistered(tool)) continue;
    std::unique_ptr<DuiLib::CControlUI> page(
        CustomCtrlBuildCallback::Instance()->CreateControl(PageRegistry::ClassOfTool(tool)));
    ASSERT_NE(page, nullptr) << tool;
    EXPECT_EQ(NameOf(page.get()), L"page_missing_" + std::to_wstring(tool));
    EXPECT_NE(PageRegistry::MissingPageText(tool).find(PageRegistry::NameOfTool(tool)),
              std::wstring::npos);
  }
  EXPECT_EQ(PageRegistry::Create(10), nullptr);
  EXPECT_FALSE(PageRegistry::Register(-1, &MakeMarked));
}

TEST(PageRegistry, RegisteredAndFactoryGivenPagesAreBuiltThroughTheSkinClass) {
  // Tool 8 is the one reached as TextTranslatePage; the other class gets its creator through the
  // factory below.
  ASSERT_TRUE(PageRegistry::Register(8, &MakeMarked));
  // An area that gave its creator to the control factory itself is taken over.
  CustomCtrlBuildCallback::SetCreator(L"DocTranslatetPage", &MakeMarked);
  PageRegistry::InstallSkinClasses();
  for (const wchar_t* cls : {L"TextTranslatePage", L"DocTranslatetPage"}) {
    std::unique_ptr<DuiLib::CControlUI> page(
        CustomCtrlBuildCallback::Instance()->CreateControl(cls));
    EXPECT_EQ(NameOf(page.get()), L"marked_page");
  }
  // Installing again keeps the pages (the table's own creators are not taken over as pages).
  PageRegistry::InstallSkinClasses();
  std::unique_ptr<DuiLib::CControlUI> again(
      CustomCtrlBuildCallback::Instance()->CreateControl(L"DocTranslatetPage"));
  EXPECT_EQ(NameOf(again.get()), L"marked_page");
  PageRegistry::Register(8, nullptr);
  // Tool 9 was not registered by number here; it gained its page by the takeover.
  PageRegistry::Register(9, nullptr);
}

}  // namespace
