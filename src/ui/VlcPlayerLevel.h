#pragma once

struct libvlc_media_player_t;
class VlcSoundOutput;

// The player control's level: the volume set and its mute, given to the player's sound output,
// ours (through a sound server) or libvlc's own.
class VlcPlayerLevel {
 public:
  // What the level is given to: the open media's player, and our output where it plays the
  // player's sound.
  struct Output {
    libvlc_media_player_t* player = nullptr;
    VlcSoundOutput* sound = nullptr;
  };

  // Each Open starts at 100, unmuted.
  void Reset() {
    _volume = 100;
    _muted = false;
  }
  // False, and nothing set, for a volume outside 0-500.
  bool SetVolume(int volume);
  // False when the mute was already so.
  bool SetMute(bool mute);
  int Volume() const { return _volume; }
  bool Muted() const { return _muted; }
  // The volume last given (0 while muted), -1 when none was.
  int Applied() const { return _applied; }

  bool Apply(const Output& output);
  // The output libvlc makes for the next play is to be given the level once it reports.
  void AwaitOutput(bool await) { _outputPending = await; }
  // libvlc's own output reported (made on a device, its volume, a mute) while `playing`.
  void OnOutputReport(const Output& output, bool playing);

 private:
  int _volume = 100;
  bool _muted = false;
  int _applied = -1;
  bool _outputPending = false;
};
