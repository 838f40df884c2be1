/*
 * Starts the program at BV_IPC_PEER with the given arguments and sends its standard output into a
 * pipe. A reader thread splits that output into lines, and Lines, Printed and LineStarting read
 * them under the same mutex, so a test can poll while the child runs. Kill and Wait act only on a
 * started, unreaped child, and Wait keeps the status it first got. The destructor kills and reaps
 * a live child before joining the reader, because the reader stops only at end of file.
 */
#include "ipc/peer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace bv::ipc::testing {

PeerProcess::PeerProcess(const std::vector<std::string>& arguments) {
  int pipeFds[2];
  // O_CLOEXEC keeps both ends out of the child except the copy made into its fd 1. If the pipe
  // fails, the object stays with pid_ -1 and no reader thread.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  std::vector<std::string> all{BV_IPC_PEER};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  // On failure pid_ is -1, so Kill does nothing and Wait returns -1, while the reader sees end of
  // file at once.
  if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
  // A partial line waits in pending: reads of "rea" and then "dy\nbu" yield the line "ready" and
  // keep "bu". A last fragment with no newline is dropped at end of file.
  reader_ = std::thread([this] {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, n);
      size_t end;
      while ((end = pending.find('\n')) != std::string::npos) {
        std::lock_guard lock(mutex_);
        lines_.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
    }
  });
}

// Kill and reap first so the child's end of the pipe closes and the reader can finish. out_ is
// closed only after the join, so the thread never reads a closed descriptor.
PeerProcess::~PeerProcess() {
  if (pid_ > 0 && !reaped_) {
    Kill(SIGKILL);
    Wait();
  }
  if (reader_.joinable()) reader_.join();
  if (out_ >= 0) ::close(out_);
}

std::vector<std::string> PeerProcess::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool PeerProcess::Printed(const std::string& prefix) const {
  return !LineStarting(prefix).empty();
}

std::string PeerProcess::LineStarting(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  for (const auto& line : lines_)
    if (line.rfind(prefix, 0) == 0) return line;
  return {};
}

void PeerProcess::Kill(int signal) {
  if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

int PeerProcess::Wait() {
  if (pid_ <= 0) return -1;
  if (!reaped_) {
    int status = 0;
    // Only an interrupted wait is retried.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return status_;
}

bool RunLoopUntil(HeadlessUiLoop& loop, const std::function<bool()>& done,
                  std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The predicate also stops at the deadline, so the final done() call tells success from timeout.
  loop.RunUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, 5);
  return done();
}

}  // namespace bv::ipc::testing
