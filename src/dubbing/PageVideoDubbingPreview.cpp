// The preview: at every time change of the video the muting, the subtitle overlay, the music and
// the clips follow the video's time; the play head and the video follow each other.
#include "base/Encoding.h"
#include "dubbing/IDubbingPageHost.h"
#include "dubbing/PageVideoDubbing.h"
#include "dubbing/PreviewPlanner.h"
#include "dubbing/PreviewPlayerPrep.h"
#include "dubbing/TimeAxisMath.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/UIEdit.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "media/QvMediaPlayer.h"
#include "ui/VlcMediaPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

using namespace DuiLib;

namespace {

int64_t PlaybackPosition(const QvMediaPlayer& player) {
  int32_t current = 0;
  int32_t stop = 0;
  if (!player._media || !player._playback || player._playback->GetPositions(&current, &stop) != 0)
    return 0;
  return current;
}

int64_t MonotonicNowUs() {
  // steady_clock is CLOCK_MONOTONIC here, as libvlc's clock and GStreamer's system clock are.
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

preview::ClipPlayerState ClipPlayerStateOf(const QvMediaPlayer& player) {
  using Stage = preview::ClipPlayerState::Stage;
  preview::ClipPlayerState state;
  int32_t current = 0;
  int32_t stop = 0;
  const bool read =
      player._media && player._playback && player._playback->GetPositions(&current, &stop) == 0;
  state.currentMs = read ? current : 0;
  if (!player.IsPlaying()) {
    state.stage = Stage::kStanding;
  } else {
    state.stage = read && current >= stop ? Stage::kEnded : Stage::kPlaying;
  }
  return state;
}

void SeekAndVolume(QvMediaPlayer& player, bool seek, int64_t position, int volume) {
  if (!player._media || !player._playback) return;
  player._playback->SetVolume(volume);
  if (seek) player._playback->Seek(static_cast<int32_t>(position));
}

}  // namespace

bool CPageVideoDubbing::IsVideoPlaying() const {
  return GetPreviewPlayer() && GetPreviewPlayer()->IsPlaying();
}

int64_t CPageVideoDubbing::VideoTime() const {
  return GetPreviewPlayer() ? GetPreviewPlayer()->GetTime() : -1;
}

void CPageVideoDubbing::UpdatePlayTime(int64_t time, int lengthMs) {
  // The length reads as the ruler shows the video's end; the time keeps its whole seconds, as
  // the play head stands between the ruler's.
  const int64_t length = lengthMs > 0 ? lengthMs : (Video() ? Video()->duration : 0);
  CPageBody::UpdatePlayTime(time, length > 0 ? static_cast<int>(std::min<int64_t>(
                                                   timeaxis::ShownLengthMs(length), INT32_MAX))
                                             : lengthMs);
  if (!_timeAxis || !_player) return;
  ApplyPreviewMuting(time);
  ShowSubtitlesAt(time);
  SyncBgMusicPlayer(time);
  SyncClipPlayers(time);
}

void CPageVideoDubbing::ApplyPreviewMuting(int64_t t) {
  MufflingElementMap muffling;
  AudioElementMap clips;
  _timeAxis->GetMufflingElements(muffling);
  _timeAxis->GetAudioElements(clips);
  auto* opt = Find<COptionUI>(L"opt_muffling_at_audio");
  _player->SetMute(preview::ShouldMute(t, muffling, clips, opt && opt->IsSelected()));
}

void CPageVideoDubbing::ShowSubtitlesAt(int64_t t) {
  if (!_player || !_timeAxis || !Video()) return;
  SubtitleElementMap subtitles;
  _timeAxis->GetSubtitleElements(subtitles);
  const std::wstring text = preview::SubtitleTextAt(t, subtitles);
  const auto rectFor = [this](const std::wstring& shown) {
    const QSize size = _player->MeasureText(shown);
    const preview::Rect r = preview::CalcSubtitleRect(size.width(), size.height(),
                                                      Video()->realWidth, Video()->realHeight);
    return RECT{r.left, r.top, r.right, r.bottom};
  };
  // A caption placed before the player had its video area was measured against nothing and
  // is not drawn: once the area is there (or has another width), it is placed again.
  const int area = _player->ClipOverlay().AreaWidth();
  if (!_overlayTexts.empty()) {
    auto it = _overlayTexts.begin();
    if (it->second == text && _overlayPlacedWidth == area) return;
    _overlayPlacedWidth = area;
    if (!text.empty()) {
      _player->SetClipElementText(it->first, text);
      _player->SetClipElementRect(it->first, rectFor(text));
      _player->DrawClipWnd();
      it->second = text;
      return;
    }
    _player->RemoveClipElement(it->first);
    _overlayTexts.clear();
    _player->DrawClipWnd();
    return;
  }
  if (text.empty()) return;
  _overlayPlacedWidth = area;
  const std::string element = _player->AddClipText(rectFor(text), text);
  if (!element.empty()) _overlayTexts[element] = text;
  _player->DrawClipWnd();
}

int CPageVideoDubbing::OnSubtitlesChanged(std::string&, std::string&, int) {
  // The overlay shows what the subtitles say at the play head, at once after any change.
  if (_timeAxis) ShowSubtitlesAt(_timeAxis->GetPlayPos());
  return 0;
}

void CPageVideoDubbing::SyncBgMusicPlayer(int64_t t) {
  if (!_bgMusicPlayer) return;
  auto* delay = Find<CEditUI>(L"edit_bgm_delay");
  auto* volume = Find<CSliderUI>(L"slider_bgm_vol");
  const std::wstring delayText = delay ? std::wstring(delay->GetText()) : L"0";
  // Its own length: its player's stop reads as the stop set for the picture's end.
  const int64_t duration = _bgMusicPlayer->_duration;
  const preview::MusicStep step = preview::PlanMusic(
      t, delayText, duration, PlaybackPosition(*_bgMusicPlayer), volume ? volume->GetValue() : 100,
      IsVideoPlaying(), _bgMusicPlayer->IsPlaying());
  IJdMediaPlayback* playback = _bgMusicPlayer->_media ? _bgMusicPlayer->_playback : nullptr;
  const int64_t stop = preview::MusicStopAt(t, delayText, duration, GetPlayEndTime());
  int32_t current = 0;
  int32_t stopNow = 0;
  const bool read = playback && playback->GetPositions(&current, &stopNow) == 0;
  // Set while it stands (or with a seek that flushes it anyway): a flush while it plays is a hole.
  const bool newStop = read && duration > 0 && stopNow != stop && !_bgMusicPlayer->IsPlaying();
  if (playback && (newStop || (step.seek && duration > 0))) {
    playback->SetVolume(step.volume);
    playback->SetPlayRange(static_cast<int32_t>(step.seek ? step.seekTo : current),
                           static_cast<int32_t>(stop));
  } else if (step.setVolume) {
    SeekAndVolume(*_bgMusicPlayer, step.seek, step.seekTo, step.volume);
  }
  if (step.play) {
    _bgMusicPlayer->Play();
  } else {
    _bgMusicPlayer->Pause();
  }
}

bool CPageVideoDubbing::PlayPreview(bool play) {
  // Music chosen a moment ago is still being made ready off the window's thread: the play waits
  // for it, so that picture, sound and music start together rather than the music a few tenths
  // behind, from its start.
  if (play && !_playAwaitsMusic && _player && !IsVideoPlaying() && _playerPrep &&
      _playerPrep->Pending(kMusicKey)) {
    _playAwaitsMusic = true;
    if (GetManager() != nullptr) GetManager()->SetTimer(this, kMusicWaitTimer, kMusicWaitMs);
    return true;
  }
  if (_playAwaitsMusic) {
    _playAwaitsMusic = false;
    if (GetManager() != nullptr) GetManager()->KillTimer(this, kMusicWaitTimer);
  }
  // A paused video resumes at once, from the play head, as does one made ready after an end whose
  // pause has not landed: the music starts with it, from there, rather than at the video's first
  // report of its time, a tick later and that much behind the picture. A video that starts anew
  // (opening, or ended) takes a moment to play, and the music waits for its reports.
  const bool resumes =
      play && _player && !IsVideoPlaying() && (_player->LibvlcPaused() || _player->LibvlcPlaying());
  CPageBody::PlayPreview(play);
  if (resumes && IsVideoPlaying()) SyncBgMusicPlayer(VideoTime());
  return true;
}

void CPageVideoDubbing::StartPlayAwaitingMusic() {
  if (!_playAwaitsMusic) return;
  PlayPreview(true);
}

void CPageVideoDubbing::SyncClipPlayers(int64_t t) {
  AudioElementMap clips;
  _timeAxis->GetAudioElements(clips);
  const bool playing = IsVideoPlaying();
  // The picture's sound started over (a seek while it plays): the clips playing stop, and start
  // again where the picture now is.
  if (playing && _player &&
      _heardClock.Note(VideoTime(), MonotonicNowUs(), _player->SoundStretchHeardAtUs(),
                       _player->SoundHeardLateUs())) {
    for (auto& [id, player] : _clipPlayers)
      if (player) player->Pause();
  }
  // A clip taken off the time axis is silent at once, whether playing or on its way.
  for (auto it = _clipPlayers.begin(); it != _clipPlayers.end();) {
    const auto clip = clips.find(it->first);
    if (clip != clips.end() && clip->second) {
      ++it;
      continue;
    }
    if (it->second) it->second->Stop();
    it = _clipPlayers.erase(it);
  }
  if (_playerPrep) {
    for (const std::string& key : _playerPrep->PendingKeys()) {
      if (key.rfind(kClipKeyPrefix, 0) != 0) continue;
      const auto clip = clips.find(key.substr(std::char_traits<char>::length(kClipKeyPrefix)));
      if (clip == clips.end() || !clip->second) _playerPrep->Cancel(key);
    }
  }
  for (const auto& [id, clip] : clips)
    if (clip) StepClipPlayer(id, *clip, t, playing);
}

void CPageVideoDubbing::StepClipPlayer(const std::string& id, const AudioElementData& clip,
                                       int64_t t, bool playing) {
  using Action = preview::ClipPlayerStep::Action;
  const std::string key = kClipKeyPrefix + id;
  const auto found = _clipPlayers.find(id);
  QvMediaPlayer* player = found != _clipPlayers.end() ? found->second.get() : nullptr;
  preview::ClipPlayerState state;
  if (_playerPrep && _playerPrep->Pending(key)) {
    state.stage = preview::ClipPlayerState::Stage::kPreparing;
  } else if (player) {
    state = ClipPlayerStateOf(*player);
  }
  const preview::ClipPlayerStep step = preview::PlanClipPlayer(t, clip, state, playing);
  if (player && player->_playback) player->_playback->SetVolume(step.volume);
  switch (step.action) {
    case Action::kKeep:
      return;
    case Action::kPrepare:
      PlayerPrep().Prepare(key, clip._filePath, static_cast<int32_t>(step.fromMs));
      return;
    case Action::kStand:
      player->Pause();
      SeekAndVolume(*player, true, step.fromMs, step.volume);
      return;
    case Action::kStart:
      // Until a report of the new place came, the start waits for the next tick.
      if (!_heardClock.Settled()) return;
      player->PlayFrom(static_cast<int32_t>(step.fromMs),
                       VideoHeardAtUs(clip._begin + step.fromMs));
      return;
    case Action::kDrop:
      player->Stop();
      _clipPlayers.erase(id);
      return;
  }
}

int64_t CPageVideoDubbing::VideoHeardAtUs(int64_t videoMs) const {
  if (const std::optional<int64_t> at = _heardClock.HeardAtUs(videoMs)) return *at;
  return MonotonicNowUs() + (videoMs - std::max<int64_t>(VideoTime(), 0)) * 1000;
}

CPreviewPlayerPrep& CPageVideoDubbing::PlayerPrep() {
  if (!_playerPrep) {
    _playerPrep = std::make_unique<CPreviewPlayerPrep>(
        [this](const std::string& key, std::unique_ptr<QvMediaPlayer> player) {
          OnPlayerReady(key, std::move(player));
        });
  }
  return *_playerPrep;
}

void CPageVideoDubbing::OnPlayerReady(const std::string& key,
                                      std::unique_ptr<QvMediaPlayer> player) {
  if (key == kMusicKey) {
    _bgMusicPlayer = std::move(player);
    if (_playAwaitsMusic) {
      StartPlayAwaitingMusic();
      return;
    }
    // Standing where the play head is, or joining the picture that already plays.
    if (_timeAxis && _player)
      SyncBgMusicPlayer(IsVideoPlaying() ? VideoTime() : _timeAxis->GetPlayPos());
    return;
  }
  _clipPlayers[key.substr(std::char_traits<char>::length(kClipKeyPrefix))] = std::move(player);
  if (_timeAxis && _player) SyncClipPlayers(_timeAxis->GetPlayPos());
}

void CPageVideoDubbing::SetVideoVolume(int value, int source) {
  if (auto* slider = Find<CSliderUI>(L"slider_vol")) {
    slider->SetToolTip(std::to_wstring(value).c_str());
    slider->SetValue(value);
  }
  if (auto* slider = Find<CSliderUI>(L"slider_video_vol")) slider->SetValue(value);
  if (source != 3)
    if (auto* edit = Find<CEditUI>(L"edit_video_vol")) {
      edit->SetText(std::to_wstring(value).c_str());
      edit->SetSel(-1, -1);
    }
  _volume = value;
  if (_player) _player->SetVolume(preview::VideoPlayerVolume(value));
}

void CPageVideoDubbing::ApplyVideoVolume() {
  // The export reads the volume from this slider; the player's own volume control shows it too.
  auto* chosen = Find<CSliderUI>(L"slider_video_vol");
  SetVideoVolume(chosen ? chosen->GetValue() : 100, 3);
}

void CPageVideoDubbing::OpenPreview(const ToolFileInfoPtr& record) {
  // The player opens (again, at the end too) at libvlc's own volume and the page base's 100.
  CPageBody::OpenPreview(record);
  ApplyVideoVolume();
}

void CPageVideoDubbing::OnPlayerPlaying() {
  // The page base shows libvlc's volume, which is not the chosen one and reads 0 before the
  // audio output exists.
  CPageBody::OnPlayerPlaying();
  ApplyVideoVolume();
}

void CPageVideoDubbing::FollowVideoTime(int64_t v, bool checkDragging) {
  if (!_timeAxis || v < 0) return;
  if (checkDragging && _timeAxis->IsDraggingPlayHead()) return;
  if (v == _timeAxis->GetPlayPos()) return;
  _timeAxis->SetPlayPos(static_cast<int>(v), false);
  _timeAxis->UpdatePlayHead();
  const int perTick = _timeAxis->GetMsPerTick();
  if (perTick > 0) _timeAxis->ScrollToShow(static_cast<int>(v * 90 / perTick));
}

void CPageVideoDubbing::OnPlayerTimeChanged() {
  CPageBody::OnPlayerTimeChanged();
  FollowVideoTime(VideoTime(), true);
}

void CPageVideoDubbing::OnPlayerEndReached() {
  CPageBody::OnPlayerEndReached();
  // The preview stands at its start: the play head goes with it, so that what is added next
  // lands where the time label says, and the music and the clips stop with the video.
  if (GetPreviewPlayer()) FollowVideoTime(GetPlayStartTime(), false);
  PauseMusicAndClips();
}

bool CPageVideoDubbing::OnProgressChanged() {
  CPageBody::OnProgressChanged();
  if (_sliderProgress && Video())
    FollowVideoTime(Video()->duration * _sliderProgress->GetValue() / 100, false);
  return true;
}

bool CPageVideoDubbing::OnVolumeChanged() {
  // The page base would hand the slider's value to libvlc as it is.
  if (_sliderVol) SetVideoVolume(_sliderVol->GetValue(), 1);
  return true;
}

void CPageVideoDubbing::OnPlayerPaused() {
  CPageBody::OnPlayerPaused();
  PauseMusicAndClips();
  // The music stands where the video stopped, so that the next play only resumes it: a seek at
  // the click has it decode its first blocks again first, which a busy machine takes its time to.
  if (!IsVideoPlaying()) SyncBgMusicPlayer(VideoTime());
}

void CPageVideoDubbing::PauseMusicAndClips() {
  if (_bgMusicPlayer) _bgMusicPlayer->Pause();
  for (auto& [id, player] : _clipPlayers)
    if (player) player->Pause();
}
