#include "tts/SelectTextTemplateWnd.h"

#include "duilib/UIButton.h"
#include "duilib/UIContainer.h"
#include "duilib/UIManager.h"
#include "duilib/UIRender.h"
#include "duilib/UIText.h"
#include "logic/DataMgr.h"
#include "platform/Unicode.h"
#include "tts/TtsDataSource.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/RkUIList.h"
#include "ui/UIMgr.h"

#include <algorithm>
#include <string>

using namespace DuiLib;

namespace {

void SetArrow(CControlUI* button, const wchar_t* file) {
  const std::wstring normal =
      std::wstring(L"file='") + file + L"' source='0,0,16,16' dest='16,6,32,22'";
  const std::wstring hot =
      std::wstring(L"file='") + file + L"' source='0,16,16,32' dest='16,6,32,22'";
  button->SetAttribute(L"foreimage", normal.c_str());
  button->SetAttribute(L"hotforeimage", hot.c_str());
  button->SetAttribute(L"pushedforeimage", hot.c_str());
}

}  // namespace

CSelectTextTemplateWnd::CSelectTextTemplateWnd()
    : CCataloguePickerWnd(PickerCatalogue::kTextTemplate, L"选择模板",
                          L"SelectTextTemplateWnd/SelectTextTemplateWnd.xml", L"list_text", "") {}

CSelectTextTemplateWnd::~CSelectTextTemplateWnd() = default;

bool CSelectTextTemplateWnd::Open(HWND parent, std::wstring& text) {
  EditorWindowOpeners& openers = UIMgr::EditorOpeners();
  if (!openers.selectTextTemplateWnd.expired()) return false;
  auto wnd = std::make_shared<CSelectTextTemplateWnd>();
  openers.selectTextTemplateWnd = wnd;
  wnd->ShowPopupCentered(parent, 1);
  text = wnd->GetSelectedText();
  return true;
}

std::vector<CCataloguePickerWnd::GroupRow> CSelectTextTemplateWnd::GroupRows() const {
  return RowsOf(TtsData().GetCatalogueStore().GetTextTemplateGroups());
}

void CSelectTextTemplateWnd::FillGroup(const std::wstring& groupId) {
  auto* list = dynamic_cast<CRkUIList*>(_groupView);
  const auto group = TtsData().GetCatalogueStore().GetTextTemplateGroup(groupId);
  if (!list || !group) return;
  for (const auto& info : TtsData().GetCatalogueStore().GetTextTemplateInfos(group->itemIds)) {
    CContainerUI* item = BuildItem(L"SelectTextTemplateWnd/list_item_text.xml");
    if (!item) continue;
    const std::wstring wideId = platform::Utf8ToWideString(info->id);
    item->SetUserData(wideId.c_str());
    item->OnNotify += MakeDelegate(this, &CSelectTextTemplateWnd::OnTileActivate);
    list->Add(item);
    if (CControlUI* title = Sub(item, L"lbl_title")) title->SetText(info->title.c_str());
    auto* text = dynamic_cast<CLabelUI*>(Sub(item, L"text_show_text"));
    CControlUI* select = Sub(item, L"btn_select");
    CControlUI* extend = Sub(item, L"btn_extend");
    if (!text) continue;
    if (select) {
      select->SetUserData(wideId.c_str());
      select->SetTag(reinterpret_cast<UINT_PTR>(text));
      select->OnNotify += MakeDelegate(this, &CSelectTextTemplateWnd::OnTileNotify);
    }
    text->SetText(info->content.c_str());
    text->SetFixedHeight(10000);
    const int height = MeasureText(*text);
    if (height <= kCollapsedTextHeight) {
      text->SetFixedHeight(height);
      item->SetFixedHeight(height + kItemChrome);
      if (extend) extend->SetVisible(false);
    } else {
      text->SetFixedHeight(kCollapsedTextHeight);
      text->SetUserData(std::to_wstring(height).c_str());
      if (extend) {
        extend->SetTag(reinterpret_cast<UINT_PTR>(item));
        extend->OnNotify += MakeDelegate(this, &CSelectTextTemplateWnd::OnTileNotify);
        extend->SetVisible(true);
      }
    }
  }
}

int CSelectTextTemplateWnd::MeasureText(CLabelUI& text) {
  // The list may not be laid out yet (it is filled while its page comes up): its width then
  // follows from the window's, less the group list and the insets around the text.
  int width = static_cast<int>(text.GetPos().Width());
  if (width <= 0) {
    const RECT client = GetClientRect();
    width = static_cast<int>(client.Width()) - kTextInsets;
  }
  const RECT padding = text.GetTextPadding();
  width -= static_cast<int>(padding.left + padding.right);
  const SIZE size = CRenderEngine::GetTextSize(&_pm, text.GetText(), text.GetFont(), DT_WORDBREAK,
                                               std::max(width, 1), false);
  return static_cast<int>(size.cy);
}

bool CSelectTextTemplateWnd::OnTileNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg->sType != DUI_MSGTYPE_CLICK) return true;
  const std::wstring name = msg->pSender->GetName();
  if (name == L"btn_extend") {
    ToggleItem(msg->pSender);
  } else if (name == L"btn_select") {
    auto* text = reinterpret_cast<CControlUI*>(msg->pSender->GetTag());
    if (!text) return true;
    _chosenText = text->GetText().GetData();
    const std::string id = platform::WideToUtf8String(msg->pSender->GetUserData().GetData());
    if (TtsData().GetCatalogueStore().GetTextTemplateInfo(id))
      TtsData().GetCatalogueStore().AddRecentUseTextTemplate(id);
    ClosePopup(1);
  }
  return true;
}

void CSelectTextTemplateWnd::ToggleItem(CControlUI* button) {
  auto* item = reinterpret_cast<CControlUI*>(button->GetTag());
  if (!item) return;
  CControlUI* text = Sub(item, L"text_show_text");
  if (!text) return;
  if (button->GetText() == L"展开") {
    const int full = std::stoi(L"0" + std::wstring(text->GetUserData().GetData()));
    text->SetFixedHeight(full);
    item->SetFixedHeight(full + kItemChrome);
    button->SetText(L"收起");
    SetArrow(button, L"Public/new_icon_up.png");
  } else {
    text->SetFixedHeight(kCollapsedTextHeight);
    item->SetFixedHeight(kCollapsedTextHeight + kItemChrome);
    button->SetText(L"展开");
    SetArrow(button, L"Public/new_icon_down.png");
  }
}
