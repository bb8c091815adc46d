#include "ui/VlcMediaPlayer.h"

#include "base/FormatUtil.h"
#include "base/Logger.h"
#include "duilib/UIButton.h"
#include "duilib/UIHorizontalLayout.h"
#include "duilib/UIManager.h"
#include "duilib/UIVerticalLayout.h"
#include "media/PreviewKind.h"
#include "media/VideoFrameAt.h"
#include "media/VlcInstanceHolder.h"
#include "media/VlcLibrary.h"
#include "media/VlcSoundOutput.h"
#include "media/VlcVideoSink.h"
#include "platform/Unicode.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace {

constexpr DuiLib::UINT kEventTimerBase = 1000000;
// The owner hears the time this often while playing: libvlc tells it four times a second, and
// the play head, the captions and the mute ranges would move in quarter-second steps.
constexpr DuiLib::UINT kTickTimer = kEventTimerBase - 1;
constexpr DuiLib::UINT kTickMs = 40;
// After a play's end, the player is made ready for the next play once the end's report is over.
constexpr DuiLib::UINT kPrimeTimer = kEventTimerBase - 2;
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
// Parsing runs on libvlc's thread; the UI waits at most this long for it. A local file parses in
// a fraction of a second; on a machine busy with other work it has taken over five, and a file
// that opens late is better than one refused as unreadable, so the bound is where a person would
// give up on it, not where a quiet machine is done.
constexpr int kParseTimeoutMs = 20000;

// A media option of a time, as libvlc takes it: ":name=" and seconds with three decimals.
std::string TimeOption(const char* name, int64_t ms) {
  std::string option(1, ':');
  option += name;
  option += '=';
  option += std::to_string(ms / 1000);
  option += '.';
  option += std::to_string(1000 + ms % 1000).substr(1);
  return option;
}

// libvlc is made once the main window stands; a preview asked for before that waits for it
// rather than failing unheard. Loading the plug-ins takes about a second on a quiet machine.
constexpr std::chrono::milliseconds kInstanceWait{30000};
// Longer than a block of sound of the common codecs (AAC's 1,024 samples are 21 ms at 48 kHz,
// 23 ms at 44.1 kHz), shorter than a frame of video at 25 frames a second.
constexpr int64_t kSoundLeadInMs = 30;

struct ParseWait {
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
};

void OnParsed(const libvlc_event_t* /*event*/, void* user) {
  auto* wait = static_cast<ParseWait*>(user);
  std::lock_guard<std::mutex> guard(wait->lock);
  wait->done = true;
  wait->changed.notify_all();
}

// Reads the media's tracks; false when libvlc cannot read the file or finds nothing in it.
bool ParseMedia(libvlc_media_t* media, int& width, int& height) {
  ParseWait wait;
  libvlc_event_manager_t* events = Vlc().libvlc_media_event_manager(media);
  Vlc().libvlc_event_attach(events, libvlc_MediaParsedChanged, OnParsed, &wait);
  bool started =
      Vlc().libvlc_media_parse_with_options(media, libvlc_media_parse_local, kParseTimeoutMs) == 0;
  if (started) {
    std::unique_lock<std::mutex> guard(wait.lock);
    wait.changed.wait_for(guard, std::chrono::milliseconds(kParseTimeoutMs + 1000),
                          [&] { return wait.done; });
  }
  // Detaching takes libvlc's event lock: OnParsed is not running once this returns.
  Vlc().libvlc_event_detach(events, libvlc_MediaParsedChanged, OnParsed, &wait);
  if (!started || Vlc().libvlc_media_get_parsed_status(media) != libvlc_media_parsed_status_done) {
    return false;
  }
  libvlc_media_track_t** tracks = nullptr;
  const unsigned count = Vlc().libvlc_media_tracks_get(media, &tracks);
  for (unsigned i = 0; i < count; ++i) {
    if (tracks[i]->i_type == libvlc_track_video && tracks[i]->video != nullptr) {
      width = static_cast<int>(tracks[i]->video->i_width);
      height = static_cast<int>(tracks[i]->video->i_height);
      break;
    }
  }
  Vlc().libvlc_media_tracks_release(tracks, count);
  return count > 0;
}

// A 32-bit RGB picture over pixels owned elsewhere; a copy of it outlives them.
QImage Rgb32Picture(const unsigned char* bits, int width, int height, int stride) {
  return QImage(bits, width, height, stride, QImage::Format_RGB32);
}

bool IsExistingMediaFile(const std::wstring& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(platform::WideToUtf8String(path), error);
}

}  // namespace

VlcMediaPlayer::VlcMediaPlayer() {
  // Its page was built: libvlc is made now, in the background, rather than at the first open.
  VlcInstanceHolder::Instance().Want();
}

VlcMediaPlayer::~VlcMediaPlayer() {
  // As Close, without asking the window for a repaint or its timers: it may be going away first.
  _frameReader.reset();
  _still.reset();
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
  if (type == libvlc_MediaPlayerPlaying && !_stillUntilPicture && _transport.Playing()) {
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
    _levelPending = _transport.Playing();
    // Known once libvlc plays: where a media without a stop time ends.
    if (_stopMs <= 0 && _player != nullptr) {
      const int64_t length = Vlc().libvlc_media_player_get_length(_player);
      _transport.SetEnd(length > 0 ? length : -1);
    }
  }
  if (IsOutputEvent(type)) {
    KeepOutputLevel();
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
    heard = _transport.Accept(PreviewTransport::Report::kEnded);
    if (heard) {
      type = libvlc_MediaPlayerEndReached;
      TickTime(false);
      if (_mediaKind == PreviewKind::kVideo) ShowExactFrame(_transport.Time());
      // Made anew from the window's loop, not from inside the old player's report.
      if (m_pManager) m_pManager->SetTimer(this, kPrimeTimer, 1);
    }
  }
  if (heard && _eventCallback != nullptr) _eventCallback(type, _eventUser);
}

void VlcMediaPlayer::KeepOutputLevel() {
  if (_player == nullptr || _sound || _mediaKind == PreviewKind::kStillPicture || !_levelPending ||
      !_transport.Playing()) {
    return;
  }
  const int reported = Vlc().libvlc_audio_get_volume(_player);
  // -1: no output at the moment; the next one reports again.
  if (reported < 0) return;
  // The output made for this play is given the level set here once, however the sound server
  // came to another (it gives a new stream the volume and mute an earlier one had, and libvlc
  // keeps what it reports; the mute ranges are volume 0, so libvlc's own mute is never wanted).
  // After that the mixer is the user's: a change made there during the play stays.
  _levelPending = false;
  if (Vlc().libvlc_audio_get_mute(_player) == 1) Vlc().libvlc_audio_set_mute(_player, 0);
  if (reported != (_muted ? 0 : _volume)) ApplyVolume();
}

void VlcMediaPlayer::OnSinkFrame() {
  if (_still && _stillUntilPicture) {
    _stillUntilPicture = false;
    _still.reset();
  }
  if (_still) return;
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

void VlcMediaPlayer::ReleaseEngine(bool atItsEnd) {
  if (_player == nullptr) return;
  // What is queued for the sound server goes unheard, and libvlc stops without waiting for it;
  // at the media's end what the server holds is the play's last moment, which is heard out.
  if (_sound && !atItsEnd) _sound->Abort();
  // Stopping joins libvlc's decoding and output threads; after it no picture arrives.
  Vlc().libvlc_media_player_stop(_player);
  _framesDecodedBefore += _sink ? _sink->FramesDecoded() : 0;
  _sink.reset();
  Vlc().libvlc_media_player_release(_player);
  _player = nullptr;
  _sound.reset();
}

libvlc_media_t* VlcMediaPlayer::NewMedia(libvlc_instance_t* instance, int64_t startMs) const {
  libvlc_media_t* media =
      Vlc().libvlc_media_new_path(instance, platform::WideToUtf8String(_mediaPath).c_str());
  if (media == nullptr || _mediaKind == PreviewKind::kStillPicture) return media;
  if (startMs > 0) {
    // libvlc starts there itself, before its first picture. A seek issued once it reports
    // playing can be overtaken by the position its playing thread reports next (on a busy
    // machine the time then stayed 0 although the picture moved on).
    Vlc().libvlc_media_add_option(media, TimeOption("start-time", startMs).c_str());
  }
  if (_stopMs > startMs) {
    // Ended by libvlc's own clock: a stop the window's thread makes when it hears the time
    // comes a quarter of a second late at best (libvlc tells the time four times a second),
    // and later still while a busy machine keeps that thread waiting.
    Vlc().libvlc_media_add_option(media, TimeOption("stop-time", _stopMs).c_str());
  }
  return media;
}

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
  _levelPending = true;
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
  if (path.empty() || !IsExistingMediaFile(path)) return false;
  _mediaKind = PreviewKind::kNone;
  _mediaPath.clear();
  DropPendingReports();
  ReleasePlayer();

  _mediaPath = path;
  _mediaKind = PreviewKindOf(path);
  _startMs = startMs;
  _stopMs = stopMs;
  libvlc_media_t* media = NewMedia(instance, startMs);
  if (media == nullptr) {
    _mediaKind = PreviewKind::kNone;
    _mediaPath.clear();
    return false;
  }
  if (ShowsPictures() && (_videoWidth < 1 || _videoHeight < 1)) {
    int width = 0;
    int height = 0;
    if (!ParseMedia(media, width, height)) {
      LOG_ERROR(L"libvlc cannot read %ls", path.c_str());
      Vlc().libvlc_media_release(media);
      _mediaKind = PreviewKind::kNone;
      _mediaPath.clear();
      return false;
    }
    _videoWidth = width;
    _videoHeight = height;
  }
  _volume = 100;
  _muted = false;
  if (!StartPlayer(media)) {
    _mediaKind = PreviewKind::kNone;
    _mediaPath.clear();
    return false;
  }
  _transport.Opened(startMs, _stopMs);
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
  // What shows stays until libvlc's first picture from the place: the exact frame of a paused
  // seek, which libvlc's own pictures there would otherwise replace a few frames off.
  _transport.Play();
  _stillUntilPicture = _still.has_value();
  TickTime(true);
}

void VlcMediaPlayer::Pause() {
  if (_player == nullptr) return;
  _transport.Pause();
  TickTime(false);
  // A paused video is where the play head is moved to line things up with the picture.
  if (_mediaKind == PreviewKind::kVideo) {
    FrameReader().Prepare(_mediaPath);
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

// A player that could not be made again (Reload) leaves none: nothing plays.
void VlcMediaPlayer::Engine::Start() {
  if (_owner._player != nullptr) Vlc().libvlc_media_player_play(_owner._player);
}

void VlcMediaPlayer::Engine::SetPause(bool pause) {
  if (_owner._player != nullptr) Vlc().libvlc_media_player_set_pause(_owner._player, pause ? 1 : 0);
}

void VlcMediaPlayer::Engine::Seek(int64_t ms) {
  // libvlc drops every block of sound that starts before the place it seeks to, and with it the
  // start of the one that holds the place (up to 21 ms of AAC, more of other codecs): it is
  // sent a little before, so that the sound is heard from the place, with the picture.
  if (_owner._player != nullptr) {
    Vlc().libvlc_media_player_set_time(_owner._player, std::max<int64_t>(ms - kSoundLeadInMs, 0));
  }
}

int64_t VlcMediaPlayer::Engine::Time() const {
  return _owner._player != nullptr ? Vlc().libvlc_media_player_get_time(_owner._player) : -1;
}

void VlcMediaPlayer::Engine::Reload() { _owner.Reload(); }

bool VlcMediaPlayer::Engine::Moved() const {
  if (_owner._player == nullptr) return false;
  // libvlc tells its time four times a second: sound handed over says it played sooner.
  return Vlc().libvlc_media_player_get_time(_owner._player) > _owner._startMs ||
         (_owner._sound && _owner._sound->Handed());
}

void VlcMediaPlayer::Reload() {
  // What shows stays until the new player's first picture: the frame where the play starts, or
  // libvlc's last.
  if (!_still && ShowsPictures()) {
    QImage shown = SinkPicture();
    if (!shown.isNull()) _still = StillPicture{std::move(shown), false};
  }
  DropPendingReports();
  ReleaseEngine(true);
  libvlc_instance_t* instance = VlcInstanceHolder::Instance().Get();
  libvlc_media_t* media = instance != nullptr ? NewMedia(instance, _startMs) : nullptr;
  if (media == nullptr || !StartPlayer(media)) {
    LOG_ERROR(L"libvlc cannot play %ls again", _mediaPath.c_str());
  }
}

int64_t VlcMediaPlayer::Engine::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void VlcMediaPlayer::Engine::HoldSound() {
  if (_owner._mediaKind == PreviewKind::kStillPicture || _owner._player == nullptr) return;
  // Silent at once, even where libvlc is still handing over the end of the file, and through a
  // seek while paused, where libvlc decodes at the new place and plays it for a moment.
  if (_owner._sound) {
    _owner._sound->Hold();
  } else {
    Vlc().libvlc_audio_set_mute(_owner._player, 1);
  }
}

void VlcMediaPlayer::Engine::ReleaseSound() {
  if (_owner._mediaKind == PreviewKind::kStillPicture || _owner._player == nullptr) return;
  if (_owner._sound) {
    _owner._sound->Release();
  } else {
    // The mute ranges are volume 0: libvlc's own mute is only ever the pause's.
    Vlc().libvlc_audio_set_mute(_owner._player, 0);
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
  QImage shown = _still ? _still->picture : SinkPicture();
  DropExactFrame();
  if (_mediaKind == PreviewKind::kVideo && RequestExactFrame(ms)) {
    _still = StillPicture{std::move(shown), false};
  }
}

QImage VlcMediaPlayer::SinkPicture() const {
  VlcVideoSink::Frame frame;
  if (!_sink || !_sink->AcquireFrame(frame)) return {};
  QImage copy = Rgb32Picture(frame.bits, frame.width, frame.height, frame.stride).copy();
  _sink->ReleaseFrame();
  return copy;
}

bool VlcMediaPlayer::RequestExactFrame(int64_t ms) {
  // Decoded at the painted size, the shape libvlc's picture is stretched to as well (a video
  // turned by its orientation tag comes from FFmpeg turned, in the other shape).
  int width = _videoWidth;
  int height = _videoHeight;
  if (!_videoRect.IsEmpty()) {
    width = static_cast<int>(_videoRect.Width());
    height = static_cast<int>(_videoRect.Height());
  }
  if (width < 1 || height < 1) return false;
  FrameReader().Request({_mediaPath, ms, width, height});
  return true;
}

VideoFrameReader& VlcMediaPlayer::FrameReader() {
  if (!_frameReader) {
    _frameReader = std::make_unique<VideoFrameReader>(
        [this](VideoFrameReader::Picture& picture) { OnExactFrame(picture); });
  }
  return *_frameReader;
}

void VlcMediaPlayer::OnExactFrame(VideoFrameReader::Picture& picture) {
  _still.reset();
  // No frame could be read there: libvlc's picture is the best there is.
  if (!picture.rgb32.empty()) {
    _still = StillPicture{
        Rgb32Picture(picture.rgb32.data(), picture.width, picture.height, picture.width * 4).copy(),
        true};
  }
  RepaintVideo();
}

void VlcMediaPlayer::DropExactFrame() {
  _stillUntilPicture = false;
  if (_frameReader) _frameReader->Cancel();
  if (!_still) return;
  _still.reset();
  Invalidate();
}

bool VlcMediaPlayer::SetVolume(int volume) {
  if (static_cast<unsigned>(volume) > 500) return false;
  _volume = volume;
  if (_player == nullptr || _mediaKind == PreviewKind::kStillPicture) return false;
  return ApplyVolume();
}

bool VlcMediaPlayer::SetMute(bool mute) {
  if (mute == _muted) return true;
  // The volume to come back to is the one set last, never libvlc's answer: before its audio
  // output exists libvlc answers -1 or 0, and the sound would not come back.
  _muted = mute;
  return ApplyVolume();
}

bool VlcMediaPlayer::ApplyVolume() {
  if (_player == nullptr || _mediaKind == PreviewKind::kStillPicture) return true;
  _appliedVolume = _muted ? 0 : _volume;
  if (_sound) {
    _sound->SetLevel(_appliedVolume);
    return true;
  }
  return Vlc().libvlc_audio_set_volume(_player, _appliedVolume) == 0;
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
  if (_still) {
    if (!_still->picture.isNull() && !area.isEmpty()) {
      hDC->drawImage(area, _still->picture);
      if (_paintObserver != nullptr) _paintObserver->OnPicturePainted(_still->picture);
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
