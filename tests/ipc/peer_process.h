// Starts tests/ipc/ipc_peer as a real second process and collects the lines it prints.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui_thread.h"

namespace bv::ipc::testing {

class PeerProcess {
 public:
  explicit PeerProcess(const std::vector<std::string>& arguments);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  std::vector<std::string> Lines() const;
  // Whether some printed line starts with the prefix.
  bool Printed(const std::string& prefix) const;
  std::string LineStarting(const std::string& prefix) const;
  void Kill(int signal);
  // Exit status after the process ended (waits), -1 when killed by a signal.
  int Wait();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread reader_;
};

// Runs the user-interface loop until `done` or the timeout; returns `done()`.
bool RunLoopUntil(HeadlessUiLoop& loop, const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace bv::ipc::testing
