/*
 * Implements the scriptable media library and the event recorder that player tests use. Bind puts
 * FakeInit and FakeOpen into the global binding; from there a FakeMedia hands out FakePlayback
 * objects. All of them read their answers from, and count their calls in, the one Script behind
 * State(), so a test sets that up first and reads it afterwards.
 */
#include "FakeMediaLibrary.h"

#include "media/MediaLibraryBinding.h"

namespace fakemedia {

namespace {

class FakePlayback final : public IJdMediaPlayback {
 public:
  FakePlayback() { ++State().playbacksAlive; }
  // Objects delete themselves here; the private destructor keeps other code from deleting them or
  // placing them on the stack, so the alive count drops once per release.
  void Release() override { delete this; }
  int Play() override { return ++State().plays, 0; }
  int Pause() override { return ++State().pauses, 0; }
  int Stop() override { return ++State().stops, 0; }
  int SetPlayRange(int32_t, int32_t) override { return 0; }
  int SetStopPosition(int32_t) override { return 0; }
  int GetPositions(int32_t* current, int32_t* stop) override {
    if (State().positionsResult != 0) return State().positionsResult;
    *current = State().current;
    *stop = State().stop;
    return 0;
  }
  int Seek(int32_t) override { return 0; }
  int SetVolume(int) override { return 0; }
  int GetVolume() override { return 100; }
  int SetRate(double) override { return 0; }
  double GetRate() override { return 1.0; }
  int Reserved(uint32_t) override { return 0; }
  // Shares the counter with Play, so plays is the sum of both kinds of start.
  int PlayFrom(int32_t, int64_t) override { return ++State().plays, 0; }

 private:
  ~FakePlayback() override { --State().playbacksAlive; }
};

class FakeMedia final : public IJdMedia {
 public:
  FakeMedia() { ++State().mediaAlive; }
  void Release() override { delete this; }
  int Open(const wchar_t*) override { return 0; }
  int CreatePlayback(IJdMediaPlayback** playback) override {
    if (State().createResult != 0) return State().createResult;
    *playback = new FakePlayback();
    return 0;
  }

 private:
  ~FakeMedia() override { --State().mediaAlive; }
};

IJdMedia* FakeOpen(const wchar_t* path) {
  if (!path) return nullptr;
  auto* media = new FakeMedia();
  media->Open(path);
  return media;
}

int FakeInit(const wchar_t*) { return 0; }

}  // namespace

Script& State() {
  static Script script;
  return script;
}

// Also zeroes the alive counts, so call it when no fake object is left: one released later would
// take its count to -1.
void Reset() { State() = Script(); }

void Bind() {
  MediaLibraryBinding& binding = GetMediaLibraryBinding();
  binding.globalInit = FakeInit;
  binding.openMediaFile = FakeOpen;
}

void Unbind() { GetMediaLibraryBinding() = MediaLibraryBinding(); }

void RecordingReceiver::Record(const std::string& event, const std::string& path,
                               const std::string& tag, void* userData) {
  // A progress event at 250 ms becomes "progress 250 <path> <tag>".
  events.push_back(event + " " + path + " " + tag);
  lastUserData = userData;
  // Tests for a prefix, so "progress" matches at any position and an empty hookOn matches every
  // event. The hook runs last, when the event is already stored.
  if (hook && event.rfind(hookOn, 0) == 0) hook(hookContext);
}

int RecordingReceiver::OnStart(const std::string& path, const std::string& tag, void* userData) {
  Record("start", path, tag, userData);
  return -1;
}

int RecordingReceiver::OnPause(const std::string& path, const std::string& tag, void* userData) {
  Record("pause", path, tag, userData);
  return -1;
}

int RecordingReceiver::OnStop(const std::string& path, const std::string& tag, void* userData) {
  Record("stop", path, tag, userData);
  return -1;
}

int RecordingReceiver::OnProgress(int positionMs, const std::string& path, const std::string& tag,
                                  void* userData) {
  Record("progress " + std::to_string(positionMs), path, tag, userData);
  return -1;
}

int RecordingReceiver::OnEnd(const std::string& path, const std::string& tag, void* userData) {
  Record("end", path, tag, userData);
  // Read after the hook has run, so a hook can still change the answer, but it must not destroy
  // this receiver.
  return endResult;
}

}  // namespace fakemedia
