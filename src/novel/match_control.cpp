/*
 * Checks the stop flag before and after the optional 1 ms pause, so a stop raised mid-pause is
 * caught.
 */
#include "novel/match_control.h"

#include <chrono>
#include <thread>

namespace bv {

bool MatchControl::PauseAndContinue() const {
  if (Stopped()) return false;
  if (pausePerItem) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return !Stopped();
}

const MatchControl& DefaultMatchControl() {
  static const MatchControl control;
  return control;
}

}  // namespace bv
