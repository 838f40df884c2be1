#include "engine/value.h"

namespace bv::script {

namespace {

std::string Utf8Encode(std::u16string_view text) {
  return U16ToUtf8(text);
}
std::u16string Utf8Decode(std::string_view bytes) {
  return Utf8ToU16(bytes);
}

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
  g_encode = codec.encode ? codec.encode : &Utf8Encode;
  g_decode = codec.decode ? codec.decode : &Utf8Decode;
}

std::string EncodeBytes(std::u16string_view text) {
  return g_encode.load()(text);
}
std::u16string DecodeBytes(std::string_view bytes) {
  return g_decode.load()(bytes);
}

std::u16string Utf8ToU16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = in[i];
    uint32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (i + extra >= in.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = in[i + k];
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string U16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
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
      return "AnsiString";
    case Kind::Array:
      return "Array";
    case Kind::Object:
      return "Object";
  }
  return "Unknown";
}

}  // namespace bv::script
