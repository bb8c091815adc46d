#pragma once

#include "duilib/UITabLayout.h"
#include "media/PreviewKind.h"
#include "media/PreviewTransport.h"
#include "ui/VlcClipOverlay.h"
#include "ui/VlcPausedPicture.h"
#include "ui/VlcPlayerLevel.h"
#include "ui/VlcTransportEngine.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_t;
class VlcSoundOutput;
class VlcVideoSink;

// The preview of video, audio and still pictures on the tool pages and the dubbing page, by the
// skin class "VlcMediaPlayerCtrl". libvlc decodes the video into memory and the control paints
// the pictures itself, with the captions over them; tab page 1 is the area under the video,
// page 2 the music picture shown while audio plays, page 0 nothing.
//
// Play, pause and seek go through the control (PreviewTransport): the owner hears what the user
// asked, not libvlc's late reports of it. libvlc's events reach _eventCallback on the UI thread
// as control timers 1000000 + type, less the reports of a state the user has already left. A
// play's end (libvlc's end, its stop after it, or an error) comes once, as the end reached, with
// the preview already paused at its start and the picture there on its way.
class VlcMediaPlayer : public DuiLib::CTabLayoutUI {
 public:
  using EventCallback = void (*)(int eventType, void* user);
  using ClipChangedCallback = void (*)(void* user);

  VlcMediaPlayer();
  ~VlcMediaPlayer() override;

  DuiLib::LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
  void SetPos(DuiLib::RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void Init() override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(DuiLib::LPCTSTR pstrName, DuiLib::LPCTSTR pstrValue) override;
  bool DoPaint(DuiLib::HDC hDC, const DuiLib::RECT& rcPaint,
               DuiLib::CControlUI* pStopControl) override;

  // Opens a file, not started yet; sizes of 0 or less count as not given. Played, it starts
  // at startMs and, when stopMs lies after it, libvlc ends it there (the end-reached event).
  bool Open(const std::wstring& path, int videoWidth, int videoHeight, int displayWidth,
            int displayHeight, int64_t startMs = 0, int64_t stopMs = -1);
  // Plays from where the preview stands; from a pause, a seek or the start of an Open alike the
  // sound is heard from the first moment, with the picture.
  void Play();
  void Pause();
  // The media just opened is started silent and paused as soon as it plays: its first picture
  // shows, and the first play resumes it at once.
  void Cue();
  // Where the owner's play ends now (-1: not known yet). Where that is not where the media was
  // opened to end (its range was narrowed since, its length was not known), the control ends the
  // play when the time gets there, as at the media's own end; at the media's own end libvlc does,
  // after its last picture and sound.
  void SetEnd(int64_t ms) { _ownerEndMs = ms; }
  // A media is open.
  bool HasMedia() const { return _player != nullptr; }
  // Playing as the user last asked, whether libvlc has got there yet or not.
  bool IsPlaying() const { return _player != nullptr && _transport.Playing(); }
  // libvlc's own word, which lags what was asked: paused, playing, and its time (-1 for none).
  bool LibvlcPaused() const;
  bool LibvlcPlaying() const;
  int64_t LibvlcTime() const;
  // When the sound libvlc plays since its start or last seek is first heard (VlcSoundOutput); 0
  // without one, or with libvlc's own output.
  int64_t SoundStretchHeardAtUs() const;
  int64_t SoundHeardLateUs() const;
  // Where the preview stands: a place chosen while paused, else libvlc's time; -1 with no media.
  int64_t GetTime() const { return _player != nullptr ? _transport.Time() : -1; }
  bool Stop();
  void Close();
  int64_t GetLength() const;
  // Sought while paused, the picture shown is the frame at that time as the export decodes it
  // (media/VideoFrameAt.h): libvlc's own stands up to three frames early, so until it comes the
  // picture shown before the seek stays.
  bool SetTime(int64_t ms);
  // The paused picture is the exact frame of the last seek.
  bool ShowsExactFrame() const { return _paused.Exact(); }
  // libvlc's volume (100 plays the source as it is); each Open starts at 100, unmuted. Through a
  // sound server it is given to the samples as they are written, the stream itself made whole
  // and unmuted; through libvlc's own output it is given again each time libvlc starts playing,
  // and once to the output made for the play if that reports another level or a mute (a sound
  // server may give a new stream an earlier stream's). Either way a change the user makes in the
  // mixer during the play stays.
  bool SetVolume(int volume);
  bool SetMute(bool mute);
  // The volume set for the open media, muted or not.
  int Volume() const { return _level.Volume(); }
  // The volume last given to libvlc for the open media (0 while muted), -1 when none was.
  int AppliedVolume() const { return _player != nullptr ? _level.Applied() : -1; }
  DuiLib::LRESULT OnParentWndMsg(DuiLib::HWND hwnd, DuiLib::UINT msg, DuiLib::WPARAM wParam,
                                 DuiLib::LPARAM lParam);

  // Captions over the video, positioned in display pixels.
  QSize MeasureText(const std::wstring& text) const;
  std::string AddClipText(const DuiLib::RECT& rc, const std::wstring& text);
  bool SetClipElementText(const std::string& id, const std::wstring& text);
  void SetTextFont(const std::wstring& font, int size, int colour, int alpha, bool redraw);
  bool SetClipElementRect(const std::string& id, const DuiLib::RECT& rc);
  bool RemoveClipElement(const std::string& id);
  std::wstring GetClipElementText(const std::string& id) const;
  void DrawClipWnd();

  // What the painting did: pictures libvlc decoded and new pictures painted.
  uint64_t GetFramesDecoded() const;
  uint64_t GetFramesPainted() const { return _framesPainted; }
  // How many pictures libvlc had shown when the first one was painted.
  uint64_t GetFirstPaintedSerial() const { return _firstPaintedSerial; }
  // Told of every video picture painted, for tests and measurements; null for none.
  class PaintObserver {
   public:
    virtual ~PaintObserver() = default;
    // The picture, in painting order; it lives for the call only.
    virtual void OnPicturePainted(const QImage& /*picture*/) {}
    // How long painting a new picture from libvlc took, captions included.
    virtual void OnNewPicturePaintTime(double /*ms*/) {}
  };
  void SetPaintObserver(PaintObserver* observer) { _paintObserver = observer; }
  const VlcClipOverlay& ClipOverlay() const { return _clip; }
  PreviewKind GetPreviewKind() const { return _mediaKind; }
  // The rectangle the video is painted in, in the window's coordinates.
  DuiLib::RECT VideoRect() const { return _videoRect; }

  EventCallback _eventCallback = nullptr;
  void* _eventUser = nullptr;
  ClipChangedCallback _clipChangedCallback = nullptr;
  void* _clipChangedUser = nullptr;

 private:
  // Tests reach libvlc's player to give its media options and take its sound.
  friend class VlcMediaPlayerTestAccess;
  // The transport's engine plays, pauses and seeks the player made last.
  friend class VlcTransportEngine;

  void ShowVideoWindow(int show);
  void RepositionVideoWindow(const DuiLib::RECT& rc);
  DuiLib::RECT TargetRect(const DuiLib::RECT& rc) const;
  void OnSinkEvent(int type);
  void OnPlayerEvent(int type);
  // Takes the media; false when libvlc made no player of it.
  bool StartPlayer(libvlc_media_t* media);
  void OnSinkFrame();
  // While playing, the owner hears the time run on between libvlc's reports.
  void TickTime(bool playing);
  // The owner's end is not the media's and the time got there.
  bool PastOwnersEnd() const;
  // The play ended (libvlc's end, or the owner's): the owner hears it once.
  void OnPlayEnded();
  std::optional<int64_t> _ownerEndMs;
  int64_t _tickedTime = -1;
  bool OnOwnNotify(void* param);
  // The player goes, and the exact frame with it; ReleaseEngine keeps the picture shown.
  void ReleasePlayer();
  // What the sound server still holds of the player's sound when it goes: dropped (a stop, a
  // new media), or heard out where libvlc ended the media itself (its last moment).
  enum class HeldSound { kDropped, kHeardOut };
  void ReleaseEngine(HeldSound held = HeldSound::kDropped);
  // The reports of libvlc's still waiting to be heard go unheard.
  void DropPendingReports();
  // libvlc ended: the same media in a new player, not started, the picture kept.
  void Reload();
  // Paused at ms, the picture is the frame there as the export decodes it; until it comes, the
  // one shown now.
  void ShowExactFrame(int64_t ms);
  bool ApplyVolume();
  VlcPlayerLevel::Output LevelOutput() const;
  QImage SinkPicture() const;
  void DropExactFrame();
  void RepaintVideo();
  bool ShowsPictures() const {
    return _mediaKind == PreviewKind::kVideo || _mediaKind == PreviewKind::kStillPicture;
  }

  // The open media's player: the transport's to play, pause and seek.
  libvlc_media_player_t* _player = nullptr;
  bool _initialised = false;
  // Made by the first Open: what the pop-up video window was, the area the video is shown in.
  bool _videoWnd = false;
  std::unique_ptr<VlcVideoSink> _sink;
  // The player's sound, unless no sound server runs: libvlc's own output then plays it.
  std::unique_ptr<VlcSoundOutput> _sound;
  // The sound of the player that ended last, while the end of its play is still heard: until
  // the next play starts, the media is stopped or another opened, or it has all been heard.
  std::unique_ptr<VlcSoundOutput> _soundTail;
  void DropSoundTail();
  // Painted instead of libvlc's picture from a paused seek until the next seek or play.
  VlcPausedPicture _paused{[this] { RepaintVideo(); }};
  VlcClipOverlay _clip;
  int _videoShown = 0;
  int _displayWidth = 0;
  int _displayHeight = 0;
  int _videoWidth = 0;
  int _videoHeight = 0;
  std::wstring _mediaPath;
  PreviewKind _mediaKind = PreviewKind::kNone;
  int _playMode = 0;
  VlcPlayerLevel _level;
  int64_t _startMs = 0;
  int64_t _stopMs = -1;
  VlcTransportEngine _engine{*this};
  PreviewTransport _transport{_engine};
  DuiLib::RECT _videoRect;

  // Pictures decoded by the players made before the present one, as painted counts them all.
  uint64_t _framesDecodedBefore = 0;
  uint64_t _framesPainted = 0;
  uint64_t _lastPaintedSerial = 0;
  uint64_t _firstPaintedSerial = 0;
  PaintObserver* _paintObserver = nullptr;
};
