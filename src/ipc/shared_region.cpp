#include "ipc/shared_region.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "text/text_case.h"

namespace bv::ipc {

namespace {

constexpr unsigned kMagic = 0x42564D31;  // set in the first word of the tail once initialized

// Byte 0: liveness (every holder reads-locks it). Byte 1: serialises first initialization.
bool Lock(int fd, short type, off_t byte, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether another open file description holds a lock on byte 0.
bool OthersHold(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;  // unknown: assume alive
  return lock.l_type != F_UNLCK;
}

// Whether the name still refers to the object open on fd (a holder that was last may have
// removed it between our open and our lock).
bool StillNamed(int fd, const std::string& name) {
  const int again = ::shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (again < 0) return false;
  struct stat a {
  }, b{};
  const bool same = ::fstat(fd, &a) == 0 && ::fstat(again, &b) == 0 && a.st_ino == b.st_ino &&
                    a.st_dev == b.st_dev;
  ::close(again);
  return same;
}

bool OwnedByUs(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Removes a leftover nobody holds; fd is open on it without a lock.
void RemoveLeftover(int fd, const std::string& name) {
  if (Lock(fd, F_WRLCK, 0, false) && StillNamed(fd, name)) ::shm_unlink(name.c_str());
}

}  // namespace

SharedRegion::~SharedRegion() {
  Detach();
}

namespace {
std::string& Namespace() {
  static std::string word;
  return word;
}
}  // namespace

void SharedRegion::SetNamespace(std::string word) {
  Namespace() = std::move(word);
}

std::string SharedRegion::SystemName(UStringView blockName) {
  std::string name = "/brivet-" + std::to_string(::geteuid()) + "-";
  if (!Namespace().empty()) name += Namespace() + "-";
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char c : TextToUtf8(LowerText(blockName))) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.') {
      name.push_back(static_cast<char>(c));
    } else {
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 15];
    }
  }
  if (name.size() > 250) name.resize(250);  // NAME_MAX less the leading slash and some room
  return name;
}

bool SharedRegion::Attach(const std::string& systemName, size_t size, bool create,
                          void (*initialize)(void* view)) {
  Detach();
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool fresh = false;
    int fd = ::shm_open(systemName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
      if (errno != ENOENT || !create) return false;
      fd = ::shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return false;
      }
      fresh = true;
    }
    if (!OwnedByUs(fd) || !Lock(fd, F_RDLCK, 0, true)) {
      ::close(fd);
      return false;
    }
    if (!StillNamed(fd, systemName)) {
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      continue;
    }
    const bool alone = !OthersHold(fd);
    if (alone && !fresh && !create) {
      // A leftover of crashed processes: to an opener it does not exist.
      ::close(fd);
      const int stale = ::shm_open(systemName.c_str(), O_RDWR | O_CLOEXEC, 0);
      if (stale >= 0) {
        RemoveLeftover(stale, systemName);
        ::close(stale);
      }
      return false;
    }
    // First use of the object (or one whose creator died half-way): size and initialize it.
    if (!Lock(fd, F_WRLCK, 1, true)) {
      ::close(fd);
      return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 &&
              (static_cast<size_t>(st.st_size) >= size || ::ftruncate(fd, size) == 0);
    void* view = ok ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    ok = view != MAP_FAILED;
    if (ok) {
      auto* magic = static_cast<unsigned*>(view) + size / sizeof(unsigned) - 1;
      if (__atomic_load_n(magic, __ATOMIC_ACQUIRE) != kMagic) {
        initialize(view);
        __atomic_store_n(magic, kMagic, __ATOMIC_RELEASE);
        fresh = true;
      }
    }
    Lock(fd, F_UNLCK, 1, false);
    if (!ok) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    view_ = view;
    size_ = size;
    created_ = fresh || alone;
    name_ = systemName;
    return true;
  }
  return false;
}

void SharedRegion::Detach() {
  if (fd_ < 0) return;
  ::munmap(view_, size_);
  // The last holder removes the name; taking the write lock proves nobody else holds it.
  if (Lock(fd_, F_WRLCK, 0, false) && StillNamed(fd_, name_)) ::shm_unlink(name_.c_str());
  ::close(fd_);
  fd_ = -1;
  view_ = nullptr;
  created_ = false;
}

bool SharedRegion::Exists(const std::string& systemName) {
  const int fd = ::shm_open(systemName.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool alive = OwnedByUs(fd) && OthersHold(fd);
  if (!alive && OwnedByUs(fd)) RemoveLeftover(fd, systemName);
  ::close(fd);
  return alive;
}

}  // namespace bv::ipc
