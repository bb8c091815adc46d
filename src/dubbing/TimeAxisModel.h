#pragma once

#include <functional>
#include <string>

#include "dubbing/TimeAxisElementData.h"

// What the model tells its view, at the moment the order of the owner's callbacks needs it.
class ITimeAxisModelSink {
 public:
  virtual ~ITimeAxisModelSink() = default;
  // The record exists: add its control (and, for a subtitle, tell the owner).
  virtual void OnModelAdded(int kind, const std::string& id) = 0;
  // The record's text or times were replaced without the owner being told.
  virtual void OnModelUpdated(int kind, const std::string& id) = 0;
  // Drop the element's control and tell the owner.
  virtual void OnModelRemoved(int kind, const std::string& id) = 0;
  // Empty the track and tell the owner.
  virtual void OnModelCleared(int kind) = 0;
};

// The time axis's elements without widgets: three maps of shared records, the links between
// clips and their subtitles, and the order in which changes reach the view. Sink calls may come
// back into the model (an owner removing elements from its own handler): every walk works on a
// copy of the ids and checks each one again.
class TimeAxisModel {
 public:
  using IdMaker = std::function<std::string()>;
  // Ids are new braced upper-case GUIDs unless a maker is given (tests want a known order).
  explicit TimeAxisModel(ITimeAxisModelSink* sink = nullptr, IdMaker makeId = {});

  void SetSink(ITimeAxisModelSink* sink) { _sink = sink; }

  std::string AddAudioElement(const std::wstring& filePath, const std::string& clipJson,
                              const std::wstring& text, int begin, int end, int source,
                              int channels, const std::string& sentencesText);
  bool UpdateAudioElement(const std::wstring& filePath, const std::string& sentencesText,
                          const std::string& id, const std::wstring& text, int begin, int end,
                          int source, int channels, const std::string& clipJson);
  std::string AddSubtitleElement(const std::wstring& text, const std::string& audioId, int begin,
                                 int end);
  std::string AddMufflingElement(const std::wstring& text, int begin, int end);

  const AudioElementMap& Audio() const { return _audio; }
  const SubtitleElementMap& Subtitles() const { return _subtitles; }
  const MufflingElementMap& Muffling() const { return _muffling; }
  std::shared_ptr<AudioElementData> GetAudioElement(const std::string& id) const;
  std::shared_ptr<SubTitleElementData> GetSubtitleElement(const std::string& id) const;
  std::shared_ptr<MufflingElementData> GetMufflingElement(const std::string& id) const;
  bool Contains(int kind, const std::string& id) const;
  size_t Count(int kind) const;
  // The element's text and times whatever its kind; false when there is no such element.
  bool GetSpan(int kind, const std::string& id, std::wstring* text, int* begin, int* end) const;

  bool SetAudioSentences(const std::string& id, const std::string& sentencesText);
  bool SetAudioVolume(const std::string& id, int volume);
  bool SetSubtitleText(const std::string& id, const std::wstring& text);
  // New times of a released element; false when it is gone.
  bool SetTimes(int kind, const std::string& id, int begin, int end);
  // The clip's subtitles follow its begin; true when at least one moved.
  bool MoveLinkedSubtitles(const std::string& audioId);

  void RemoveAudioElement(const std::string& id);
  void RemoveMufflingElement(const std::string& id);
  void RemoveSubtitleElement(const std::string& id);
  void RemoveLinkedSubtitles(const std::string& audioId);
  void ClearAudioElements();
  void ClearMufflingElements();
  void ClearSubtitleElements();

 private:
  std::string NewId();
  // Calls f with the map of the kind; otherwise for an unknown kind.
  template <class F, class R>
  R VisitMap(int kind, F&& f, R otherwise) const {
    switch (kind) {
      case kAudioElement:
        return f(_audio);
      case kMufflingElement:
        return f(_muffling);
      case kSubtitleElement:
        return f(_subtitles);
      default:
        return otherwise;
    }
  }

  ITimeAxisModelSink* _sink;
  IdMaker _makeId;
  AudioElementMap _audio;
  SubtitleElementMap _subtitles;
  MufflingElementMap _muffling;
};
