#include "ui/PageRegistry.h"

#include "duilib/UILabel.h"
#include "duilib/UIVerticalLayout.h"
#include "ui/CustomCtrlBuildCallback.h"

#include <utility>

namespace {

struct ToolPage {
  const wchar_t* skinClass;
  const wchar_t* name;
  PageRegistry::Creator create;
};

// The row's position is the tool index, so 3 is VideoToTextPage; moving a row changes what that
// index means to callers.
ToolPage kPages[PageRegistry::kToolCount] = {
    {L"TextToAudioPage", L"智能配音", nullptr},      {L"AudioToTextPage", L"录音转文字", nullptr},
    {L"VideoToAudioPage", L"视频转语音", nullptr},   {L"VideoToTextPage", L"视频转文字", nullptr},
    {L"VideoDubbingPage", L"视频配音", nullptr},     {L"TaskCenterPage", L"任务列表", nullptr},
    {L"ImageOcrTextPage", L"图片文字识别", nullptr}, {L"ImageTranslatePage", L"图片翻译", nullptr},
    {L"TextTranslatePage", L"文字翻译", nullptr},    {L"DocTranslatetPage", L"文档翻译", nullptr},
};

bool InRange(int tool) { return tool >= 0 && tool < PageRegistry::kToolCount; }

// Read each time the skin asks for a page, not at installation, so a change affects only pages
// built afterwards.
bool g_buildOnDemand = false;

// Holds a page's place in the skin until the page is first needed; never shown.
class PageStandIn : public DuiLib::CControlUI {
 public:
  PageStandIn(int tool, PageRegistry::Creator create) : tool(tool), create(create) {}
  DuiLib::LPCTSTR GetClass() const override { return L"PageStandInUI"; }

  const int tool;
  const PageRegistry::Creator create;
};

// A null creator and a creator that returns null both end in the notice.
DuiLib::CControlUI* CreateWith(int tool, PageRegistry::Creator create) {
  if (create) {
    if (DuiLib::CControlUI* page = create()) return page;
  }
  return PageRegistry::CreateMissingPageNotice(tool);
}

// The skin builder takes plain function pointers: one per tool index.
template <int Tool>
DuiLib::CControlUI* CreateTool() {
  if (g_buildOnDemand) return new PageStandIn(Tool, kPages[Tool].create);
  return PageRegistry::Create(Tool);
}

// A page whose area handed its creator to the control factory directly is taken over, so the
// skin builds it through this table like every other page.
template <int Tool>
void Install() {
  const PageRegistry::Creator current = CustomCtrlBuildCallback::GetCreator(kPages[Tool].skinClass);
  // An entry made by Register wins. Our own function is refused because, on a second installation,
  // storing it would make Create call CreateTool and CreateTool call Create without end.
  if (!kPages[Tool].create && current && current != &CreateTool<Tool>) {
    kPages[Tool].create = current;
  }
  CustomCtrlBuildCallback::SetCreator(kPages[Tool].skinClass, &CreateTool<Tool>);
}

template <int... Tools>
void InstallAll(std::integer_sequence<int, Tools...>) {
  (Install<Tools>(), ...);
}

}  // namespace

const wchar_t* PageRegistry::ClassOfTool(int tool) {
  return InRange(tool) ? kPages[tool].skinClass : nullptr;
}

const wchar_t* PageRegistry::NameOfTool(int tool) {
  return InRange(tool) ? kPages[tool].name : nullptr;
}

bool PageRegistry::Register(int tool, Creator create) {
  if (!InRange(tool)) return false;
  kPages[tool].create = create;
  return true;
}

bool PageRegistry::IsRegistered(int tool) { return InRange(tool) && kPages[tool].create; }

DuiLib::CControlUI* PageRegistry::Create(int tool) {
  if (!InRange(tool)) return nullptr;
  return CreateWith(tool, kPages[tool].create);
}

void PageRegistry::SetBuildOnDemand(bool onDemand) { g_buildOnDemand = onDemand; }

bool PageRegistry::IsStandIn(const DuiLib::CControlUI* control) {
  return dynamic_cast<const PageStandIn*>(control) != nullptr;
}

DuiLib::CControlUI* PageRegistry::BuildInPlaceOf(DuiLib::CControlUI* control) {
  const auto* standIn = dynamic_cast<const PageStandIn*>(control);
  return standIn ? CreateWith(standIn->tool, standIn->create) : nullptr;
}

void PageRegistry::InstallSkinClasses() {
  InstallAll(std::make_integer_sequence<int, kToolCount>());
}

std::wstring PageRegistry::MissingPageText(int tool) {
  const wchar_t* name = NameOfTool(tool);
  return std::wstring(L"「") + (name ? name : L"") + L"」在此版本中尚未提供。";
}

DuiLib::CControlUI* PageRegistry::CreateMissingPageNotice(int tool) {
  auto* page = new DuiLib::CVerticalLayoutUI();
  page->SetName((std::wstring(L"page_missing_") + std::to_wstring(tool)).c_str());
  page->SetAttribute(L"bkcolor", L"#FFFFFFFF");
  // This empty control and the one after the label share the spare height, which centres the
  // 40-pixel label vertically.
  page->Add(new DuiLib::CControlUI());
  auto* label = new DuiLib::CLabelUI();
  label->SetName(L"lbl_page_missing");
  label->SetFixedHeight(40);
  label->SetAttribute(L"align", L"center");
  label->SetAttribute(L"xmltextcolor", L"TRANS_COLOR_02");
  label->SetText(MissingPageText(tool).c_str());
  page->Add(label);
  page->Add(new DuiLib::CControlUI());
  return page;
}
