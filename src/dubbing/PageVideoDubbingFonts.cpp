// Subtitle fonts: the list, downloads, registration for this program and the overlay's style.
#include <QFontDatabase>
#include <QString>

#include "Task/DownloadFileMsg.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "dubbing/IDubbingPageHost.h"
#include "dubbing/PageVideoDubbing.h"
#include "dubbing/PreviewPlanner.h"
#include "dubbing/SubtitleFonts.h"
#include "duilib/UICombo.h"
#include "duilib/UIListElement.h"
#include "duilib/UIManager.h"
#include "duilib/UISlider.h"
#include "imaging/GdiText.h"
#include "ui/VlcMediaPlayer.h"

using namespace DuiLib;

namespace {

const char kFontCaller[] = "msg_src_page_video_debbing";
const char kFontSecondTag[] = "msg_src_sub_page_select_font";
// Fonts the combo's system items are drawn in start here in the paint manager's table.
constexpr int kFirstItemFont = 100;

std::vector<std::wstring> InstalledFamilies() {
  std::vector<std::wstring> families;
  for (const QString& f : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
    families.push_back(f.toStdWString());
  return families;
}

}  // namespace

void CPageVideoDubbing::LoadSubtitleFonts() {
  auto* combo = Find<CComboUI>(L"combo_font_name");
  if (!combo) return;
  int songIndex = -1;
  int fontId = kFirstItemFont;
  for (const SystemFontChoice& choice : MapSystemFonts(InstalledFamilies())) {
    _systemFamilies[choice.name] = choice.family;
    auto* item = new CListLabelElementUI;
    item->SetFixedHeight(26);
    item->SetText(choice.name.c_str());
    item->SetUserData(choice.name.c_str());
    item->SetTag(1);
    if (m_pManager) {
      m_pManager->AddFont(fontId, choice.family.c_str(), 14, false, false, false);
      item->SetFont(fontId++);
    }
    if (choice.name == L"宋体") songIndex = combo->GetCount();
    combo->Add(item);
  }
  for (const DownloadableFont& font : DownloadableFonts()) {
    auto* item = new CListLabelElementUI;
    item->SetFixedHeight(26);
    item->SetUserData(font.displayName.c_str());
    const std::wstring image = L"MainWnd/body/PageVideoDubbing/image/font/" + font.image;
    item->SetAttribute(L"bkimage", image.c_str());
    // Without the picture in the skin the name still shows.
    item->SetToolTip(font.displayName.c_str());
    item->SetText(font.displayName.c_str());
    combo->Add(item);
  }
  if (combo->GetCount() == 0) return;
  _fontIndex = songIndex >= 0 ? songIndex : 0;
  // Without notification: a first item that is a downloadable font must not start a download
  // while the page is being built.
  combo->SelectItem(_fontIndex, false, false);
  _fontName = combo->GetItemAt(_fontIndex)->GetUserData();
  if (const DownloadableFont* font = FindDownloadableFont(_fontName)) {
    const std::wstring path = GetSubtitleFontPath(font->info.url, _host->GetStoreFontDir());
    if (RegularFileExists(path)) InstallSubtitleFont(path);
  }
}

std::wstring CPageVideoDubbing::SelectedFontItemName() const {
  auto* combo = Find<CComboUI>(L"combo_font_name");
  if (!combo || combo->GetCurSel() < 0 || !combo->GetItemAt(combo->GetCurSel())) return {};
  return combo->GetItemAt(combo->GetCurSel())->GetUserData();
}

bool CPageVideoDubbing::OnFontItemSelect(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_ITEMSELECT) return true;
  auto* combo = dynamic_cast<CComboUI*>(msg->pSender);
  const std::wstring name = SelectedFontItemName();
  if (!combo || name.empty() || name == _fontName) return true;
  _fontName = name;
  if (const DownloadableFont* font = FindDownloadableFont(name)) {
    const std::wstring path = GetSubtitleFontPath(font->info.url, _host->GetStoreFontDir());
    if (path.empty()) return true;
    if (!RegularFileExists(path)) {
      _host->ShowBusyToast(L"正在下载安装字体...");
      if (!_host->DownloadFile(_host->DownloadUrl(font->info.url), path, kFontCaller,
                               kFontSecondTag)) {
        DownloadFileMsg failed;
        failed.callerTag = kFontCaller;
        failed.secondTag = kFontSecondTag;
        OnDownloadFile(failed);
      }
      return true;
    }
    if (!InstallSubtitleFont(path)) {
      combo->SelectItem(_fontIndex, false, false);
      _fontName = SelectedFontItemName();
      _host->ShowToast(L"字体文件已损坏，请重新选择字体");
      return true;
    }
  }
  _fontIndex = combo->GetCurSel();
  ApplySubtitleFont();
  return true;
}

void CPageVideoDubbing::OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) {
  if (msg) OnDownloadFile(*msg);
}

void CPageVideoDubbing::OnDownloadFile(const DownloadFileMsg& msg) {
  if (msg.callerTag != kFontCaller || msg.secondTag != kFontSecondTag || msg.isTaskFinish) return;
  _host->CloseBusyToast();
  if (_closed) return;
  auto* combo = Find<CComboUI>(L"combo_font_name");
  if (!msg.localPath.empty() && RegularFileExists(msg.localPath) &&
      InstallSubtitleFont(msg.localPath)) {
    if (combo) _fontIndex = combo->GetCurSel();
    ApplySubtitleFont();
    return;
  }
  if (combo) combo->SelectItem(_fontIndex, false, false);
  _fontName = SelectedFontItemName();
  _host->ShowToast(L"下载字体失败!");
}

bool CPageVideoDubbing::InstallSubtitleFont(const std::wstring& path) {
  if (_installedFonts.count(path)) return true;
  // A downloaded file is parsed only when it looks like one font; a broken or foreign file is
  // removed so the next choice downloads it again.
  const int id = LooksLikeFontFile(path)
                     ? QFontDatabase::addApplicationFont(QString::fromStdWString(path))
                     : -1;
  if (id < 0) {
    LOG_ERROR(L"the font file %ls is not a usable font; removed", path.c_str());
    std::remove(WideToUtf8(path).c_str());
    return false;
  }
  _installedFonts.insert(path);
  _fontIds[path] = id;
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  const FontFileFace file = ReadFontFileFace(path);
  for (const DownloadableFont& font : DownloadableFonts()) {
    if (GetSubtitleFontPath(font.info.url, _host->GetStoreFontDir()) != path) continue;
    // The burner matches a face by the family its file lists for regular, italic, bold and
    // bold italic, and a bold flag: a light or black face has a family of its own there, and a
    // bold one is its family's with the flag. The table's name stands only when the file
    // carries it.
    std::wstring face = file.legacyFamily;
    if (face.empty()) {
      face = font.info.faceName;
      if (!families.isEmpty() && !families.contains(QString::fromStdWString(face)))
        face = families.front().toStdWString();
    }
    _faceNames[font.displayName] = face;
    _faceBold[font.displayName] = file.bold;
  }
  return true;
}

void CPageVideoDubbing::RemoveSubtitleFonts() {
  for (const auto& [path, id] : _fontIds) QFontDatabase::removeApplicationFont(id);
  _fontIds.clear();
  _installedFonts.clear();
  _faceNames.clear();
  _faceBold.clear();
}

std::wstring CPageVideoDubbing::SubtitleFaceName() const {
  if (auto it = _faceNames.find(_fontName); it != _faceNames.end()) return it->second;
  if (const DownloadableFont* font = FindDownloadableFont(_fontName)) return font->info.faceName;
  if (auto it = _systemFamilies.find(_fontName); it != _systemFamilies.end()) return it->second;
  return _fontName;
}

bool CPageVideoDubbing::SubtitleFaceBold() const {
  const auto it = _faceBold.find(_fontName);
  return it != _faceBold.end() && it->second;
}

std::wstring CPageVideoDubbing::PreviewFont() const {
  // A downloaded font is drawn from its file: by its family alone the overlay would draw the
  // system's face of that family, not the weight that was chosen.
  if (const DownloadableFont* downloadable = FindDownloadableFont(_fontName)) {
    const std::wstring path = GetSubtitleFontPath(downloadable->info.url, _host->GetStoreFontDir());
    if (_installedFonts.count(path)) return path;
  }
  return SubtitleFaceName();
}

void CPageVideoDubbing::ApplySubtitleFont() {
  if (!_player) return;
  const std::wstring font = PreviewFont();
  auto* sizeSlider = Find<CSliderUI>(L"slider_font_size");
  auto* alphaSlider = Find<CSliderUI>(L"slider_font_transparent");
  const int size = sizeSlider ? sizeSlider->GetValue() : 40;
  auto* button = Find<CControlUI>(L"btn_sel_font_color");
  const uint32_t colour = button ? static_cast<uint32_t>(button->GetTag()) : 0xFFFFFFFF;
  const int opacity = preview::OpacityFromTransparency(alphaSlider ? alphaSlider->GetValue() : 0);
  if (font == _overlayFont && size == _overlaySize && colour == _overlayColour &&
      opacity == _overlayOpacity)
    return;
  const bool refit = font != _overlayFont || size != _overlaySize;
  _overlayFont = font;
  _overlaySize = size;
  _overlayColour = colour;
  _overlayOpacity = opacity;
  _player->SetTextFont(font, size, static_cast<int>(colour), opacity, false);
  if (refit && !_overlayTexts.empty() && Video()) {
    const std::string& element = _overlayTexts.begin()->first;
    const QSize measured = _player->MeasureText(_player->GetClipElementText(element));
    const preview::Rect r = preview::CalcSubtitleRect(measured.width(), measured.height(),
                                                      Video()->realWidth, Video()->realHeight);
    _player->SetClipElementRect(element, {r.left, r.top, r.right, r.bottom});
  }
  _player->DrawClipWnd();
}
