#include "pages/MainWnd.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <sys/stat.h>
#include <ctime>

#include "base/BrandText.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "base/ShellDialogs.h"
#include "duilib/UIButton.h"
#include "duilib/UICheckBox.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UILabel.h"
#include "duilib/UIRender.h"
#include "duilib/UITabLayout.h"
#include "duilib/UITreeView.h"
#include "duilib/UIWindowSystem.h"
#include "logic/IPageBody.h"
#include "logic/IPageTextToAudio.h"
#include "pages/MainWndLinks.h"
#include "pages/MainWndPageCalls.h"
#include "pages/MainWndTray.h"
#include "pages/MainWndUserArea.h"
#include "ui/PageRegistry.h"
#include "ui/TaskListFly.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

namespace {

bool PathExists(const std::wstring& path) {
  struct stat st {};
  return ::stat(WideToUtf8(path).c_str(), &st) == 0;
}

bool IsFolder(const std::wstring& path) {
  struct stat st {};
  return ::stat(WideToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads the number that BuildToolNode stored as text, so "7" gives 7. Missing or unreadable data
// gives 0, which is also a real tool; code that must tell a tool from the group therefore checks
// the node's tag or pointer as well.
int ToolOfNode(CControlUI* node) {
  if (!node) return -1;
  const std::wstring data = node->GetUserData().GetData();
  if (data.empty()) return 0;
  try {
    return std::stoi(data);
  } catch (...) {
    return 0;
  }
}

}  // namespace

MainWnd::MainWnd(IMainWndHost& host)
    : _host(host), _userArea(std::make_unique<MainWndUserArea>(_pm, host)) {
  SetClassAndTitle(L"RkMediaMainWndClass007", L"Vuzad");
  _skinPath = L"MainWnd/MainWnd.xml";
  _style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | 0x06000000;
}

MainWnd::~MainWnd() {
  // The paint manager holds a plain pointer to this window as notifier, so it is taken out before
  // the window goes.
  _pm.RemoveNotifier(this);
  if (_tray) _tray->Remove();
}

CControlUI* MainWnd::Find(const wchar_t* name) const {
  return const_cast<CPaintManagerUI&>(_pm).FindControl(name);
}

void MainWnd::CreateShadow() {
  _shadow.SetBkImage(L"file='Public/aero.png' corner='30,30,30,30'");
  _shadow.SetBorder(10);
  _shadow.Create(GetHWND(), &_pm);
}

LRESULT MainWnd::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Building all ten pages from their skins held the first picture of the window back; each
  // page but the first is built when something first needs it.
  PageRegistry::SetBuildOnDemand(true);
  const LRESULT result = BaseWnd::OnCreate(uMsg, wParam, lParam, handled);
  PageRegistry::SetBuildOnDemand(false);
  return result;
}

void MainWnd::InitWindow() {
  // Building on demand is switched off before GetPageItem below asks for real pages.
  PageRegistry::SetBuildOnDemand(false);
  _pm.AddNotifier(this);
  const std::string channel = _host.GetChannel();
  if (channel == "qvdx") {
    BindQrPanel(kQrPanels[1]);
    if (CControlUI* b = Find(L"btn_phone_clietn_download")) b->SetVisible(true);
  }
  // The logo is picked by folder: the channel's name is part of the image path, so a new channel
  // needs a folder of that name.
  if (CControlUI* logo = Find(L"ctrl_logo")) {
    const std::wstring image =
        L"file='ChannelImage/" + Utf8ToWide(channel) + L"/logo.png' dest='16,22,184,55'";
    logo->SetBkImage(image.c_str());
  }
  // The pages' flying pictures look the targets up in whichever main window is open.
  SetTaskListFlyTargets([](TaskListFlyTarget target, int& x, int& y) {
    auto* main = dynamic_cast<MainWnd*>(UIMgr::Instance().GetMainWnd().get());
    if (!main) return false;
    return target == TaskListFlyTarget::kToolTreeNode ? main->GetTaskCenterNodePos(x, y)
                                                      : main->GetGoTaskCenterPos(x, y);
  });
  _title = static_cast<CLabelUI*>(Find(L"lbl_title"));
  _tabBody = static_cast<CTabLayoutUI*>(Find(L"tab_body"));
  // The shown page, and the task list from the start: every page hands its listed jobs to it,
  // and the exit asks it about unfinished ones.
  if (_tabBody) GetPageItem(_tabBody->GetCurSel());
  GetPageOfTool(MainWndRules::kTaskCenterTool);
  BindQrPanel(kQrPanels[0]);
  if (CControlUI* web = Find(L"btn_official_web")) {
    web->SetVisible(!GetOfficialUrl(channel).empty());
  }
  _tray = MainWndTray::Create(GetHWND(), kMsgTrayNotify, GetProductTitle(channel));
  if (!_tray) LOG_INFO(L"no system tray on this desktop: the window is never hidden to it");
  _host.GetAnchorList();
  _host.GetAudioEffectList();
  _host.GetAlertAdv();
  _host.GetSideAdv();
  // The tree has to exist before the first selection below, which looks its node up by tool
  // number.
  BuildToolTree();
  _host.CheckUpdate();
  ArmDailyReport();
  // The skin shows its first item; the tree and the title follow it.
  if (_tabBody) {
    // The -1 says that no page was shown before, so there is no preview to stop.
    OnTabSelect(_tabBody->GetCurSel(), -1);
    const int tool = MainWndRules::ToolOfTabItem(_tabBody->GetCurSel());
    // A tab item without a tool falls back to tool 0. A node found here also proves that the tree
    // exists, since FindToolNode returns null without one; the tree is used below without a
    // further test.
    if (CTreeNodeUI* node = FindToolNode(tool < 0 ? 0 : tool)) {
      node->CheckBoxSelected(true);
      _tree->SelectItem(node->GetIndex(), false, false);
      SetNodeLook(node, true);
    }
  }
}

void MainWnd::BuildToolTree() {
  _tree = static_cast<CTreeViewUI*>(Find(L"tree_tool"));
  if (!_tree) return;
  // The root is a hidden node of no height that only gathers the entries. Tags tell the nodes
  // apart later: 0 for the root, 1 for a tool, 2 for the toolbox group.
  _root = new CTreeNodeUI();
  _root->SetFixedHeight(0);
  _root->SetTag(0);
  _root->SetVisible(false);
  _tree->Add(_root);
  _tree->SetNodeNotify(false);
  _tree->SetFolderNotify(false);
  _tree->SetCheckBoxNotify(false);
  // This is the order on screen, not a numeric one. Each node carries its own tool number, so the
  // order can change without touching the selection code.
  for (int tool : {0, 4, 1, 2, 3, 5}) BuildToolNode(tool, _root);

  CDialogBuilder builder;
  _group = static_cast<CTreeNodeUI*>(
      builder.Create(L"MainWnd\\tree_tool_group.xml", nullptr, nullptr, &_pm));
  if (_group) {
    _group->SetMouseEnabled(true);
    _group->GetCheckBox()->SetVisible(false);
    _group->GetItemButton()->SetVisible(false);
    _group->GetDottedLine()->SetVisible(false);
    CCheckBoxUI* folder = _group->GetFolderButton();
    folder->SetNormalImage(L"file='public\\new_icon_up.png' source='0,0,16,16' ");
    folder->SetHotImage(L"file='public\\new_icon_up.png' source='0,16,16,32' ");
    folder->SetAttribute(L"selectedimage", L"file='public\\new_icon_down.png' source='0,0,16,16'");
    folder->SetAttribute(L"selectedhotimage",
                         L"file='public\\new_icon_down.png' source='0,16,16,32'");
    folder->SetFloat(true);
    // A floating control keeps its place relative to its parent through "pos".
    folder->SetAttribute(L"pos", L"164,14,180,30");
    if (CControlUI* icon = _pm.FindSubControlByName(_group, L"ctl_tool_icon")) {
      icon->SetBkImage(MainWndRules::GroupIcon(false).c_str());
    }
    if (CControlUI* name = _pm.FindSubControlByName(_group, L"tool_group_name")) {
      name->SetText(L"工具箱");
    }
    _group->SetTag(2);
    // The group joins the root before its tools are added, so that they enter a node which is
    // already part of the tree.
    _root->AddChildNode(_group);
    for (int tool : {6, 7, 8, 9}) {
      CTreeNodeUI* node = BuildToolNode(tool, _group);
      if (!node) continue;
      if (CControlUI* space = _pm.FindSubControlByName(node, L"ctrl_space"))
        space->SetVisible(true);
      if (CControlUI* name = _pm.FindSubControlByName(node, L"lbl_tool_name")) {
        name->SetAttribute(L"font", L"0");
      }
    }
  }
}

CTreeNodeUI* MainWnd::BuildToolNode(int tool, CTreeNodeUI* parent) {
  const MainWndRules::ToolInfo* info = MainWndRules::FindTool(tool);
  CDialogBuilder builder;
  auto* node =
      static_cast<CTreeNodeUI*>(builder.Create(L"MainWnd\\tree_tool.xml", nullptr, nullptr, &_pm));
  if (!node || !info) return nullptr;
  node->GetFolderButton()->SetVisible(false);
  node->GetItemButton()->SetVisible(false);
  node->GetCheckBox()->SetVisible(false);
  node->GetDottedLine()->SetVisible(false);
  if (CControlUI* icon = _pm.FindSubControlByName(node, L"ctl_tool_icon")) {
    icon->SetBkImage(MainWndRules::ToolIcon(tool, false).c_str());
  }
  if (CControlUI* name = _pm.FindSubControlByName(node, L"lbl_tool_name")) {
    name->SetText(info->treeLabel);
  }
  // The number stored here links the node to its tool; clicks and FindToolNode read it back
  // through ToolOfNode, and tag 1 marks the node as a tool.
  node->SetUserData(std::to_wstring(tool).c_str());
  node->SetTag(1);
  if (tool == MainWndRules::kDubbingTool) {
    if (CControlUI* mark = _pm.FindSubControlByName(node, L"ctrl_new_icon")) mark->SetVisible(true);
  }
  parent->AddChildNode(node);
  return node;
}

void MainWnd::SetNodeLook(CTreeNodeUI* node, bool hot) {
  if (!node) return;
  const wchar_t* color = hot ? L"THEME_COLOR_01" : L"NEUTRAL_COLOR_02";
  // The group has its own icon and label names, so it is handled first; taken as a tool it would
  // look for a tool number it does not carry.
  if (node == _group) {
    if (CControlUI* icon = _pm.FindSubControlByName(node, L"ctl_tool_icon")) {
      icon->SetBkImage(MainWndRules::GroupIcon(hot).c_str());
    }
    if (CControlUI* name = _pm.FindSubControlByName(node, L"tool_group_name")) {
      name->SetAttribute(L"xmltextcolor", color);
    }
    return;
  }
  if (CControlUI* icon = _pm.FindSubControlByName(node, L"ctl_tool_icon")) {
    icon->SetBkImage(MainWndRules::ToolIcon(ToolOfNode(node), hot).c_str());
  }
  if (CControlUI* name = _pm.FindSubControlByName(node, L"lbl_tool_name")) {
    name->SetAttribute(L"xmltextcolor", color);
  }
}

CTreeNodeUI* MainWnd::FindToolNode(int tool) const {
  if (!_tree) return nullptr;
  for (int i = 0; i < _tree->GetCount(); ++i) {
    auto* node = static_cast<CTreeNodeUI*>(_tree->GetItemAt(i)->GetInterface(L"TreeNode"));
    // The tag is tested as well as the number because a group without data would read as tool 0
    // and could be returned for it.
    if (node && node->GetTag() == 1 && ToolOfNode(node) == tool) return node;
  }
  return nullptr;
}

CControlUI* MainWnd::TabItemAt(int item) const {
  if (!_tabBody || item < 0 || item >= _tabBody->GetCount()) return nullptr;
  return _tabBody->GetItemAt(item);
}

// For callers that only want to tell an existing page something: a page not built yet comes back
// as null instead of being built for a message it does not need.
CControlUI* MainWnd::GetBuiltPageItem(int item) const {
  CControlUI* c = TabItemAt(item);
  return PageRegistry::IsStandIn(c) ? nullptr : c;
}

CControlUI* MainWnd::GetPageItem(int item) {
  CControlUI* c = TabItemAt(item);
  if (!PageRegistry::IsStandIn(c)) return c;
  // The exit only asks the built pages to stop; a page made now would have nothing to stop.
  if (_exitPrepared) return nullptr;
  CControlUI* page = PageRegistry::BuildInPlaceOf(c);
  if (!page || !_tabBody->ReplaceAt(item, page)) {
    delete page;
    return nullptr;
  }
  // The kind is set once the page sits in the tab, using the tool number that belongs to the item.
  MainWndPageCalls::SetPageKind(page, MainWndRules::ToolOfTabItem(item));
  return page;
}

CControlUI* MainWnd::GetPageOfTool(int tool) {
  if (!MainWndRules::FindTool(tool)) return nullptr;
  return GetPageItem(MainWndRules::TabItemOfTool(tool));
}

bool MainWnd::SelectTool(unsigned tool) {
  // The unsigned parameter lets one comparison reject both ends: the -1 that ToolOfNode gives for
  // no node arrives as 4294967295 and fails here.
  if (tool >= static_cast<unsigned>(MainWndRules::kToolCount)) return false;
  const int index = static_cast<int>(tool);
  CTreeNodeUI* node = FindToolNode(index);
  if (!node) return false;
  CTreeNodeUI* parent = node->GetParentNode();
  // A tool inside the group would stay out of sight while the group is closed, so its parent is
  // opened first.
  if (parent && parent != _root) {
    _tree->SetItemExpand(true, parent);
    parent->GetFolderButton()->Selected(false, false);
  }
  const int item = MainWndRules::TabItemOfTool(index);
  // Worked out before anything is selected; after the tab has switched, the comparison would
  // always hold and the page would never be told of its selection.
  const bool alreadyShown = _tabBody && _tabBody->GetCurSel() == item;
  _memory = MainWndRules::RememberSelection(_memory, index, alreadyShown);
  node->CheckBoxSelected(true);
  _tree->SelectItem(node->GetIndex());
  if (alreadyShown) {
    PostMessage(kMsgToolSelected);
    return true;
  }
  CControlUI* page = GetPageItem(item);
  if (_tabBody) _tabBody->SelectItem(item);
  MainWndPageCalls::OnPageSelected(page);
  ApplyNavigationMode(index);
  PostMessage(kMsgToolSelected);
  // The question comes last because it waits for an answer; by then the page is shown and the
  // navigation fits it.
  if (index == MainWndRules::kDubbingTool) OfferDubbingHelp();
  return true;
}

void MainWnd::ApplyNavigationMode(int tool) {
  // The navigation column and the return controls exclude each other: the column goes only for the
  // dubbing tool while its page holds a video, and the other tools bring it back.
  const bool videoMode = tool == MainWndRules::kDubbingTool && _host.DubbingPageHoldsVideo();
  if (CControlUI* nav = Find(L"ver_navigate")) nav->SetVisible(!videoMode);
  for (const wchar_t* name :
       {L"ctrl_return_space", L"btn_return1", L"ctrl_go_taskcenter_space", L"hor_go_taskcenter"}) {
    if (CControlUI* c = Find(name)) c->SetVisible(videoMode);
  }
}

void MainWnd::OfferDubbingHelp() {
  // Once per run: the process has one main window.
  if (_dubbingHelpOffered || _host.GetDubbingHelpDone()) return;
  // Set before asking, so that selecting the tool again while the question is open does not raise
  // a second one.
  _dubbingHelpOffered = true;
  bool dontAskAgain = false;
  const int answer = _host.AskDubbingHelp(GetHWND(), dontAskAgain);
  // The tick is stored whatever the answer was; the help page opens only for OK.
  if (dontAskAgain) _host.SetDubbingHelpDone();
  if (answer == 0) OpenAddress(GetHelpUrlByChannel(_host.GetChannel()));
}

void MainWnd::OnTabSelect(int newItem, int oldItem) {
  if (_title) {
    _title->SetText(MainWndRules::TitleOfTabItem(newItem).c_str());
    _title->SetFixedWidth(140);
    const SIZE text = CRenderEngine::GetTextSize(&_pm, _title->GetText(), _title->GetFont(),
                                                 DT_SINGLELINE, 0, false, false);
    // The label is fitted to its text with 5 to spare: a title measured at 60 gets a width of 65.
    _title->SetFixedWidth(text.cx + 5);
  }
  // The page left behind stops its preview. It is looked up without building, as a page that was
  // never built plays nothing.
  if (oldItem >= 0) MainWndPageCalls::PlayPreview(GetBuiltPageItem(oldItem), false);
}

bool MainWnd::GetTaskCenterNodePos(int& x, int& y) const {
  CTreeNodeUI* node = FindToolNode(MainWndRules::kTaskCenterTool);
  if (!node || !GetHWND()) return false;
  const RECT rc = node->GetPos();
  // The middle of the node is taken in window coordinates and then mapped to the screen: edges at
  // 10 and 110 give 60 before the mapping.
  const QPoint p = GetHWND()->mapToGlobal(
      QPoint(rc.left + (rc.right - rc.left) / 2, rc.top + (rc.bottom - rc.top) / 2));
  x = p.x();
  y = p.y();
  return true;
}

bool MainWnd::GetGoTaskCenterPos(int& x, int& y) const {
  // Unlike GetTaskCenterNodePos, this reports success with 0,0 when the button or the window is
  // missing, so a caller cannot tell that case from the return value.
  x = y = 0;
  CControlUI* button = Find(L"btn_go_taskcenter");
  if (!button || !GetHWND()) return true;
  const RECT rc = button->GetPos();
  const QPoint p = GetHWND()->mapToGlobal(
      QPoint(rc.left + (rc.right - rc.left) / 2, rc.top + (rc.bottom - rc.top) / 2));
  x = p.x();
  y = p.y();
  return true;
}

void MainWnd::SetTaskCenterBadge(int count) {
  CTreeNodeUI* node = FindToolNode(MainWndRules::kTaskCenterTool);
  if (!node) return;
  CControlUI* label = _pm.FindSubControlByName(node, L"lbl_not_view_tip");
  if (!label) return;
  const MainWndRules::Badge badge = MainWndRules::BadgeFor(count);
  label->SetVisible(badge.visible);
  // A hidden badge keeps its old text and width; both are set anew before it is seen again.
  if (!badge.visible) return;
  label->SetText(badge.text.c_str());
  label->SetFixedWidth(badge.width);
  // Float positions are relative to the node.
  label->SetAttribute(L"pos", (L"113,13," + std::to_wstring(113 + badge.width) + L",31").c_str());
}

void MainWnd::ShowGoTaskCenterTip() {
  if (CControlUI* tip = Find(L"ctrl_go_taskcenter_tip")) tip->SetVisible(true);
}

void MainWnd::ShowAndActivate() {
  if (!GetHWND()) return;
  if (!IsWindowVisible()) {
    // The shadow follows its window.
    SetWindowPos(0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  } else if (IsIconic()) {
    CControlUI* max = Find(L"btn_max");
    // The maximise button is visible while the window is not maximised, so it tells which state a
    // minimised window had: visible means restore, hidden means back to maximised.
    SendMessage(WM_SYSCOMMAND, max && max->IsVisible() ? SC_RESTORE : SC_MAXIMIZE);
  } else {
    // Shown as far as the window knows, yet the desktop may keep it off the screen ("show
    // desktop", another workspace), where an activation alone brings nothing back.
    BringBackHiddenWindow(GetHWND());
  }
  SetForegroundWindow(GetHWND());
}

void MainWnd::OnConfigMenuItem(int index) {
  switch (index) {
    case 0:
      _host.ShowAboutWnd(1);
      break;
    case 2:
      OpenAddress(GetUseHelpUrl(_host.GetChannel()));
      break;
    case 3:
      _host.ShowAboutWnd(2);
      break;
    default:
      break;
  }
}

void MainWnd::OpenAddress(const std::wstring& address) {
  if (address.empty()) return;
  // An address can come from outside the window, such as an advert, so its scheme is checked here
  // before the host sees it. The log line leaves the address out.
  if (!IsWebAddress(WideToUtf8(address))) {
    LOG_WARN(L"not opened: only http and https addresses go to the browser");
    return;
  }
  _host.OpenWebAddress(address);
}

void MainWnd::OnTreeNotify(TNotifyUI& msg, const std::wstring& type) {
  CControlUI* sender = msg.pSender;
  if (type == DUI_MSGTYPE_ITEMSELECT && sender == _tree) {
    const int count = _tree->GetCount();
    const int newIndex = static_cast<int>(msg.wParam);
    const int oldIndex = static_cast<int>(msg.lParam);
    // The indices come with the message and may name no item, as the old one does at a first
    // selection, so both are checked against the count.
    if (newIndex >= 0 && newIndex < count) {
      SetNodeLook(static_cast<CTreeNodeUI*>(_tree->GetItemAt(newIndex)), true);
    }
    // When the same node is selected again, old and new are equal; resetting the old one would
    // then remove the highlight just set.
    if (oldIndex >= 0 && oldIndex < count && oldIndex != newIndex) {
      SetNodeLook(static_cast<CTreeNodeUI*>(_tree->GetItemAt(oldIndex)), false);
    }
    return;
  }
  auto* node = static_cast<CTreeNodeUI*>(sender->GetInterface(L"TreeNode"));
  if (!node || node->GetTreeView() != _tree) return;
  if (type == DUI_MSGTYPE_MOUSEENTER || type == DUI_MSGTYPE_MOUSELEAVE) {
    // The selected node keeps its highlight when the pointer leaves; hovering changes only the
    // others.
    if (!node->IsSelected()) SetNodeLook(node, type == DUI_MSGTYPE_MOUSEENTER);
  } else if (type == DUI_MSGTYPE_ITEMCLICK || type == DUI_MSGTYPE_ITEMACTIVATE) {
    // Return or space on the focused node opens its page as a click does.
    if (node == _group) {
      _tree->ToggleItem(node);
      return;
    }
    const int tool = ToolOfNode(node);
    if (tool == MainWndRules::kDubbingTool) _host.ReportUseDubButn();
    SelectTool(static_cast<unsigned>(tool));
  }
}

// --- Messages, timers, tray, close and exit ---------------------------------------------

LRESULT MainWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_SIZE: {
      // The base class handles the new size first, so the advert is centred in the window as it is
      // now.
      const LRESULT result = BaseWnd::HandleMessage(uMsg, wParam, lParam);
      _userArea->RecenterAlertAdvert();
      return result;
    }
    case WM_TIMER:
      // Only the window's own timers end here; other ids go on to the base class, which may have
      // timers too.
      if (wParam == kUpdateTimer || wParam == kUserStatusTimer || wParam == kDailyReportTimer ||
          wParam == kProfileTimer) {
        OnTimerFired(wParam);
        return 0;
      }
      break;
    case kMsgTrayNotify:
      OnTrayNotify(wParam, lParam);
      break;
    case kMsgToolSelected:
      return 0;
    default:
      break;
  }
  return BaseWnd::HandleMessage(uMsg, wParam, lParam);
}

bool* MainWnd::TimerFlag(int timerId) {
  switch (timerId) {
    case kUpdateTimer:
      return &_updateArmed;
    case kUserStatusTimer:
      return &_userStatusArmed;
    case kProfileTimer:
      return &_profileArmed;
    default:
      // The daily report timer has no flag: asked for it, GetTimerFlag answers false and
      // SetTimerFlag does nothing.
      return nullptr;
  }
}

bool MainWnd::GetTimerFlag(int timerId) const {
  const bool* flag = const_cast<MainWnd*>(this)->TimerFlag(timerId);
  return flag && *flag;
}

void MainWnd::SetTimerFlag(int timerId, bool armed) {
  if (bool* flag = TimerFlag(timerId)) *flag = armed;
}

void MainWnd::StartTimer(int timerId, int periodMs) {
  // Once the exit has begun no background check starts again.
  if (_exitPrepared) return;
  SetTimer(static_cast<UINT_PTR>(timerId), static_cast<UINT>(periodMs));
}

void MainWnd::StopTimer(int timerId) { KillTimer(static_cast<UINT_PTR>(timerId)); }

void MainWnd::KillOnce(UINT_PTR id) {
  // Timers repeat until killed, so this makes one fire a single time. The flag is cleared before
  // the caller makes its host request, which leaves the timer free to be armed again by the
  // answer.
  KillTimer(id);
  SetTimerFlag(static_cast<int>(id), false);
}

void MainWnd::CloseMainWnd(int result) {
  if (GetHWND() && !IsClosing()) CloseWindow(static_cast<UINT>(result));
}

void MainWnd::ArmDailyReport() {
  const int64_t delay = MainWndRules::MsUntilNextDailyReport(std::time(nullptr));
  // A delay of zero or less becomes one second, so the timer cannot fire in a tight loop.
  SetTimer(kDailyReportTimer, static_cast<UINT>(delay > 0 ? delay : 1000));
}

void MainWnd::OnTimerFired(UINT_PTR id) {
  switch (id) {
    case kUpdateTimer:
      KillOnce(id);
      _host.CheckUpdate();
      break;
    case kUserStatusTimer:
      KillOnce(id);
      _host.CheckUserStatu();
      break;
    case kProfileTimer:
      KillOnce(id);
      _host.GetLoginUserInfo();
      break;
    case kDailyReportTimer: {
      KillTimer(id);
      _host.ReportDeviceActive();
      IMainWndHost::User user;
      if (_host.GetUser(user)) _host.ReportAccountActive();
      // Armed afresh with a newly computed delay instead of a fixed period, so the report keeps to
      // its time of day even when it fires late.
      ArmDailyReport();
      break;
    }
    default:
      break;
  }
}

bool MainWnd::HasTray() const { return _tray != nullptr; }

void MainWnd::OnTrayNotify(WPARAM, LPARAM lParam) {
  const UINT mouse = static_cast<UINT>(lParam);
  if (mouse == WM_LBUTTONUP || mouse == WM_LBUTTONDBLCLK) {
    ShowAndActivate();
    return;
  }
  if (mouse != WM_RBUTTONUP) return;
  // The menu opens away from the panel that holds the tray: a panel's edge is where the
  // screen's available area stops short of the screen.
  QPoint p = QCursor::pos();
  if (QScreen* screen = QGuiApplication::screenAt(p)) {
    const QRect all = screen->geometry();
    const QRect free = screen->availableGeometry();
    // With a panel at the top the menu only moves left, with one at the left it only moves up,
    // otherwise both. A click at 1900,1070 over a bottom panel opens the menu at 1810,950.
    if (free.top() > all.top()) {
      p.rx() -= 90;
    } else if (free.left() > all.left()) {
      p.ry() -= 120;
    } else {
      p.rx() -= 90;
      p.ry() -= 120;
    }
  }
  _host.ShowTrayMenu(GetHWND(), {p.x(), p.y()});
}

void MainWnd::OnCloseButton() {
  const int closePer = _host.GetClosePer();
  // Only setting 3 asks the user; any other setting serves as its own answer. DecideClose also
  // learns whether there is a tray, since a window hidden without one could not be brought back.
  const int answer = closePer == 3 ? _host.ShowClientCloseTipWnd() : closePer;
  switch (MainWndRules::DecideClose(closePer, answer, HasTray())) {
    case MainWndRules::CloseAction::kNothing:
      break;
    case MainWndRules::CloseAction::kHideToTray:
      ShowWindow(false, false);
      break;
    case MainWndRules::CloseAction::kMinimize:
      SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
      break;
    case MainWndRules::CloseAction::kExit:
      // The timers stay armed here: the exit may still be cancelled at the unfinished-task
      // question, and the exit's own first step stops them.
      _host.ExitApp();
      break;
  }
}

LRESULT MainWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  // The low four bits of a system command are used by the system itself, so they are masked off
  // before comparing. Closing this way takes the same exit request as the button, and the window
  // stays open until that exit goes through.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    handled = true;
    _host.ExitApp();
    return 0;
  }
  const bool zoomedBefore = IsZoomed();
  const LRESULT result = BaseWnd::OnSysCommand(uMsg, wParam, lParam, handled);
  CControlUI* max = Find(L"btn_max");
  // Only a real change between maximised and normal swaps the two buttons: coming from maximised,
  // the maximise button appears and the restore button goes.
  if (zoomedBefore != IsZoomed() && max) {
    _userArea->RecenterAlertAdvert();
    max->SetVisible(zoomedBefore);
    if (CControlUI* restore = Find(L"btn_restore")) restore->SetVisible(!zoomedBefore);
  }
  return result;
}

void MainWnd::PrepareExit() {
  for (UINT_PTR id : {kUpdateTimer, kUserStatusTimer, kProfileTimer}) KillOnce(id);
  KillTimer(kDailyReportTimer);
  ShowWindow(false, false);
  // The flag is set before the host calls below. From here on GetPageItem builds no page and
  // StartTimer arms nothing, and with no browser open BeginBrowserExit may lead straight to
  // FinishExit, which does nothing unless the flag is set.
  _exitPrepared = true;
  _host.CloseAllPagePlayers();
  _host.SetLogicQuitting();
  // The pop-ups that hold browsers have asked them to close, but a browser goes only on a
  // later turn of the loop: the exit ends when the last one has gone.
  _host.BeginBrowserExit();
}

void MainWnd::FinishExit() {
  // Runs once, and only after both PrepareExit and the closing of the browsers; a call that comes
  // too early is ignored, so it must be made again when the last condition is met.
  if (!_exitPrepared || !_browsersClosed || _exitFinished) return;
  _exitFinished = true;
  LOG_INFO(L"MainWnd::FinishExit");
  _host.SetMsgMgrQuit();
  CloseWindow(1);
  _host.UnloadMediaLibraryAndExitLogic();
}

LRESULT MainWnd::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
  KillTimer(kUpdateTimer);
  if (_tray) _tray->Remove();
  DuiLib::PostQuitMessage(0);
  // Left unhandled so that the normal closing of the window goes on after the tray icon is removed
  // and the loop is told to quit.
  handled = false;
  return 0;
}

LRESULT MainWnd::OnDropFiles(const std::vector<std::wstring>& files, bool& handled) {
  handled = true;
  std::vector<std::wstring> collected;
  for (const std::wstring& path : files) {
    // Paths that no longer exist are dropped, and a folder is replaced by the files listed from
    // it. If nothing is left, the page is not called at all.
    if (!PathExists(path)) continue;
    if (IsFolder(path)) {
      std::wstring folder = path;
      ListFilesInFolder(folder, collected, false, true);
    } else {
      collected.push_back(path);
    }
  }
  if (!collected.empty() && _tabBody) {
    MainWndPageCalls::OnDropFiles(GetPageItem(_tabBody->GetCurSel()), collected);
  }
  return 0;
}

// --- User area and adverts ----------------------------------------------------------------

void MainWnd::OnUserLogin() {
  for (int item = 0; item < MainWndRules::kToolCount; ++item) {
    // A page built later reads the login state as it is built.
    MainWndPageCalls::OnUserLogin(GetBuiltPageItem(item));
  }
  IMainWndHost::User user;
  // Pages have been told by now; during the exit, or without a user record, the user area stays as
  // it is.
  if (_exitPrepared || !_host.GetUser(user)) return;
  _userArea->ShowUser(user);
}

void MainWnd::OnUserLogout(int) {
  for (int item = 0; item < MainWndRules::kToolCount; ++item) {
    MainWndPageCalls::OnUserLogout(GetBuiltPageItem(item));
  }
  _userArea->ShowLoggedOut();
}

bool MainWnd::HasClientAdv2Ctrl() const { return Find(L"ver_adv_menu") != nullptr; }

void MainWnd::ShowClientAdv2(bool show, const std::wstring& imagePath, int width, int height, int,
                             const std::wstring& clickUrl) {
  _userArea->ShowSideAdvert(show, imagePath, clickUrl, width, height);
}

void MainWnd::ShowClientAdv3(bool show, const std::string& advId, const std::wstring& imagePath,
                             const std::wstring& clickUrl, int width, int height, int) {
  // The count goes up only when the advert was really shown, so a hide request or a failed picture
  // does not use up a showing.
  if (_userArea->ShowAlertAdvert(show, imagePath, clickUrl, width, height)) {
    _host.IncClientAdv3PopCount(advId);
  }
}

IPageBody* MainWnd::GetPage(int pageKind) {
  // The kind is used as a tool number. Asking builds the page if needed; null comes back for an
  // unknown kind, for a page that cannot be built, and for one without this interface.
  return dynamic_cast<IPageBody*>(GetPageOfTool(pageKind));
}

IPageTextToAudio* MainWnd::GetPageTextToAudio() {
  return dynamic_cast<IPageTextToAudio*>(GetPageOfTool(0));
}
