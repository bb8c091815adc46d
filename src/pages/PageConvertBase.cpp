/*
 * Builds a conversion page from its spec and, on a start click, turns the listed files into tasks.
 * What differs between the pages, such as skin, limits, task type and text options, is read from
 * the spec. Init finds the format and language options; on a page without them the pointers stay
 * null, which Selected reads as not chosen, so OnStart needs no separate path.
 */
#include "pages/PageConvertBase.h"

#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIOption.h"
#include "net/DataPostEvents.h"
#include "pages/PagePlugInCheck.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/PageShell.h"
#include "ui/TaskListFly.h"

using namespace DuiLib;

namespace {

bool Selected(COptionUI* option) { return option && option->IsSelected(); }

}  // namespace

// The spec is held by reference, so it must outlive the page.
CPageConvertBase::CPageConvertBase(const ConvertPageSpec& spec) : _spec(spec) {
  _pageKind = spec.pageKind;
}

void CPageConvertBase::Init() {
  CPaintManagerUI* pm = GetManager();
  CDialogBuilder builder;
  CControlUI* root =
      pm ? builder.Create(_spec.skin, nullptr, CustomCtrlBuildCallback::Instance(), pm) : nullptr;
  if (!root) {
    LOG_ERROR(L"the page could not be built from %ls", _spec.skin);
    return;
  }
  // The tree has to be attached before the FindSubControl calls below, which search this page's
  // own controls.
  Add(root);
  CPageBody::Init();
  if (!_spec.hasTextOptions) return;
  _optOutputTxt = static_cast<COptionUI*>(FindSubControl(L"opt_output_txt"));
  _optOutputWord = static_cast<COptionUI*>(FindSubControl(L"opt_output_word"));
  _optOutputSrt = static_cast<COptionUI*>(FindSubControl(L"opt_output_srt"));
  _optLanZh = static_cast<COptionUI*>(FindSubControl(L"opt_lan_zh"));
  _optLanEng = static_cast<COptionUI*>(FindSubControl(L"opt_lan_eng"));
  for (COptionUI* option : {_optOutputTxt, _optOutputWord, _optOutputSrt}) {
    if (option) option->OnNotify += MakeDelegate(this, &CPageConvertBase::OnOutputFormatChanged);
  }
}

bool CPageConvertBase::OnOutputFormatChanged(void*) { return true; }

bool CPageConvertBase::OnStart(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK) return true;
  const std::wstring outputDir = GetOutputDir();
  // The checks that concern the whole run come before the walk, so a failure here starts no task
  // at all.
  if (!DriveOfPathExists(outputDir)) {
    MsgBoxParam box;
    box.text = L"输出路径所在磁盘不存在，请重新选择输出路径!";
    box.iconKind = 1;
    box.showCancel = 0;
    GetPageShell().ShowMsgBox(nullptr, box);
    return true;
  }
  if (CheckPagePlugIn() != 0) return true;

  // The plain-text option is not passed in: ConvertOutputFormat sees only whether subtitles or
  // Word are selected.
  const int outputFormat = ConvertOutputFormat(Selected(_optOutputSrt), Selected(_optOutputWord));
  const bool english = Selected(_optLanEng);
  std::wstring tip;
  bool handedOver = false;
  // A copy: handing a task over may reach back into the page's list.
  const ToolFileInfoList records = GetFileRecords();
  for (const ToolFileInfoPtr& record : records) {
    if (!record) continue;
    switch (DecideConvertFile(record->fileSize, record->duration, _spec)) {
      case ConvertDecision::Skip:
        // Inside the switch, continue moves on to the next record of the loop. A skipped file
        // leaves no trace, while a refused one sets the tip.
        continue;
      case ConvertDecision::Refuse:
        // Overwritten by each refused file and built from the spec alone, so many refusals still
        // give a single tip.
        tip = ConvertLimitTip(_spec);
        continue;
      case ConvertDecision::Start:
        break;
    }
    const std::wstring output =
        MakeOutputFileName(record->filePath, ConvertOutputExtension(_spec, outputFormat), L"", L"");
    Json::Value params = BuildConvertParams(_spec, record->filePath, record->duration, english,
                                            outputFormat, output);
    if (_spec.pageKind == 1) ReportAudioClient(ConvertOutFormatName(outputFormat));
    if (_spec.pageKind == 3) ReportVideoText(ConvertOutFormatName(outputFormat));
    Json::Value extra(Json::objectValue);
    // The record's id goes along with the task as extra data, apart from the conversion
    // parameters.
    extra["fileId"] = WideToUtf8(record->fileId);
    StartPageTask(_spec.funcType, params, true, extra);
    if (_spec.pageKind == 2) ReportVideoVoice();
    handedOver = true;
  }
  // Runs once however many tasks were started, and not at all if none was. Three files with one
  // refused give two tasks, one flight and one tip.
  if (handedOver) FlyToTaskList(_spec.flyImage, msg->pSender, TaskListFlyTarget::kToolTreeNode);
  if (!tip.empty()) ShowTip(tip);
  return true;
}
