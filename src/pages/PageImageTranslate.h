#pragma once

#include "pages/IPageToolBoxBase.h"

namespace DuiLib {
class CGifAnimUI;
}

// The image translation page (page kind 7): the picture beside its recognised text and the
// translation of that text. The preview column takes a third of the picture and text columns
// together; the picture is drawn fitted and centred, never enlarged, and a click opens it in
// the desktop's viewer.
class CPageImageTranslate : public IPageToolBoxBase {
 public:
  static constexpr const wchar_t* kSkin = L"MainWnd\\body\\PageToolBox\\PageImageTranslate.xml";
  static constexpr DuiLib::UINT kFitTimer = 10001;
  // Space kept free around the picture inside the preview.
  static constexpr int kPreviewMargin = 12;

  CPageImageTranslate();
  ~CPageImageTranslate() override;
  static DuiLib::CControlUI* Create() { return new CPageImageTranslate(); }

  void Init() override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override;
  void AddFileItem(const ToolFileInfoPtr& record) override;

  bool OnPreviewImageEvent(void* param);
  bool OnPreviewImageSize(void* param);
  int SourceBoxWidth(int previewWidth);
  void FitPreviewImage();

  const std::wstring& GetImagePath() const { return _imagePath; }
  int GetImageWidth() const { return _imageWidth; }
  int GetImageHeight() const { return _imageHeight; }

 private:
  // Shows no picture and lets the image cache go.
  void ClearPreviewImage();

  DuiLib::CGifAnimUI* _preview = nullptr;
  // The picture whose text is shown; it changes only when a new text has arrived, so the
  // preview always matches the text beside it.
  std::wstring _imagePath;
  int _imageType = 0;
  int _imageWidth = 0;
  int _imageHeight = 0;
  // The picture of the running recognition.
  std::wstring _requestedPath;
  // The picture the preview's description names (its cached pixels are dropped on a change).
  std::wstring _drawnPath;
};
