// Identity numbers for objects handed to scripts and pages: positive 32-bit numbers from one
// process-wide table, never raw addresses, never reused while the object lives.
#pragma once

#include <cstdint>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

namespace bv {

class HandleTable {
 public:
  static HandleTable& Instance();

  template <class T>
  int32_t Add(T* object) {
    return AddEntry(object, typeid(T));
  }

  // The live object with this number, when it was added as a T; else nullptr.
  template <class T>
  T* Find(int32_t id) const {
    return static_cast<T*>(FindEntry(id, typeid(T)));
  }

  bool Contains(int32_t id) const;
  void Remove(int32_t id);
  size_t size() const;

 private:
  struct Entry {
    void* object;
    const std::type_info* kind;
  };

  int32_t AddEntry(void* object, const std::type_info& kind);
  void* FindEntry(int32_t id, const std::type_info& kind) const;

  mutable std::mutex mutex_;
  std::unordered_map<int32_t, Entry> entries_;
  int32_t next_ = 1;
};

// Registers an object for as long as this lives.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  template <class T>
  explicit ScopedHandle(T* object) : id_(HandleTable::Instance().Add(object)) {}
  ~ScopedHandle() { Reset(); }
  ScopedHandle(ScopedHandle&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      id_ = other.id_;
      other.id_ = 0;
    }
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  int32_t id() const { return id_; }
  void Reset() {
    if (id_ > 0) HandleTable::Instance().Remove(id_);
    id_ = 0;
  }

 private:
  int32_t id_ = 0;
};

}  // namespace bv
