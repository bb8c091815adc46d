// The rows of the conversion list: one item per record, built from the row skin.
#include "base/FileUtil.h"
#include "base/FormatUtil.h"
#include "base/TextUtil.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIList.h"
#include "duilib/UIManager.h"
#include "duilib/UITabLayout.h"
#include "platform/Unicode.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/PageBody.h"
#include "ui/RkUIList.h"

using namespace DuiLib;

namespace {

// Serves both as the resource ItemSkinText reads and as the file name given to the builder when
// that reading fails.
constexpr const wchar_t* kItemSkin = L"MainWnd\\body\\list_item_file.xml";
// The limit itself is still allowed: a text of length 100000 passes and one of 100001 is marked.
// The read limit derived from it is 400004 bytes.
constexpr std::size_t kTextLimit = 100000;
// No text file of the limit's length needs more bytes than this (four per character, a BOM):
// a longer file is not read whole on the UI thread just to be refused.
constexpr uint64_t kTextReadLimit = kTextLimit * 4 + 4;

// An item that isn't a container, or a skin without the named control, is left alone, so a row
// skin may omit any of these labels.
void SetSub(CControlUI* item, const wchar_t* name, const std::wstring& text) {
  auto* container = static_cast<CContainerUI*>(item->GetInterface(L"Container"));
  if (container == nullptr) return;
  if (CControlUI* c = container->FindSubControl(name)) c->SetText(text.c_str());
}

CControlUI* Sub(CControlUI* item, const wchar_t* name) {
  auto* container = static_cast<CContainerUI*>(item->GetInterface(L"Container"));
  return container ? container->FindSubControl(name) : nullptr;
}

void SetColourName(CControlUI* control, const wchar_t* name) {
  if (control != nullptr) control->SetAttribute(L"xmltextcolor", name);
}

void SetShown(CControlUI* item, const wchar_t* name, bool shown) {
  if (CControlUI* c = Sub(item, name)) c->SetVisible(shown);
}

// The text of a listed text file, trimmed; empty when it cannot be read. tooLong: the file
// certainly holds more than the limit.
std::wstring ReadListedText(const std::wstring& path, int64_t fileSize, bool& tooLong) {
  tooLong = fileSize > static_cast<int64_t>(kTextReadLimit);
  if (tooLong) return {};
  int encoding = 0;
  std::string text;
  if (!ReadTextFileAsUtf8(encoding, text, platform::WideToUtf8String(path))) return {};
  // Trimmed before it is counted, so a file holding only blanks ends up empty and its row shows a
  // length of 0.
  TrimString(text);
  return platform::Utf8ToWideString(text);
}

}  // namespace

// The program's own list class has a lookup by user data; a plain list is searched row by row.
// Both rest on AddFileItem having stored the record's id as the row's user data.
CControlUI* CPageBody::FindFileItem(const std::wstring& fileId) const {
  if (_listFile == nullptr) return nullptr;
  if (auto* list = dynamic_cast<CRkUIList*>(_listFile))
    return list->FindItemByUserData(fileId.c_str());
  for (int i = 0; i < _listFile->GetCount(); ++i) {
    CControlUI* item = _listFile->GetItemAt(i);
    if (item != nullptr && fileId == item->GetUserData().GetData()) return item;
  }
  return nullptr;
}

// AddFileItem shows index 1 once a row exists, and RemoveFileItem goes back to index 0 when the
// last one is gone.
void CPageBody::SelectWorkspace(int index) {
  if (_tabWorkspace != nullptr) _tabWorkspace->SelectItem(index);
}

// A failed load isn't remembered: the text stays empty, the caller falls back to the file name,
// and the next row tries again.
const std::wstring& CPageBody::ItemSkinText() {
  if (_itemSkinText.empty()) {
    std::string bytes;
    if (CPaintManagerUI::LoadResourceFile(kItemSkin, bytes)) {
      std::wstring text = platform::Utf8ToWideString(bytes);
      // DuiLib's builder takes a string as markup only if it begins with '<', and as a file name
      // otherwise. A byte order mark in front of the markup must therefore be cut off.
      const std::size_t open = text.find(L'<');
      if (open != std::wstring::npos) _itemSkinText = text.substr(open);
    }
  }
  return _itemSkinText;
}

void CPageBody::AddFileItem(const ToolFileInfoPtr& record) {
  if (_listFile == nullptr || !record) return;
  // Built from the skin's text read once: a drop of a thousand files would otherwise read the
  // same skin file a thousand times on the UI thread.
  const std::wstring& skin = ItemSkinText();
  CDialogBuilder builder;
  CControlUI* item = builder.Create(skin.empty() ? kItemSkin : skin.c_str(), nullptr,
                                    CustomCtrlBuildCallback::Instance(), GetManager());
  if (item == nullptr) return;
  // Set before the row is added, so that FindFileItem can find it from the moment it is in the
  // list.
  item->SetUserData(record->fileId.c_str());
  _listFile->Add(item);
  // The count already includes the new row, so the first one gets number 1.
  SetSub(item, L"lbl_file_no", std::to_wstring(_listFile->GetCount()));
  const std::wstring& path = record->filePath;
  const std::size_t slash = path.find_last_of(L"/\\");
  SetSub(item, L"lbl_file_name", slash == std::wstring::npos ? path : path.substr(slash + 1));
  SetSub(item, L"lbl_file_size", FormatFileSize(record->fileSize));

  CControlUI* duration = Sub(item, L"lbl_duration");
  if (_pageKind == PAGE_KIND_TEXT_TO_AUDIO) {
    bool tooLong = false;
    // The text is kept in the record, not only counted. It is read on the UI thread, which the
    // size check in ReadListedText keeps short.
    record->textContent = ReadListedText(record->filePath, record->fileSize, tooLong);
    // A file too long to read has no counted length. It takes 400004 here, which is above 100000,
    // so it gets the same colour as a text that was counted and found too long.
    const std::size_t length =
        tooLong ? kTextReadLimit : platform::Utf16Length(record->textContent);
    SetColourName(duration,
                  length == 0 || length > kTextLimit ? L"FUNC_COLOR_01" : L"TRANS_COLOR_02");
    std::wstring text;
    if (tooLong) {
      text = L"超过" + std::to_wstring(kTextLimit) + L"字";
    } else {
      text = std::to_wstring(length) + L"字";
    }
    if (duration != nullptr) duration->SetText(text.c_str());
  } else {
    SetColourName(duration, L"TRANS_COLOR_02");
    if (duration != nullptr) duration->SetText(L"--");
  }
  SetSub(item, L"lbl_statu", L"待转换");

  const struct {
    const wchar_t* name;
    bool tagItem;
    bool (CPageBody::*handler)(void*);
  } buttons[] = {
      {L"btn_play", true, &CPageBody::OnItemPlay},
      {L"btn_try_listen", false, &CPageBody::OnItemTryListen},
      {L"btn_edit", true, &CPageBody::OnItemEdit},
      {L"btn_open", true, &CPageBody::OnItemOpen},
      {L"btn_delete", true, &CPageBody::OnItemDelete},
  };
  for (const auto& b : buttons) {
    CControlUI* button = Sub(item, b.name);
    if (button == nullptr) continue;
    // Four of the buttons carry a pointer to their row in the tag, which is valid only as long as
    // the row exists. The handlers here go by the id in the user data instead.
    if (b.tagItem) button->SetTag(reinterpret_cast<UINT_PTR>(item));
    button->SetUserData(record->fileId.c_str());
    button->OnNotify += MakeDelegate(this, b.handler);
  }
  // Only switches one button on; the others keep the visibility the skin gave them until
  // UpdateFileItemStatus sets them.
  SetShown(item, _pageKind == PAGE_KIND_TEXT_TO_AUDIO ? L"btn_try_listen" : L"btn_play", true);
  SelectWorkspace(1);
}

void CPageBody::UpdateFileItemStatus(const ToolFileInfoPtr& record) {
  if (!record) return;
  CControlUI* item = FindFileItem(record->fileId);
  if (item == nullptr) return;
  // On the text page this label holds the character count from AddFileItem, which a duration would
  // overwrite.
  if (_pageKind != PAGE_KIND_TEXT_TO_AUDIO) {
    SetSub(item, L"lbl_duration", DurationText(record->duration));
  }
  CControlUI* status = Sub(item, L"lbl_statu");
  SetColourName(status, record->status == 4 ? L"FUNC_COLOR_01" : L"TRANS_COLOR_02");
  if (status != nullptr) status->SetText(StatusText(record->status).c_str());

  const bool done = record->status == 5;
  const bool textPage = _pageKind == PAGE_KIND_TEXT_TO_AUDIO;
  const bool playOnDone = textPage || _pageKind == PAGE_KIND_VIDEO_TO_AUDIO;
  // While a row isn't converted, the text page offers btn_try_listen and the other pages btn_play.
  // At status 5 the text and video-to-audio pages show btn_play, and the rest show btn_edit in its
  // place.
  SetShown(item, L"btn_play", done ? playOnDone : !textPage);
  SetShown(item, L"btn_try_listen", !done && textPage);
  SetShown(item, L"btn_edit", done && !playOnDone);
}

void CPageBody::RemoveFileItem(const ToolFileInfoPtr& record) {
  if (_listFile == nullptr || !record) return;
  CControlUI* item = FindFileItem(record->fileId);
  if (item != nullptr) {
    // The index is read before Remove, since the row may be destroyed by it.
    const int index = _listFile->GetItemIndex(item);
    _listFile->Remove(item);
    // After the last row is removed its old index equals the new count, and no number has to
    // change. Removing index 1 of 3 leaves a count of 2, so the remaining rows are numbered 1 and
    // 2 again.
    if (index >= 0 && index < _listFile->GetCount()) {
      for (int i = 0; i < _listFile->GetCount(); ++i) {
        SetSub(_listFile->GetItemAt(i), L"lbl_file_no", std::to_wstring(i + 1));
      }
    }
  }
  // Checked even when no row was found, so an empty list leads back to index 0 in that case too.
  if (_listFile->GetCount() == 0) SelectWorkspace(0);
}
