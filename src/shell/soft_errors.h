// The program's last word on errors that escape an event handler (a timer, a message, a closing
// window): the error is written to the "error" log as "Class:message" and, while debugging, shown
// to the user; the program goes on. Errors that escape everything end the process after the same
// log line.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>

#include "base/ustring.h"

namespace bv::shell {

struct SoftErrorHook {
  std::function<int()> debugLevel;                     // above 0: the user is told too
  std::function<void(const UString& text)> showError;  // a message box
};

// Replaces the hook; also makes an error escaping everything leave its log line.
void InstallSoftErrorHook(SoftErrorHook hook);

// The "error" log line of an error: its class name, ":" and its message.
UString SoftErrorLine(const std::exception& error);

// Logs (and while debugging shows) the error. Messages naming a ".dll" are library-loading noise
// and ignored.
void ReportSoftError(const std::exception& error);

// Runs an event handler; what it throws is reported, never passed on into the toolkit's frames.
template <class Handler>
void RunGuarded(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ReportSoftError(error);
  } catch (...) {
    ReportSoftError(std::runtime_error("unknown error"));
  }
}

}  // namespace bv::shell
