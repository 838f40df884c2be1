// A named POSIX shared-memory object that exists, for the program, only while some process has
// it open: every holder keeps a read lock on its first byte (an open-file-description lock, which
// the kernel drops when the process dies, SIGKILL included). An object nobody holds is a leftover
// of crashed processes; it counts as missing and is reused or removed.
#pragma once

#include <cstddef>
#include <string>

#include "base/ustring.h"

namespace bv::ipc {

class SharedRegion {
 public:
  SharedRegion() = default;
  ~SharedRegion();
  SharedRegion(const SharedRegion&) = delete;
  SharedRegion& operator=(const SharedRegion&) = delete;

  // The system name of a block: per user (uid), lower-cased, with characters a shared-memory
  // name may not hold escaped.
  static std::string SystemName(UStringView blockName);
  // A word put into every system name from now on, so that the blocks of separate
  // installations never meet (empty by default). Set once, before any block is opened.
  static void SetNamespace(std::string word);

  // Opens the object (creating it when `create` and it is missing or left over) and maps `size`
  // bytes. `initialize` runs once per object lifetime, under a lock, on zeroed memory. The
  // object is created readable and writable by this user only; one that belongs to another
  // user or is open to others is refused.
  bool Attach(const std::string& systemName, size_t size, bool create,
              void (*initialize)(void* view));
  // Unmaps; the last holder removes the object.
  void Detach();
  // Whether a live process holds the object; a leftover is removed on the way.
  static bool Exists(const std::string& systemName);

  void* view() const { return view_; }
  bool created() const { return created_; }

 private:
  int fd_ = -1;
  void* view_ = nullptr;
  size_t size_ = 0;
  bool created_ = false;
  std::string name_;
};

}  // namespace bv::ipc
