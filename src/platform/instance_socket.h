// One running instance per name: an exclusive lock file plus an owner-only Unix socket (a path in
// a private folder, never the abstract namespace, so that only this user can reach it). The first
// process to claim a name keeps the lock and listens; a later one hands its text to the first and
// learns that it should end.
#pragma once

#include <optional>
#include <string>

namespace bv {

class InstanceSocket {
 public:
  enum class Outcome {
    kFirst,        // this process holds the name and listens
    kHandedOver,   // another process holds it and has taken our text
    kUnavailable,  // no private folder, or the holder does not answer: run on our own
  };

  // `folder` must be owned by this user and closed to others (such as $XDG_RUNTIME_DIR); it is
  // created (0700) when missing.
  InstanceSocket(std::string folder, std::string name);
  ~InstanceSocket();
  InstanceSocket(const InstanceSocket&) = delete;
  InstanceSocket& operator=(const InstanceSocket&) = delete;

  Outcome Claim(const std::string& handOverText);

  // The first instance's listening socket (to watch for readability); -1 otherwise.
  int ListenFd() const { return listenFd_; }
  // Takes one waiting hand-over: its text, or nothing when the caller is another user, sent
  // nothing in time or there was none. Answers the caller so that it can end.
  std::optional<std::string> AcceptHandOver();

  const std::string& SocketPath() const { return socketPath_; }

 private:
  std::string folder_;
  std::string lockPath_;
  std::string socketPath_;
  int lockFd_ = -1;
  int listenFd_ = -1;
};

}  // namespace bv
