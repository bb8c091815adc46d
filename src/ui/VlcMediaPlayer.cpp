#include "ui/VlcMediaPlayer.h"

#include "base/FormatUtil.h"
#include "base/Logger.h"
#include "duilib/UIButton.h"
#include "duilib/UIHorizontalLayout.h"
#include "duilib/UIManager.h"
#include "duilib/UIVerticalLayout.h"
#include "media/PreviewKind.h"
#include "media/VlcInstanceHolder.h"
#include "media/VlcLibrary.h"
#include "media/VlcSoundOutput.h"
#include "media/VlcVideoSink.h"
#include "ui/VlcPlayerLevel.h"
#include "ui/VlcPlayerMedia.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DuiLib::UINT kEventTimerBase = 1000000;
// The owner hears the time this often while playing: libvlc tells it four times a second, and
// the play head, the captions and the mute ranges would move in quarter-second steps.
constexpr DuiLib::UINT kTickTimer = kEventTimerBase - 1;
constexpr DuiLib::UINT kTickMs = 40;
// After a play's end, the player is made ready for the next play once the end's report is over.
constexpr DuiLib::UINT kPrimeTimer = kEventTimerBase - 2;
// The end of a play's sound has been heard.
constexpr DuiLib::UINT kTailTimer = kEventTimerBase - 3;
// libvlc's event types the owner hears of: playing, paused, time changed, end reached and
// stopped, then an error, so that a file libvlc cannot play does not leave the owner waiting.
const std::vector<int> kForwardedEvents = {
    libvlc_MediaPlayerPlaying,    libvlc_MediaPlayerPaused,  libvlc_MediaPlayerTimeChanged,
    libvlc_MediaPlayerEndReached, libvlc_MediaPlayerStopped, libvlc_MediaPlayerEncounteredError};
// What libvlc's audio output reports of its own level: made on a device, its volume, muted or
// not. The control alone hears of them.
const std::vector<int> kOutputEvents = {libvlc_MediaPlayerAudioDevice,
                                        libvlc_MediaPlayerAudioVolume, libvlc_MediaPlayerMuted,
                                        libvlc_MediaPlayerUnmuted};

bool IsOutputEvent(int type) {
  return std::find(kOutputEvents.begin(), kOutputEvents.end(), type) != kOutputEvents.end();
}
// libvlc is made once the main window stands; a preview asked for before that waits for it
// rather than failing unheard. Loading the plug-ins takes about a second on a quiet machine.
constexpr std::chrono::milliseconds kInstanceWait{30000};

}  // namespace

VlcMediaPlayer::VlcMediaPlayer() {
  // Its page was built: libvlc is made now, in the background, rather than at the first open.
  VlcInstanceHolder::Instance().Want();
}

VlcMediaPlayer::~VlcMediaPlayer() {
  // As Close, without asking the window for a repaint or its timers: it may be going away first.
  _paused.Close();
  ReleaseEngine();
  _clip.Clear();
}

DuiLib::LPVOID VlcMediaPlayer::GetInterface(DuiLib::LPCTSTR pstrName) {
  if (pstrName != nullptr && std::wcscmp(pstrName, L"VlcMediaPlayerCtrl") == 0) return this;
  return CTabLayoutUI::GetInterface(pstrName);
}

void VlcMediaPlayer::SetAttribute(DuiLib::LPCTSTR pstrName, DuiLib::LPCTSTR pstrValue) {
  if (std::wcscmp(pstrName, L"playmode") == 0) {
    _playMode = static_cast<int>(std::wcstol(pstrValue, nullptr, 10));
  }
  CTabLayoutUI::SetAttribute(pstrName, pstrValue);
}

void VlcMediaPlayer::SetVisible(bool bVisible) {
  CTabLayoutUI::SetVisible(bVisible);
  ShowVideoWindow(_videoShown);
}

void VlcMediaPlayer::SetInternVisible(bool bVisible) {
  CTabLayoutUI::SetInternVisible(bVisible);
  ShowVideoWindow(_videoShown);
}

void VlcMediaPlayer::SetPos(DuiLib::RECT rc, bool bNeedInvalidate) {
  CTabLayoutUI::SetPos(rc, bNeedInvalidate);
  if (rc.Width() != 0 && rc.Height() != 0) RepositionVideoWindow(rc);
}

void VlcMediaPlayer::Init() {
  Add(new DuiLib::CControlUI());
  Add(new DuiLib::CControlUI());
  auto* music = new DuiLib::CVerticalLayoutUI();
  music->Add(new DuiLib::CControlUI());
  auto* row = new DuiLib::CHorizontalLayoutUI();
  row->SetFixedHeight(105);
  row->Add(new DuiLib::CControlUI());
  auto* picture = new DuiLib::CButtonUI();
  picture->SetFixedWidth(106);
  picture->SetEnabled(false);
  picture->SetBkImage(
      L"file='MainWnd/ToolBoxPage/image/bk_music_animate.png' source='0,0,80,80' "
      L"dest='13,11,93,91'");
  picture->SetNormalImage(L"MainWnd/ToolBoxPage/image/bk_play_music.png");
  row->Add(picture);
  row->Add(new DuiLib::CControlUI());
  music->Add(row);
  music->Add(new DuiLib::CControlUI());
  Add(music);
  _initialised = true;
  OnNotify += DuiLib::MakeDelegate(this, &VlcMediaPlayer::OnOwnNotify);
  ShowVideoWindow(0);
}

bool VlcMediaPlayer::OnOwnNotify(void* param) {
  auto* msg = static_cast<DuiLib::TNotifyUI*>(param);
  if (msg->pSender == this && msg->sType == L"my_vlcmediaplayer_event_notify" &&
      _eventCallback != nullptr) {
    _eventCallback(static_cast<int>(msg->wParam), _eventUser);
  }
  return true;
}

void VlcMediaPlayer::DoEvent(DuiLib::TEventUI& event) {
  if (event.Type == DuiLib::UIEVENT_TIMER && event.wParam == kTailTimer) {
    if (m_pManager) m_pManager->KillTimer(this, kTailTimer);
    DropSoundTail();
    return;
  }
  if (event.Type == DuiLib::UIEVENT_TIMER && event.wParam == kPrimeTimer) {
    if (m_pManager) m_pManager->KillTimer(this, kPrimeTimer);
    _transport.Prime();
    return;
  }
  if (event.Type == DuiLib::UIEVENT_TIMER && event.wParam == kTickTimer) {
    if (!IsPlaying()) {
      TickTime(false);
      return;
    }
    _transport.Tick();
    if (PastOwnersEnd() && _transport.EndHere()) {
      OnPlayEnded();
      return;
    }
    if (const int64_t now = GetTime(); now != _tickedTime && _eventCallback != nullptr) {
      _tickedTime = now;
      _eventCallback(libvlc_MediaPlayerTimeChanged, _eventUser);
    }
    return;
  }
  if (event.Type == DuiLib::UIEVENT_TIMER && event.wParam >= kEventTimerBase) {
    if (m_pManager) m_pManager->KillTimer(this, static_cast<DuiLib::UINT>(event.wParam));
    OnPlayerEvent(static_cast<int>(event.wParam - kEventTimerBase));
  }
  CTabLayoutUI::DoEvent(event);
}

void VlcMediaPlayer::OnSinkEvent(int type) {
  // Paused, the exact frame stays: a player made ready after an end plays a moment before its
  // pause lands.
  if (type == libvlc_MediaPlayerPlaying && !_paused.HeldUntilNextPicture() &&
      _transport.Playing()) {
    DropExactFrame();
  }
  // The timer merges a further event of the type while one is still waiting.
  if (m_pManager) {
    m_pManager->SetTimer(this, kEventTimerBase + static_cast<DuiLib::UINT>(type), 1);
  } else if (!IsOutputEvent(type)) {
    // Not the output's reports: on libvlc's thread, a level given from inside its report
    // waits for that report to end.
    OnPlayerEvent(type);
  }
}

void VlcMediaPlayer::OnPlayerEvent(int type) {
  if (type == libvlc_MediaPlayerPlaying) {
    ApplyVolume();
    _level.AwaitOutput(_transport.Playing());
    // Known once libvlc plays: where a media without a stop time ends.
    if (_stopMs <= 0 && _player != nullptr) {
      const int64_t length = Vlc().libvlc_media_player_get_length(_player);
      _transport.SetEnd(length > 0 ? length : -1);
    }
  }
  if (IsOutputEvent(type)) {
    if (_mediaKind != PreviewKind::kStillPicture) {
      _level.OnOutputReport(LevelOutput(), _transport.Playing());
    }
    return;
  }
  bool heard = true;
  if (type == libvlc_MediaPlayerPlaying) {
    heard = _transport.Accept(PreviewTransport::Report::kPlaying);
  } else if (type == libvlc_MediaPlayerPaused) {
    heard = _transport.Accept(PreviewTransport::Report::kPaused);
  } else if (type == libvlc_MediaPlayerTimeChanged) {
    _transport.Tick();
  } else if (type == libvlc_MediaPlayerEndReached || type == libvlc_MediaPlayerStopped ||
             type == libvlc_MediaPlayerEncounteredError) {
    // libvlc ends a media, or fails to play it, with two reports in either order (the end or the
    // error, then its input's stop): the owner hears one end, the preview already paused at the
    // start, whose picture comes in place of the last.
    if (_transport.Accept(PreviewTransport::Report::kEnded)) {
      // Made anew from the window's loop, not from inside the old player's report.
      if (m_pManager) m_pManager->SetTimer(this, kPrimeTimer, 1);
      OnPlayEnded();
    }
    return;
  }
  if (heard && _eventCallback != nullptr) _eventCallback(type, _eventUser);
}

void VlcMediaPlayer::OnPlayEnded() {
  TickTime(false);
  if (_mediaKind == PreviewKind::kVideo) ShowExactFrame(_transport.Time());
  if (_eventCallback != nullptr) _eventCallback(libvlc_MediaPlayerEndReached, _eventUser);
}

bool VlcMediaPlayer::PastOwnersEnd() const {
  if (!_ownerEndMs || !_transport.Playing()) return false;
  const int64_t end = *_ownerEndMs;
  // The media's own end is libvlc's to make.
  if (end > _startMs && end == _transport.EndMs()) return false;
  return GetTime() >= end;
}

void VlcMediaPlayer::OnSinkFrame() {
  if (_paused.OnLibvlcPicture()) return;
  RepaintVideo();
}

void VlcMediaPlayer::RepaintVideo() {
  if (_videoShown != 1 || !ShowsPictures() || !IsVisible()) return;
  // Painted at once rather than at the next update request: one turn of the loop less
  // between libvlc showing a picture and the screen, so a busy loop skips fewer of them.
  DuiLib::HWND window = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
  if (window != nullptr && window->isVisible() && !_videoRect.IsEmpty()) {
    window->repaint(_videoRect.left, _videoRect.top, _videoRect.Width(), _videoRect.Height());
  } else {
    Invalidate();
  }
}

void VlcMediaPlayer::ReleasePlayer() {
  DropExactFrame();
  ReleaseEngine();
}

void VlcMediaPlayer::DropPendingReports() {
  // A report of libvlc's is posted as a timer; one still waiting when its player goes would
  // reach the next player's transport as its own (the stop that follows libvlc's end ended the
  // next play as it started, and it played on unheard).
  if (m_pManager == nullptr) return;
  for (const std::vector<int>* types : {&kForwardedEvents, &kOutputEvents}) {
    for (int type : *types) m_pManager->KillTimer(this, kEventTimerBase + type);
  }
}

void VlcMediaPlayer::ReleaseEngine(HeldSound held) {
  if (_player == nullptr) return;
  // What is queued for the sound server goes unheard, and libvlc stops without waiting for it;
  // at the media's end what the server holds is the play's last moment, which is heard out.
  DropSoundTail();
  if (_sound) {
    if (held == HeldSound::kDropped) {
      _sound->Abort();
    } else {
      _sound->Ended();
    }
  }
  // Stopping joins libvlc's decoding and output threads; after it no picture arrives.
  Vlc().libvlc_media_player_stop(_player);
  _framesDecodedBefore += _sink ? _sink->FramesDecoded() : 0;
  _sink.reset();
  Vlc().libvlc_media_player_release(_player);
  _player = nullptr;
  if (held == HeldSound::kHeardOut && _sound) {
    _soundTail = std::move(_sound);
    if (m_pManager) m_pManager->SetTimer(this, kTailTimer, VlcSoundOutput::kTailMs);
  }
  _sound.reset();
}

// Also from the destructor: the timer, which the window may have dropped already, is left to find
// nothing.
void VlcMediaPlayer::DropSoundTail() { _soundTail.reset(); }

bool VlcMediaPlayer::StartPlayer(libvlc_media_t* media) {
  _player = Vlc().libvlc_media_player_new_from_media(media);
  Vlc().libvlc_media_release(media);
  if (_player == nullptr) return false;
  if (_mediaKind != PreviewKind::kStillPicture) {
    // The player was made with no sound output (VlcInstanceHolder): one is given here, without
    // waiting for a sound server. libvlc's own makes itself at once, so it is given only where
    // no server runs; ours reaches for the server on libvlc's thread, and only if it answers.
    if (VlcSoundOutput::ServerKnownAbsent()) {
      const std::string& own = VlcInstanceHolder::Instance().OwnSoundOutput();
      if (Vlc().libvlc_audio_output_set(_player, own.c_str()) != 0) {
        LOG_WARN(L"libvlc has no sound output %hs", own.c_str());
      }
    } else {
      _sound = std::make_unique<VlcSoundOutput>();
      _sound->Attach(_player);
    }
  }
  // Given before the sound server makes the stream, volume and mute are the stream's own from
  // its first sample: a server that remembers an earlier stream's (a preview silenced once,
  // muted in the mixer) would otherwise start this one so, and the start is not heard.
  ApplyVolume();
  if (_mediaKind != PreviewKind::kStillPicture && !_sound) Vlc().libvlc_audio_set_mute(_player, 0);
  _level.AwaitOutput(true);
  _sink = std::make_unique<VlcVideoSink>([this](int type) { OnSinkEvent(type); },
                                         [this] { OnSinkFrame(); });
  std::vector<int> events = kForwardedEvents;
  events.insert(events.end(), kOutputEvents.begin(), kOutputEvents.end());
  _sink->Attach(_player, events);
  Vlc().libvlc_video_set_mouse_input(_player, 0);
  Vlc().libvlc_video_set_key_input(_player, 0);
  return true;
}

bool VlcMediaPlayer::Open(const std::wstring& path, int videoWidth, int videoHeight,
                          int displayWidth, int displayHeight, int64_t startMs, int64_t stopMs) {
  libvlc_instance_t* instance = VlcInstanceHolder::Instance().WaitForInstance(kInstanceWait);
  if (instance == nullptr) return false;
  _videoWidth = videoWidth;
  _videoHeight = videoHeight;
  _displayWidth = displayWidth;
  _displayHeight = displayHeight;
  _mediaKind = PreviewKind::kVideo;
  if (path.empty() || !vlc_player_media::IsExistingFile(path)) return false;
  _mediaKind = PreviewKind::kNone;
  _mediaPath.clear();
  DropPendingReports();
  ReleasePlayer();

  _mediaPath = path;
  _mediaKind = PreviewKindOf(path);
  _startMs = startMs;
  _stopMs = stopMs;
  libvlc_media_t* media = vlc_player_media::New(instance, _mediaPath, _mediaKind, startMs, _stopMs);
  if (media == nullptr) {
    _mediaKind = PreviewKind::kNone;
    _mediaPath.clear();
    return false;
  }
  if (ShowsPictures() && (_videoWidth < 1 || _videoHeight < 1)) {
    int width = 0;
    int height = 0;
    if (!vlc_player_media::Parse(media, width, height)) {
      LOG_ERROR(L"libvlc cannot read %ls", path.c_str());
      Vlc().libvlc_media_release(media);
      _mediaKind = PreviewKind::kNone;
      _mediaPath.clear();
      return false;
    }
    _videoWidth = width;
    _videoHeight = height;
  }
  _level.Reset();
  if (!StartPlayer(media)) {
    _mediaKind = PreviewKind::kNone;
    _mediaPath.clear();
    return false;
  }
  _transport.Opened(startMs, _stopMs);
  _ownerEndMs.reset();
  if (_displayWidth < 1) _displayWidth = _videoWidth;
  if (_videoWidth < 1) _videoWidth = _displayWidth;
  if (_displayHeight < 1) _displayHeight = _videoHeight;
  if (_videoHeight < 1) _videoHeight = _displayHeight;
  _clip.SetDisplaySize(_displayWidth, _displayHeight);
  _videoWnd = true;
  if (_initialised) {
    _videoShown = 1;
    ShowVideoWindow(1);
  }
  return true;
}

void VlcMediaPlayer::Play() {
  if (_player == nullptr) return;
  // A play that starts heard silences what the last end still plays. Dropping that output joins
  // its thread, which a busy machine took tenths of a second to get to: its timer does it.
  if (_soundTail) _soundTail->Abort();
  // What shows stays until libvlc's first picture from the place: the exact frame of a paused
  // seek, which libvlc's own pictures there would otherwise replace a few frames off.
  _transport.Play();
  _paused.HoldUntilNextPicture();
  TickTime(true);
}

void VlcMediaPlayer::Cue() {
  if (_player == nullptr) return;
  _transport.Cue();
  // libvlc pauses before it has shown a picture as often as not: the picture at the start is
  // the export's frame there, as after a seek while paused.
  if (_mediaKind == PreviewKind::kVideo) ShowExactFrame(_transport.Time());
}

void VlcMediaPlayer::Pause() {
  if (_player == nullptr) return;
  _transport.Pause();
  TickTime(false);
  // A paused video is where the play head is moved to line things up with the picture.
  if (_mediaKind == PreviewKind::kVideo) {
    _paused.Prepare(_mediaPath);
  }
}

void VlcMediaPlayer::TickTime(bool playing) {
  if (m_pManager == nullptr || _mediaKind == PreviewKind::kStillPicture) return;
  if (playing) {
    m_pManager->SetTimer(this, kTickTimer, kTickMs);
  } else {
    m_pManager->KillTimer(this, kTickTimer);
  }
}

void VlcMediaPlayer::Reload() {
  // What shows stays until the new player's first picture: the frame where the play starts, or
  // libvlc's last.
  if (!_paused.Shown() && ShowsPictures()) {
    QImage shown = SinkPicture();
    if (!shown.isNull()) _paused.Keep(std::move(shown));
  }
  DropPendingReports();
  ReleaseEngine(HeldSound::kHeardOut);
  libvlc_instance_t* instance = VlcInstanceHolder::Instance().Get();
  libvlc_media_t* media = instance != nullptr ? vlc_player_media::New(instance, _mediaPath,
                                                                      _mediaKind, _startMs, _stopMs)
                                              : nullptr;
  if (media == nullptr || !StartPlayer(media)) {
    LOG_ERROR(L"libvlc cannot play %ls again", _mediaPath.c_str());
  }
}

bool VlcMediaPlayer::Stop() {
  _transport.Opened();
  _mediaKind = PreviewKind::kNone;
  _mediaPath.clear();
  DropPendingReports();
  ReleasePlayer();
  Invalidate();
  return true;
}

void VlcMediaPlayer::Close() {
  Stop();
  _clip.Clear();
  _videoWnd = false;
}

bool VlcMediaPlayer::LibvlcPaused() const {
  return _player != nullptr && Vlc().libvlc_media_player_get_state(_player) == libvlc_Paused;
}

bool VlcMediaPlayer::LibvlcPlaying() const {
  return _player != nullptr && Vlc().libvlc_media_player_is_playing(_player) != 0;
}

int64_t VlcMediaPlayer::SoundStretchHeardAtUs() const {
  return _sound ? _sound->StretchHeardAtUs() : 0;
}

int64_t VlcMediaPlayer::SoundHeardLateUs() const { return _sound ? _sound->HeardLateUs() : 0; }

int64_t VlcMediaPlayer::LibvlcTime() const {
  return _player != nullptr ? Vlc().libvlc_media_player_get_time(_player) : -1;
}

int64_t VlcMediaPlayer::GetLength() const {
  return _player != nullptr ? Vlc().libvlc_media_player_get_length(_player) : -1;
}

bool VlcMediaPlayer::SetTime(int64_t ms) {
  if (_player == nullptr || _mediaKind == PreviewKind::kStillPicture) return false;
  // Paused as the user sees it, whether libvlc has paused yet or not.
  if (_transport.Playing()) {
    DropExactFrame();
  } else {
    ShowExactFrame(ms);
  }
  _transport.Seek(ms);
  return true;
}

void VlcMediaPlayer::ShowExactFrame(int64_t ms) {
  // What shows now stays until the new exact frame comes: the previous exact frame, or the
  // picture libvlc showed, taken before a seek replaces it.
  QImage shown = _paused.Shown() ? _paused.Picture() : SinkPicture();
  DropExactFrame();
  if (_mediaKind != PreviewKind::kVideo) return;
  // Decoded at the painted size, the shape libvlc's picture is stretched to as well (a video
  // turned by its orientation tag comes from FFmpeg turned, in the other shape).
  int width = _videoWidth;
  int height = _videoHeight;
  if (!_videoRect.IsEmpty()) {
    width = static_cast<int>(_videoRect.Width());
    height = static_cast<int>(_videoRect.Height());
  }
  if (width < 1 || height < 1) return;
  _paused.ShowFrameAt(_mediaPath, ms, width, height, std::move(shown));
}

QImage VlcMediaPlayer::SinkPicture() const {
  VlcVideoSink::Frame frame;
  if (!_sink || !_sink->AcquireFrame(frame)) return {};
  QImage copy = Rgb32Picture(frame.bits, frame.width, frame.height, frame.stride).copy();
  _sink->ReleaseFrame();
  return copy;
}

void VlcMediaPlayer::DropExactFrame() {
  if (_paused.Drop()) Invalidate();
}

bool VlcMediaPlayer::SetVolume(int volume) {
  if (!_level.SetVolume(volume)) return false;
  if (_player == nullptr || _mediaKind == PreviewKind::kStillPicture) return false;
  return ApplyVolume();
}

bool VlcMediaPlayer::SetMute(bool mute) {
  if (!_level.SetMute(mute)) return true;
  return ApplyVolume();
}

VlcPlayerLevel::Output VlcMediaPlayer::LevelOutput() const { return {_player, _sound.get()}; }

bool VlcMediaPlayer::ApplyVolume() {
  if (_player == nullptr || _mediaKind == PreviewKind::kStillPicture) return true;
  return _level.Apply(LevelOutput());
}

DuiLib::LRESULT VlcMediaPlayer::OnParentWndMsg(DuiLib::HWND /*hwnd*/, DuiLib::UINT msg,
                                               DuiLib::WPARAM /*wParam*/,
                                               DuiLib::LPARAM /*lParam*/) {
  // The video is painted inside the control, so it moves with the window by itself; only the
  // area needs refreshing.
  if (msg == DuiLib::WM_WINDOWPOSCHANGING || msg == DuiLib::WM_WINDOWPOSCHANGED ||
      msg == DuiLib::WM_MOUSEMOVE) {
    RepositionVideoWindow(GetPos());
  }
  return 0;
}

void VlcMediaPlayer::ShowVideoWindow(int show) {
  if (!_initialised || (show != 0 && show != 1)) return;
  _videoShown = show;
  int page = _mediaKind == PreviewKind::kAudio ? 2 : 0;
  if (show == 1 && IsVisible() && ShowsPictures()) page = 1;
  if (GetCount() > page) SelectItem(page);
  RepositionVideoWindow(GetPos());
  Invalidate();
}

DuiLib::RECT VlcMediaPlayer::TargetRect(const DuiLib::RECT& rc) const {
  if (_playMode != 1) return rc;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  CalcCenteredFitRect(_displayWidth, _displayHeight, rc.Width(), rc.Height(), left, top, right,
                      bottom);
  return {rc.left + left, rc.top + top, rc.left + right, rc.top + bottom};
}

void VlcMediaPlayer::RepositionVideoWindow(const DuiLib::RECT& rc) {
  if (!_videoWnd) return;
  const DuiLib::RECT target = TargetRect(rc);
  const long oldWidth = _videoRect.Width();
  const long oldHeight = _videoRect.Height();
  _videoRect = target;
  _clip.SetVideoArea(target.Width(), target.Height());
  if (_clip.Empty()) return;
  if (oldWidth >= 1 && target.Width() >= 1) {
    _clip.ScaleElements(oldWidth, target.Width());
  }
  if (oldWidth != target.Width() || oldHeight != target.Height()) DrawClipWnd();
}

bool VlcMediaPlayer::DoPaint(DuiLib::HDC hDC, const DuiLib::RECT& rcPaint,
                             DuiLib::CControlUI* pStopControl) {
  if (!CTabLayoutUI::DoPaint(hDC, rcPaint, pStopControl)) return false;
  if (_videoShown != 1 || !IsVisible() || !ShowsPictures()) return true;
  const auto start = std::chrono::steady_clock::now();
  const QRect area(_videoRect.left, _videoRect.top, _videoRect.Width(), _videoRect.Height());
  bool newPicture = false;
  VlcVideoSink::Frame frame;
  if (_paused.Shown()) {
    if (!_paused.Picture().isNull() && !area.isEmpty()) {
      hDC->drawImage(area, _paused.Picture());
      if (_paintObserver != nullptr) _paintObserver->OnPicturePainted(_paused.Picture());
    }
  } else if (_sink && !area.isEmpty() && _sink->AcquireFrame(frame)) {
    const QImage picture = Rgb32Picture(frame.bits, frame.width, frame.height, frame.stride);
    // The picture has the video's own size unless libvlc could not tell it; then libvlc scaled
    // it into the decoder's buffer (386 rows for 360, 1090 for 1080): every row belongs to the
    // picture, and its shape is the video's, not the buffer's.
    if (picture.size() == area.size()) {
      hDC->drawImage(area.topLeft(), picture);
    } else {
      hDC->drawImage(area, picture);
    }
    if (_paintObserver != nullptr) _paintObserver->OnPicturePainted(picture);
    _sink->ReleaseFrame();
    if (frame.serial != _lastPaintedSerial) {
      if (_framesPainted == 0) _firstPaintedSerial = frame.serial;
      _lastPaintedSerial = frame.serial;
      ++_framesPainted;
      newPicture = true;
    }
  }
  const QImage& captions = _clip.Picture();
  if (!_clip.Empty() && !captions.isNull()) hDC->drawImage(area.topLeft(), captions);
  if (newPicture && _paintObserver != nullptr) {
    _paintObserver->OnNewPicturePaintTime(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  return true;
}

uint64_t VlcMediaPlayer::GetFramesDecoded() const {
  return _framesDecodedBefore + (_sink ? _sink->FramesDecoded() : 0);
}

QSize VlcMediaPlayer::MeasureText(const std::wstring& text) const {
  return _clip.MeasureText(text);
}

std::string VlcMediaPlayer::AddClipText(const DuiLib::RECT& rc, const std::wstring& text) {
  if (!_videoWnd) return {};
  std::string id = _clip.AddClipText(rc, text);
  ShowVideoWindow(_videoShown);
  DrawClipWnd();
  return id;
}

bool VlcMediaPlayer::SetClipElementText(const std::string& id, const std::wstring& text) {
  return _videoWnd && _clip.SetClipElementText(id, text);
}

void VlcMediaPlayer::SetTextFont(const std::wstring& font, int size, int colour, int alpha,
                                 bool redraw) {
  if (_clip.SetTextFont(font, size, colour, alpha) && redraw && !_clip.Empty()) DrawClipWnd();
}

bool VlcMediaPlayer::SetClipElementRect(const std::string& id, const DuiLib::RECT& rc) {
  return _videoWnd && _clip.SetClipElementRect(id, rc);
}

bool VlcMediaPlayer::RemoveClipElement(const std::string& id) {
  if (!_videoWnd || !_clip.RemoveClipElement(id)) return false;
  if (!_clip.Empty()) {
    DrawClipWnd();
  } else {
    Invalidate();
  }
  return true;
}

std::wstring VlcMediaPlayer::GetClipElementText(const std::string& id) const {
  return _clip.GetClipElementText(id);
}

void VlcMediaPlayer::DrawClipWnd() {
  if (!_videoWnd || _clip.Empty() || !IsVisible() || GetWidth() <= 0 || GetHeight() <= 0) {
    return;
  }
  _clip.Draw(_videoRect.Width(), _videoRect.Height());
  Invalidate();
}
