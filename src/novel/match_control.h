// How a runner steers the long loops of the matchers: a stop flag it raises to leave them at once,
// and the short pause per link that keeps a long page from monopolising a core.
#pragma once

#include <atomic>

namespace bv {

struct MatchControl {
  // Raised by the runner when its script is stopped; the loops leave at the next item.
  const std::atomic<bool>* stop = nullptr;
  // The 1 ms pause after each link or item; benchmarks turn it off.
  bool pausePerItem = true;

  bool Stopped() const { return stop && stop->load(std::memory_order_relaxed); }
  // Pauses when asked to; false when the loop must end now.
  bool PauseAndContinue() const;
};

// The control of callers that have no runner: pauses on, never stopped.
const MatchControl& DefaultMatchControl();

}  // namespace bv
