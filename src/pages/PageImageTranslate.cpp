#include "pages/PageImageTranslate.h"

#include "base/FileUtil.h"
#include "base/FormatUtil.h"
#include "base/Logger.h"
#include "base/TextUtil.h"
#include "duilib/UIGifAnim.h"
#include "duilib/UIManager.h"
#include "duilib/UIRichEdit.h"
#include "net/DataPostEvents.h"
#include "pages/PageImageIntake.h"
#include "ui/PageShell.h"

using namespace DuiLib;

namespace {

// The image description of a picture drawn into part of its control. The file name is quoted
// with a mark it does not contain, so a name with an apostrophe still names the whole file.
std::wstring ImageDescription(const std::wstring& path, int left, int top, int right, int bottom) {
  const wchar_t quote = path.find(L'\'') == std::wstring::npos ? L'\'' : L'"';
  std::wstring dest;
  FormatWString(dest, L" dest='%d,%d,%d,%d'", left, top, right, bottom);
  return std::wstring(L"file=") + quote + path + quote + dest;
}

}  // namespace

CPageImageTranslate::CPageImageTranslate() { _pageKind = PAGE_KIND_IMAGE_TRANSLATE; }

CPageImageTranslate::~CPageImageTranslate() = default;

void CPageImageTranslate::Init() {
  if (!BuildPageSkin(kSkin)) return;
  IPageToolBoxBase::Init();
  _preview = dynamic_cast<CGifAnimUI*>(FindSubControl(L"btn_showimage"));
  if (!_preview) return;
  _preview->SetBkImageType(false);
  _preview->SetUseGDIPaint(true);
  _preview->OnEvent += MakeDelegate(this, &CPageImageTranslate::OnPreviewImageEvent);
  _preview->OnSize += MakeDelegate(this, &CPageImageTranslate::OnPreviewImageSize);
  // The column is fixed once fitted: a wider window then widens only the text column, and the
  // fit depends on that width too.
  if (_richSrcText) {
    _richSrcText->OnSize += MakeDelegate(this, &CPageImageTranslate::OnPreviewImageSize);
  }
}

void CPageImageTranslate::AddFileItem(const ToolFileInfoPtr& record) {
  if (!record) return;
  if (!AcceptImageFile(*this, record->filePath, L"上传的图片宽度和高度应该在15到8192像素之间"))
    return;
  if (!StartSourceTask(FFMPEG_FUNC_IMAGE_OCR, record->filePath, L"图片识别失败!")) return;
  _requestedPath = record->filePath;
  ReportPictureTranslation();
}

void CPageImageTranslate::OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  if (!msg) return;
  if (msg->funcType != FFMPEG_FUNC_IMAGE_OCR) {
    OnTranslateResult(msg);
    return;
  }
  std::wstring text;
  if (!TakeSourceText(*msg, L"图片识别失败!", kNoTextInImage, text)) return;
  ShowSourceText(text, true);
  _imagePath = _requestedPath;
  _imageType = 0;
  _imageWidth = 0;
  _imageHeight = 0;
  ImageMeasure measure;
  MeasureImageFile(_imagePath, measure);
  _imageType = measure.type;
  _imageWidth = measure.width;
  _imageHeight = measure.height;
  // The same name may hold another picture now: its pixels are read again.
  ClearPreviewImage();
  FitPreviewImage();
}

void CPageImageTranslate::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kFitTimer) {
    if (CPaintManagerUI* pm = GetManager()) pm->KillTimer(this, kFitTimer);
    FitPreviewImage();
    return;
  }
  IPageToolBoxBase::DoEvent(event);
}

bool CPageImageTranslate::OnPreviewImageSize(void*) {
  if (!_preview || !_richSrcText) return true;
  // The text column may not have its new width yet: a second fit once the layout settles.
  if (CPaintManagerUI* pm = GetManager()) pm->SetTimer(this, kFitTimer, 10);
  FitPreviewImage();
  return true;
}

// The text box's width as the current layout pass will leave it. The preview's size notice comes
// while its row is being laid out, before the text column has moved: reading the box itself
// then gives last pass's width, and a column fitted to that starts the next pass off again, so
// the two columns never settled. The row and the insets around the box are already current.
int CPageImageTranslate::SourceBoxWidth(int previewWidth) {
  const RECT& box = _richSrcText->GetPos();
  auto* row = dynamic_cast<CContainerUI*>(FindSubControl(L"hor_text"));
  auto* column = dynamic_cast<CContainerUI*>(FindSubControl(L"ver_src_text"));
  if (!row || !column) return box.right - box.left;
  const RECT& rowPos = row->GetPos();
  const RECT inset = column->GetInset();
  return rowPos.right - rowPos.left - row->GetChildPadding() - inset.left - inset.right -
         previewWidth;
}

void CPageImageTranslate::FitPreviewImage() {
  if (!_preview || !_richSrcText) return;
  const RECT& rc = _preview->GetPos();
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  const int wanted = PreviewColumnWidth(SourceBoxWidth(width), width);
  if (width != wanted) {
    if (CControlUI* column = FindSubControl(L"ver_image")) column->SetFixedWidth(wanted);
    return;
  }
  if (_imageWidth < 1 || _imageHeight < 1 || _imagePath.empty() || !RegularFileExists(_imagePath)) {
    ClearPreviewImage();
    return;
  }
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  CalcCenteredFitRect(_imageWidth, _imageHeight, width - 2 * kPreviewMargin,
                      height - 2 * kPreviewMargin, left, top, right, bottom);
  if (right <= left || bottom <= top) {
    ClearPreviewImage();
    return;
  }
  _drawnPath = _imagePath;
  _preview->SetBkImage(ImageDescription(_imagePath, left + kPreviewMargin, top + kPreviewMargin,
                                        right + kPreviewMargin, bottom + kPreviewMargin)
                           .c_str());
}

void CPageImageTranslate::ClearPreviewImage() {
  if (_preview) _preview->SetBkImage(L"");
  if (_drawnPath.empty()) return;
  if (CPaintManagerUI* pm = GetManager()) pm->RemoveImage(_drawnPath.c_str());
  _drawnPath.clear();
}

bool CPageImageTranslate::OnPreviewImageEvent(void* param) {
  const auto* event = static_cast<const TEventUI*>(param);
  if (!event || event->Type != UIEVENT_BUTTONUP || !event->pSender) return true;
  if (_imagePath.empty() || !RegularFileExists(_imagePath)) return true;
  if (!GetPageShell().OpenPath(_imagePath)) LOG_WARN(L"the picture could not be opened");
  return true;
}
