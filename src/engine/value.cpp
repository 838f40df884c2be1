/*
 * Builds the shared-storage kinds of Value, releases and unshares their storage, and holds the
 * process-wide text/byte codec. String, byte and array payloads are heap blocks whose count starts
 * at 1. Copies add to that count, Release frees the block when its last owner drops it, and
 * MutableItems and MutableText give a writer its own block first. The codec is a pair of atomic
 * function pointers, so a host can swap them while other threads convert.
 */
#include "engine/value.h"

namespace bv::script {

namespace {

std::string Utf8Encode(std::u16string_view text) {
  return TextToUtf8(text);
}
std::u16string Utf8Decode(std::string_view bytes) {
  return Utf8ToText(bytes);
}

// Both start as UTF-8 and are loaded on every call, so a SetByteCodec from another thread applies
// from the next conversion on.
std::atomic<std::string (*)(std::u16string_view)> g_encode{&Utf8Encode};
std::atomic<std::u16string (*)(std::string_view)> g_decode{&Utf8Decode};

}  // namespace

Value::Value(std::u16string text) : kind_(Kind::String), aux_(0) {
  auto* data = new StringData;
  data->text = std::move(text);
  u_.str = data;
}

Value Value::FromBytes(std::string bytes) {
  Value v;
  auto* data = new BytesData;
  data->bytes = std::move(bytes);
  v.kind_ = Kind::Bytes;
  v.u_.bytes = data;
  return v;
}

Value Value::FromArray(std::vector<Value> items) {
  Value v;
  auto* data = new ArrayData;
  data->items = std::move(items);
  v.kind_ = Kind::Array;
  v.u_.arr = data;
  return v;
}

void Value::Release() noexcept {
  // fetch_sub returns the count before the drop, so only the owner that takes it from 1 to 0 frees
  // the block. The delete goes through the pointer of the matching kind, so that kind's members
  // are destroyed.
  if (u_.shared->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  switch (kind_) {
    case Kind::String:
      delete u_.str;
      break;
    case Kind::Bytes:
      delete u_.bytes;
      break;
    case Kind::Array:
      delete u_.arr;
      break;
    default:
      break;
  }
}

std::vector<Value>& Value::MutableItems() {
  // A count above 1 means other values still read this block. This value copies it, and Release
  // then only drops its own share, which leaves the other owners intact.
  if (u_.arr->refs.load(std::memory_order_acquire) != 1) {
    auto* copy = new ArrayData;
    copy->items = u_.arr->items;
    Release();
    u_.arr = copy;
  }
  return u_.arr->items;
}

std::u16string& Value::MutableText() {
  if (u_.str->refs.load(std::memory_order_acquire) != 1) {
    auto* copy = new StringData;
    copy->text = u_.str->text;
    Release();
    u_.str = copy;
  }
  return u_.str->text;
}

void SetByteCodec(ByteCodec codec) {
  // A null function in either slot restores UTF-8 for that direction only.
  g_encode = codec.encode ? codec.encode : &Utf8Encode;
  g_decode = codec.decode ? codec.decode : &Utf8Decode;
}

std::string EncodeBytes(std::u16string_view text) {
  return g_encode.load()(text);
}
std::u16string DecodeBytes(std::string_view bytes) {
  return g_decode.load()(bytes);
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Empty:
      return "Empty";
    case Kind::Null:
      return "Null";
    case Kind::Boolean:
      return "Boolean";
    case Kind::Integer:
      return "Integer";
    case Kind::Int64:
      return "Int64";
    case Kind::Double:
      return "Double";
    case Kind::String:
      return "String";
    case Kind::Bytes:
      // Byte strings carry this name in variant conversion messages.
      return "AnsiString";
    case Kind::Array:
      return "Array";
    case Kind::Object:
      return "Object";
  }
  return "Unknown";
}

}  // namespace bv::script
