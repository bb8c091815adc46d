#pragma once

// The local service's bound on one request beside the client's wait for a recognition. The
// service (src/service, a program of its own that reads this header and nothing else of net)
// gives up a margin before the client does, so that on a busy machine the user reads the
// service's own answer (busy, out of time) rather than a network failure.

// How long the local service works on one request at most.
inline constexpr int kLocalServiceRequestSeconds = 25;
// What the client waits beyond that: the answer's way back through a machine as slow as the
// one that made the service give up.
inline constexpr int kLocalServiceAnswerMarginSeconds = 5;
// The client's shortest wait for the recogniser's answer.
inline constexpr int kRecognizerWaitSeconds =
    kLocalServiceRequestSeconds + kLocalServiceAnswerMarginSeconds;
