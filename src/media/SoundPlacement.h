#pragma once

#include <cstddef>
#include <cstdint>

// Where a block of a video's sound goes in the stream a sound server plays, by the time libvlc
// stamps it with: the arithmetic of the preview's sound output, apart from the server and libvlc.
namespace sound_placement {

// How the next block is placed.
enum class Placing {
  // A play's first block (a new stream, or after a seek): silence before it when it is early,
  // and heard whole when it is late, since nothing of a play's start is to be lost.
  kStart,
  // The first block of a stream made again in the middle of a play (the sound server came
  // back): silence before it when early, its late part left out, so that the sound is with the
  // picture again from there on.
  kAnew,
  // After an underrun or a pause: what the server holds runs on into it, so no silence before
  // it (the server's latency reads low right after an underrun, and a block taken for early
  // would open a gap); only its late part is left out.
  kLateOnly,
  // Placed: the sound runs on unbroken.
  kRunning,
};

// A block this far from its place is moved there; closer, the sound runs on unbroken.
constexpr int64_t kToleranceUs = 20000;
// At most this much of what the device has already taken ahead is put before a play's start.
constexpr int64_t kStartBehindDeviceUs = 40000;

struct Placement {
  std::size_t silenceFrames = 0;  // written before the block
  std::size_t skipFrames = 0;     // of the block's start, left out
  // A play's start heard whole although late: by how much, accepted from here on.
  int64_t acceptedLateUs = 0;
};

// The block is due at `dueUs` and would be heard at `heardAtUs` if written now (both on
// libvlc's clock), at `rate` frames a second. `acceptedLateUs` of lateness is the stream's own,
// which no sound left out can win back: the device's latency, or what a play's start was late by
// when it was heard whole (a server whose latency is above the time libvlc hands the sound over
// ahead). A block is moved to its time by silence before it, but its late part is left out only
// beyond that; counted in, every block came late, was left out, and the play was heard no more.
//
// A play's start goes no sooner than `deviceAheadUs` from now (at most kStartBehindDeviceUs):
// the server's device has taken that much of its sound ahead already, and a stream's first
// samples written into it are mixed in over what it handed on, which what listens to the device
// (a recorder on its monitor, a sink that cannot take sound back) has had: the start was cut by
// that much whenever libvlc handed the first block over later than that before its time (on a
// busy machine, 17 ms of a start lost with the device 18 ms ahead).
Placement Place(Placing placing, int64_t dueUs, int64_t heardAtUs, int64_t acceptedLateUs,
                unsigned rate, int64_t deviceAheadUs = 0);

// How many of the frames written last may be written again (at a new level) when the server
// holds `latencyUs` of sound and the last `marginUs` of it may already be on its way to the
// device: none while the latency is not known.
std::size_t RewritableFrames(int64_t latencyUs, int64_t marginUs, std::size_t written,
                             unsigned rate);

}  // namespace sound_placement
