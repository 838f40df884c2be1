// Encodings and digests of texts and byte strings: URL escapes, Base64, gzip, MD5, UTF-8 and the
// XOR cipher of Encrypt/Decrypt.
#include "library/general_handlers.h"
#include "script/call_args.h"
#include "text/base64.h"
#include "text/charset.h"
#include "text/codepage.h"
#include "text/gzip.h"
#include "text/md5.h"
#include "text/url_encoding.h"

namespace bv::library {

namespace {

// Keys stored by other installations are not portable anyway; any three digits do.
constexpr char16_t kDefaultKey[] = u"729";

// Each code unit is XORed with the key's unit at the same position, the key repeating; applying it
// twice with one key gives the text back.
UString XorWithKey(UString text, UStringView key) {
  // An empty key is replaced by the built-in one, so Encrypt and Decrypt with no key still agree.
  if (key.empty()) key = kDefaultKey;
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(text[i] ^ key[i % key.size()]);
  return text;
}

}  // namespace

Value UrlEncode(HostCall& call, Interpreter&) {
  // A null argument is written back as "" before conversion, so the caller's variable changes too
  // and urlencode receives empty text.
  if (call.Arg(0).IsNull()) call.Arg(0) = Value(UString());
  return Value(urlencode(ArgText(call, 0), ArgBool(call, 1)));
}

Value UrlDecode(HostCall& call, Interpreter&) {
  return Value(urldecode(ArgText(call, 0), ArgBool(call, 1)));
}

Value Base64Encode(HostCall& call, Interpreter&) {
  return Value::FromBytes(base64encode(ArgBytes(call, 0)));
}

Value Base64Decode(HostCall& call, Interpreter&) {
  return Value::FromBytes(base64decode(ArgBytes(call, 0)));
}

Value Encrypt(HostCall& call, Interpreter&) {
  // The XOR result may hold any code units; it goes to system code-page bytes and then Base64.
  UString mixed = XorWithKey(ArgText(call, 0), ArgText(call, 1));
  std::string encoded = base64encode(TextToAnsi(mixed));
  return Value(UString(encoded.begin(), encoded.end()));
}

Value Decrypt(HostCall& call, Interpreter&) {
  // Decrypt reverses Encrypt: Base64 to bytes, code page to text, then the same XOR with the same
  // key.
  UString mixed = AnsiToText(base64decode(ArgBytes(call, 0)));
  return Value(XorWithKey(std::move(mixed), ArgText(call, 1)));
}

Value Escape(HostCall& call, Interpreter&) {
  return Value(escape(ArgText(call, 0)));
}

Value Unescape(HostCall& call, Interpreter&) {
  return Value(unescape(ArgText(call, 0)));
}

Value GzDecode(HostCall& call, Interpreter&) {
  // Byte strings in and out: the argument goes in as code-page bytes and the result comes back as
  // raw bytes, not text.
  return Value::FromBytes(gzdecode(ArgBytes(call, 0)));
}

Value GzEncode(HostCall& call, Interpreter&) {
  return Value::FromBytes(gzencode(ArgBytes(call, 0)));
}

Value GzBase64Encode(HostCall& call, Interpreter&) {
  return Value::FromBytes(gzbase64encode(ArgBytes(call, 0)));
}

Value GzBase64Decode(HostCall& call, Interpreter&) {
  return Value::FromBytes(gzbase64decode(ArgBytes(call, 0)));
}

Value Md5(HostCall& call, Interpreter&) {
  return Value(md5(ArgText(call, 0), ArgInt(call, 1)));
}

Value Utf8Decode(HostCall& call, Interpreter&) {
  // The bytes are read as UTF-8 and returned as text.
  return Value(utf8decode(std::string_view(ArgBytes(call, 0))));
}

Value Utf8Encode(HostCall& call, Interpreter&) {
  // The opposite of Utf8Decode: text in, UTF-8 out as a byte string.
  return Value::FromBytes(utf8encode(ArgText(call, 0)));
}

}  // namespace bv::library
