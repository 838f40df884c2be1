// One process per app: a second start of the same first parameter hands its command line to the
// running process, which restores and fronts its window, and ends.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "base/ustring.h"

namespace bv {
class InstanceSocket;
}

namespace bv::shell {

// The instance name of a command line: a fixed tag, then "run_" and the first parameter without
// its non-word characters (case kept, so "Novel" and "novel" are separate instances).
UString RunOnceName(const std::vector<UString>& params);

// The text a second start hands over: a parameter with ":" is appended as "||" + parameter; else
// the only parameter is the text, or " " + parameter is appended.
UString ForwardedCommandLine(const std::vector<UString>& params);

// The private folder of the instance sockets of one installation: different installation
// folders are different programs and never hand starts to each other. Empty without
// $XDG_RUNTIME_DIR.
std::filesystem::path RunOnceFolder(const std::filesystem::path& home);
// The word that tells one installation folder from another (a digest of its absolute path): it
// names the instance folder and is put into the names of the message blocks.
std::string InstallationWord(const std::filesystem::path& home);

class RunOnce {
 public:
  RunOnce();
  ~RunOnce();
  RunOnce(const RunOnce&) = delete;
  RunOnce& operator=(const RunOnce&) = delete;

  // True when another process runs this first parameter and has been handed the start; false for
  // the first instance (and whenever the test cannot be made).
  bool CheckRunOnce(const std::filesystem::path& folder, const std::vector<UString>& params);

  // First instance: calls `onStart` on the main loop with each later start's text.
  void WatchStarts(std::function<void(const UString& text)> onStart);

 private:
  std::unique_ptr<InstanceSocket> socket_;
  std::function<void(const UString&)> onStart_;
  unsigned watch_ = 0;
};

}  // namespace bv::shell
