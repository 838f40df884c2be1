// The script value (a variant): Empty, Null, Boolean, 32/64-bit Integer, Double, wide string,
// byte string, array and object reference. Numbers live inside the value; strings and arrays are
// shared by an atomic reference count (constants of the global unit are read by many threads), and
// arrays copy on write so that they behave as values.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"

namespace bv::script {

enum class Kind : uint8_t {
  Empty,
  Null,
  Boolean,
  Integer,
  Int64,
  Double,
  String,
  Bytes,
  Array,
  Object
};

class Value;
class HostClass;

struct SharedData {
  mutable std::atomic<int32_t> refs{1};
};
struct StringData : SharedData {
  std::u16string text;
};
struct BytesData : SharedData {
  std::string bytes;
};
struct ArrayData : SharedData {
  std::vector<Value> items;
};

class Value {
 public:
  Value() noexcept : kind_(Kind::Empty), aux_(0) { u_.i64 = 0; }
  Value(bool b) noexcept : kind_(Kind::Boolean), aux_(0) { u_.i64 = b; }
  Value(int32_t i) noexcept : kind_(Kind::Integer), aux_(0) { u_.i64 = i; }
  Value(int64_t i) noexcept : kind_(Kind::Int64), aux_(0) { u_.i64 = i; }
  Value(double d) noexcept : kind_(Kind::Double), aux_(0) { u_.d = d; }
  Value(std::u16string text);
  Value(std::u16string_view text) : Value(std::u16string(text)) {}
  Value(const char16_t* text) : Value(std::u16string(text)) {}
  Value(const Value& other) noexcept : kind_(other.kind_), aux_(other.aux_), u_(other.u_) {
    if (IsShared()) u_.shared->refs.fetch_add(1, std::memory_order_relaxed);
  }
  Value(Value&& other) noexcept : kind_(other.kind_), aux_(other.aux_), u_(other.u_) {
    other.kind_ = Kind::Empty;
  }
  Value& operator=(const Value& other) noexcept {
    // Take the new reference first, so that assigning a value to itself is safe.
    if (other.IsShared()) other.u_.shared->refs.fetch_add(1, std::memory_order_relaxed);
    if (IsShared()) Release();
    kind_ = other.kind_;
    aux_ = other.aux_;
    u_ = other.u_;
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      if (IsShared()) Release();
      kind_ = other.kind_;
      aux_ = other.aux_;
      u_ = other.u_;
      other.kind_ = Kind::Empty;
    }
    return *this;
  }
  ~Value() {
    if (IsShared()) Release();
  }

  // Integer that fits 32 bits becomes Integer, otherwise Int64.
  static Value FromInt64(int64_t i) noexcept {
    return (i >= INT32_MIN && i <= INT32_MAX) ? Value(static_cast<int32_t>(i)) : Value(i);
  }
  static Value NullValue() noexcept {
    Value v;
    v.kind_ = Kind::Null;
    return v;
  }
  static Value FromBytes(std::string bytes);
  static Value FromArray(std::vector<Value> items);
  static Value FromObject(const HostClass* cls, int32_t id) noexcept {
    Value v;
    v.kind_ = Kind::Object;
    v.aux_ = id;
    v.u_.cls = cls;
    return v;
  }

  Kind kind() const noexcept { return kind_; }
  bool IsEmpty() const noexcept { return kind_ == Kind::Empty; }
  bool IsNull() const noexcept { return kind_ == Kind::Null; }
  bool IsInt() const noexcept { return kind_ == Kind::Integer; }
  bool IsIntegral() const noexcept { return kind_ == Kind::Integer || kind_ == Kind::Int64; }
  bool IsNumber() const noexcept { return IsIntegral() || kind_ == Kind::Double; }
  bool IsString() const noexcept { return kind_ == Kind::String; }
  bool IsText() const noexcept { return kind_ == Kind::String || kind_ == Kind::Bytes; }
  bool IsArray() const noexcept { return kind_ == Kind::Array; }
  bool IsObject() const noexcept { return kind_ == Kind::Object; }

  // Raw accessors: only valid for the matching kind.
  bool RawBool() const noexcept { return u_.i64 != 0; }
  int32_t RawInt() const noexcept { return static_cast<int32_t>(u_.i64); }
  int64_t RawInt64() const noexcept { return u_.i64; }
  double RawDouble() const noexcept { return u_.d; }
  const std::u16string& RawText() const noexcept { return u_.str->text; }
  const std::string& RawBytes() const noexcept { return u_.bytes->bytes; }
  const std::vector<Value>& Items() const noexcept { return u_.arr->items; }
  const HostClass* ObjectClass() const noexcept { return u_.cls; }
  int32_t ObjectId() const noexcept { return aux_; }

  // Writable access; copies shared storage first (copy on write).
  std::vector<Value>& MutableItems();
  std::u16string& MutableText();
  // True when the string storage is not shared, so appending in place is safe.
  bool UniqueText() const noexcept {
    return kind_ == Kind::String && u_.str->refs.load(std::memory_order_acquire) == 1;
  }

  // Back to Empty, releasing shared storage.
  void Reset() noexcept {
    if (IsShared()) Release();
    kind_ = Kind::Empty;
  }

  void Swap(Value& other) noexcept {
    std::swap(kind_, other.kind_);
    std::swap(aux_, other.aux_);
    std::swap(u_, other.u_);
  }

 private:
  bool IsShared() const noexcept {
    return kind_ == Kind::String || kind_ == Kind::Bytes || kind_ == Kind::Array;
  }
  [[gnu::noinline]] void Release() noexcept;

  Kind kind_;
  int32_t aux_;  // object identity number
  union {
    int64_t i64;
    double d;
    SharedData* shared;
    StringData* str;
    BytesData* bytes;
    ArrayData* arr;
    const HostClass* cls;
  } u_;
};

static_assert(sizeof(Value) == 16, "values stay two words");

// Text <-> byte string conversion goes through the system code page, which the host decides;
// until it says otherwise the engine uses UTF-8.
struct ByteCodec {
  std::string (*encode)(std::u16string_view text) = nullptr;
  std::u16string (*decode)(std::string_view bytes) = nullptr;
};
void SetByteCodec(ByteCodec codec);
std::string EncodeBytes(std::u16string_view text);
std::u16string DecodeBytes(std::string_view bytes);

// The name of a kind as variant conversion messages spell it ("String", "Null", ...).
const char* KindName(Kind kind);

}  // namespace bv::script
