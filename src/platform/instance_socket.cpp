/*
 * Lets one process per name own a Unix socket and lets later processes pass it a text. Claim takes
 * an exclusive flock on a lock file in a folder only this user can enter. The winner binds and
 * listens on the matching socket path. A loser instead keeps connecting for up to three seconds:
 * it writes the text, closes its sending side and waits for "ok". The holder calls AcceptHandOver,
 * which reads a same-user sender to the end and answers "ok".
 */
#include "platform/instance_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace bv {

namespace {

using namespace std::chrono_literals;

// A holder that has the lock but is still setting up its socket gets this long to answer.
constexpr auto kHolderPatience = 3s;
// Each poll waits at most a second, so a silent peer ends the exchange.
constexpr int kIoTimeoutMs = 1000;
constexpr size_t kMaxHandOver = 64 * 1024;

// A folder only this user can enter; created when missing.
bool PrivateFolder(const std::string& folder) {
  if (folder.empty()) return false;
  ::mkdir(folder.c_str(), 0700);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // The folder must be owned by this user with no group or other permission bits; lstat also
  // refuses a symlink in its place.
  return st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Long names would not fit a socket address: they are shortened to a stable digest.
std::string FittingName(const std::string& folder, const std::string& name) {
  // The room left for the name is sun_path less its terminator, the folder, the slash and the 5
  // bytes of ".lock" or ".sock".
  const size_t room = sizeof(sockaddr_un::sun_path) - 1 - folder.size() - 1 - 5;
  if (name.size() <= room) return name;
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : name)
    hash = (hash ^ c) * 1099511628211ull;
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
  // Example: with room 40 the name keeps 23 characters, then "-" and 16 hex digits.
  return name.substr(0, room > 17 ? room - 17 : 0) + "-" + digest;
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // A path that fills sun_path leaves no byte for the terminating zero and is refused.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

bool WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  // A timeout, a poll error or only other events count as failure.
  return ::poll(&p, 1, kIoTimeoutMs) > 0 && (p.revents & events);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    if (!WaitFor(fd, POLLOUT)) return false;
    // MSG_NOSIGNAL makes a closed peer an error return instead of SIGPIPE.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads until the peer ends its side; false on a timeout or an oversized text.
bool ReadAll(int fd, std::string& text) {
  char chunk[4096];
  for (;;) {
    if (!WaitFor(fd, POLLIN)) return false;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // Zero bytes means the peer shut its writing side, so the text is complete.
    if (n == 0) return true;
    text.append(chunk, static_cast<size_t>(n));
    if (text.size() > kMaxHandOver) return false;
  }
}

// Sends the text to the holder and waits for its answer; false when nobody listens yet.
bool HandOver(const std::string& path, const std::string& text) {
  sockaddr_un address;
  if (!SocketAddress(path, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool done = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              WriteAll(fd, text.data(), text.size()) && ::shutdown(fd, SHUT_WR) == 0;
  if (done) {
    std::string answer;
    // Any answer but "ok" makes Claim try again.
    done = ReadAll(fd, answer) && answer == "ok";
  }
  ::close(fd);
  return done;
}

}  // namespace

InstanceSocket::InstanceSocket(std::string folder, std::string name) : folder_(std::move(folder)) {
  const std::string fitting = FittingName(folder_, name);
  lockPath_ = folder_ + "/" + fitting + ".lock";
  socketPath_ = folder_ + "/" + fitting + ".sock";
}

InstanceSocket::~InstanceSocket() {
  if (listenFd_ >= 0) {
    ::unlink(socketPath_.c_str());
    ::close(listenFd_);
  }
  // The lock file stays: removing it would let two processes hold locks on different files.
  if (lockFd_ >= 0) ::close(lockFd_);
}

InstanceSocket::Outcome InstanceSocket::Claim(const std::string& handOverText) {
  if (!PrivateFolder(folder_)) return Outcome::kUnavailable;
  // O_NOFOLLOW refuses a symlink at the lock path.
  lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) return Outcome::kUnavailable;

  // Non-blocking, so a held lock fails at once and this process becomes a sender.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
    sockaddr_un address;
    if (!SocketAddress(socketPath_, address)) return Outcome::kUnavailable;
    ::unlink(socketPath_.c_str());  // left by a holder that died
    // Non-blocking, so AcceptHandOver returns nothing instead of waiting when no sender is queued.
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return Outcome::kUnavailable;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(socketPath_.c_str(), 0600) != 0 || ::listen(listenFd_, 8) != 0) {
      ::close(listenFd_);
      listenFd_ = -1;
      return Outcome::kUnavailable;
    }
    return Outcome::kFirst;
  }

  ::close(lockFd_);
  lockFd_ = -1;
  const auto until = std::chrono::steady_clock::now() + kHolderPatience;
  do {
    // Retries every 50 ms while the holder may still be binding.
    if (HandOver(socketPath_, handOverText)) return Outcome::kHandedOver;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < until);
  return Outcome::kUnavailable;
}

std::optional<std::string> InstanceSocket::AcceptHandOver() {
  if (listenFd_ < 0) return std::nullopt;
  const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  ucred peer{};
  socklen_t size = sizeof peer;
  // Senders of another user are closed without reading or answering.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid()) {
    std::string received;
    // The text is returned only after "ok" was written; a failed read or write yields nullopt.
    if (ReadAll(fd, received) && WriteAll(fd, "ok", 2)) text = std::move(received);
  }
  ::close(fd);
  return text;
}

}  // namespace bv
