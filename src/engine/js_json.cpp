/*
 * Converts between JSON text and engine values, and builds js object literals. Writer walks a
 * value recursively into out, and Reader scans a UTF-16 view with a single cursor, recursing
 * through ReadValue; both throw past 200 levels of nesting. JSON objects become dictionaries that
 * are created and filled through the host's DictionaryHooks. Arrays and objects nested in such a
 * dictionary are stored as their JSON text, not as values. MakeObjectLiteral keeps the same rule
 * by serialising them with JsonStringify.
 */
#include "engine/js_json.h"

#include <algorithm>
#include <cmath>

#include "engine/convert.h"
#include "engine/interpreter.h"
#include "engine/size_limit.h"

namespace bv::script {

namespace {

constexpr int kMaxDepth = 200;

// Parsing and object literals cannot work without the host's dictionary class, so they throw here.
// The writer looks the hooks up itself and writes {} instead.
const DictionaryHooks& Hooks(Ctx& c) {
  const DictionaryHooks* hooks = c.exec.interp.FindDictionaryHooks();
  if (!hooks) ThrowError("Objects need the host's dictionary class, and this host has none");
  return *hooks;
}

// ---------------------------------------------------------------- writing

void Quote(std::u16string& out, std::u16string_view s) {
  static const char16_t kHex[] = u"0123456789abcdef";
  out += u'"';
  for (char16_t ch : s) {
    switch (ch) {
      case '"':
        out += u"\\\"";
        break;
      case '\\':
        out += u"\\\\";
        break;
      case '\n':
        out += u"\\n";
        break;
      case '\r':
        out += u"\\r";
        break;
      case '\t':
        out += u"\\t";
        break;
      case '\b':
        out += u"\\b";
        break;
      case '\f':
        out += u"\\f";
        break;
      default:
        if (ch < 0x20) {
          out += u"\\u00";
          out += kHex[ch >> 4];
          out += kHex[ch & 15];
        } else {
          out += ch;
        }
    }
  }
  out += u'"';
}

class Writer {
 public:
  Writer(Ctx& c, std::u16string indent) : c_(c), indent_(std::move(indent)) {}

  // False for what JSON leaves out (undefined).
  bool Write(const Value& v, int depth) {
    // Empty is the only listed kind that writes nothing and returns false, and the caller decides
    // what follows. The top level returns undefined, arrays write null and objects drop the
    // member. The size check runs on the text written so far, before each value.
    if (depth > kMaxDepth) ThrowError("JSON.stringify: nested too deeply");
    CheckTextSize(out.size());
    switch (v.kind()) {
      case Kind::Empty:
        return false;
      case Kind::Null:
        out += u"null";
        return true;
      case Kind::Boolean:
        out += v.RawBool() ? u"true" : u"false";
        return true;
      case Kind::Integer:
      case Kind::Int64:
        out += ToText(v);
        return true;
      case Kind::Double: {
        double d = v.RawDouble();
        // Infinities and NaN have no JSON spelling, so they are written as null. FormatDouble's
        // exponent letter is lowered to e.
        if (!std::isfinite(d)) {
          out += u"null";
        } else {
          std::u16string t = FormatDouble(d);
          for (char16_t& ch : t)
            if (ch == 'E') ch = 'e';
          out += t;
        }
        return true;
      }
      case Kind::String:
      case Kind::Bytes:
        Quote(out, ToText(v));
        return true;
      case Kind::Array:
        WriteArray(v, depth);
        return true;
      case Kind::Object:
        WriteObject(v, depth);
        return true;
    }
    // Reached only for a kind the switch does not list; it is then treated as left out.
    return false;
  }

  std::u16string out;

 private:
  // With no indent everything stays on one line. Otherwise each break is a newline plus depth
  // copies of the indent, so with indent "  ", [1,2] gives "[\n  1,\n  2\n]".
  void Break(int depth) {
    if (indent_.empty()) return;
    out += u'\n';
    for (int i = 0; i < depth; ++i)
      out += indent_;
  }

  void WriteArray(const Value& v, int depth) {
    out += u'[';
    const std::vector<Value> items = v.Items();
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out += u',';
      Break(depth + 1);
      if (!Write(items[i], depth + 1)) out += u"null";
    }
    // An empty array stays "[]", with no line break inside.
    if (!items.empty()) Break(depth);
    out += u']';
  }

  void WriteObject(const Value& v, int depth) {
    std::vector<std::pair<std::u16string, Value>> entries;
    const DictionaryHooks* hooks = c_.exec.interp.FindDictionaryHooks();
    // If there are no hooks, or the entries call fails, the object is written as {}.
    if (!hooks || !hooks->entries(v, entries)) entries.clear();
    out += u'{';
    bool first = true;
    for (const auto& [key, value] : entries) {
      // Undefined members are dropped, and first tracks whether a comma and the closing break are
      // needed. An object whose members are all undefined therefore writes {}.
      if (value.IsEmpty()) continue;
      if (!first) out += u',';
      first = false;
      Break(depth + 1);
      Quote(out, key);
      out += indent_.empty() ? u":" : u": ";
      Write(value, depth + 1);
    }
    if (!first) Break(depth);
    out += u'}';
  }

  Ctx& c_;
  std::u16string indent_;
};

// ---------------------------------------------------------------- reading

class Reader {
 public:
  // s_ is only a view, so the text must outlive the Reader; JsonParse keeps it in a local for that
  // reason.
  Reader(Ctx& c, std::u16string_view text) : c_(c), s_(text) {}

  Value ReadDocument() {
    Value v = ReadValue(0);
    SkipBlanks();
    // Anything but blanks after the first value is an error, so "1 2" fails at the 2.
    if (at_ != s_.size()) Unexpected();
    return v;
  }

 private:
  [[noreturn]] void Unexpected() const {
    // Positions count UTF-16 units from the start of the text.
    std::u16string what = at_ < s_.size() ? u"token '" + std::u16string(1, s_[at_]) + u"'"
                                          : std::u16string(u"end of the text");
    ThrowError(u"JSON.parse: unexpected " + what + u" at position " +
               FormatInt(static_cast<int64_t>(at_)));
  }

  void SkipBlanks() {
    // Only the four JSON blanks are skipped; any other whitespace becomes an unexpected token.
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
      ++at_;
  }

  bool Take(std::u16string_view word) {
    // substr clips at the end of the text, so a word cut short by the end simply fails to match
    // and the cursor stays put.
    if (s_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  Value ReadValue(int depth) {
    if (depth > kMaxDepth) ThrowError("JSON.parse: nested too deeply");
    SkipBlanks();
    if (at_ >= s_.size()) Unexpected();
    const char16_t ch = s_[at_];
    if (ch == '{') return ReadObject(depth);
    if (ch == '[') return ReadArray(depth);
    if (ch == '"') return Value(ReadString());
    // Literal words are matched as prefixes, so "trueX" reads true and then fails on the X at the
    // next step.
    if (Take(u"true")) return Value(true);
    if (Take(u"false")) return Value(false);
    if (Take(u"null")) return Value::NullValue();
    if (ch == '-' || (ch >= '0' && ch <= '9')) return ReadNumber();
    Unexpected();
  }

  Value ReadNumber() {
    size_t start = at_;
    if (s_[at_] == '-') ++at_;
    // digits throws when no digit follows, so "-", "1." and "1e+" are rejected.
    auto digits = [&] {
      size_t from = at_;
      while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9')
        ++at_;
      if (at_ == from) Unexpected();
    };
    digits();
    bool whole = true;
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      digits();
      whole = false;
    }
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
      digits();
      whole = false;
    }
    auto n = ParseNumber(s_.substr(start, at_ - start));
    if (!n) Unexpected();
    // A number written with a fraction or exponent that comes out whole and below 9e18 in size
    // becomes an Int64, so "2.0" gives 2 and "1e3" gives 1000. Plain digit runs keep the kind
    // ParseNumber chose.
    if (!whole && n->kind() == Kind::Double) {
      double d = n->RawDouble();
      if (d == std::trunc(d) && std::fabs(d) < 9e18) return Value::FromInt64(int64_t(d));
    }
    return *n;
  }

  int Hex4() {
    // Reads exactly four hex digits of either case, giving 0 to 0xFFFF, and leaves the cursor past
    // them.
    int v = 0;
    for (int i = 0; i < 4; ++i, ++at_) {
      if (at_ >= s_.size()) Unexpected();
      char16_t ch = s_[at_];
      int d = ch >= '0' && ch <= '9'   ? ch - '0'
              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                       : -1;
      if (d < 0) Unexpected();
      v = v * 16 + d;
    }
    return v;
  }

  std::u16string ReadString() {
    ++at_;  // the opening quote
    std::u16string out;
    for (;;) {
      if (at_ >= s_.size()) Unexpected();
      char16_t ch = s_[at_++];
      if (ch == '"') return out;
      // Raw control characters must be escaped. Stepping back makes the error point at the
      // character itself.
      if (ch < 0x20) {
        --at_;
        Unexpected();
      }
      if (ch != '\\') {
        out += ch;
        continue;
      }
      if (at_ >= s_.size()) Unexpected();
      char16_t e = s_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += u'\b';
          break;
        case 'f':
          out += u'\f';
          break;
        case 'n':
          out += u'\n';
          break;
        case 'r':
          out += u'\r';
          break;
        case 't':
          out += u'\t';
          break;
        case 'u':
          out += static_cast<char16_t>(Hex4());
          break;
        default:
          // Stepping back makes an unknown escape fail at the letter after the backslash.
          --at_;
          Unexpected();
      }
    }
  }

  Value ReadArray(int depth) {
    ++at_;
    std::vector<Value> items;
    SkipBlanks();
    if (Take(u"]")) return Value::FromArray({});
    for (;;) {
      items.push_back(ReadValue(depth + 1));
      // The size check runs after each item. A trailing comma, as in [1,], fails because ReadValue
      // then meets the ].
      CheckArraySize(items.size());
      SkipBlanks();
      if (Take(u"]")) return Value::FromArray(std::move(items));
      if (!Take(u",")) Unexpected();
    }
  }

  Value ReadObject(int depth) {
    ++at_;
    const DictionaryHooks& hooks = Hooks(c_);
    Value dict = hooks.create();
    SkipBlanks();
    if (Take(u"}")) return dict;
    for (;;) {
      SkipBlanks();
      if (at_ >= s_.size() || s_[at_] != '"') Unexpected();
      // Keys must be quoted strings. Both {a:1} and {"a":1,} fail where a quote was expected.
      std::u16string key = ReadString();
      SkipBlanks();
      if (!Take(u":")) Unexpected();
      size_t start = at_;
      Value v = ReadValue(depth + 1);
      if (v.IsArray() || v.IsObject()) {  // kept as its JSON text
        // The text runs from just after the colon to the end of the value, with leading blanks
        // cut. So {"a": [1, 2]} stores the text "[1, 2]" under a.
        std::u16string_view raw = s_.substr(start, at_ - start);
        size_t b = 0;
        while (b < raw.size() &&
               (raw[b] == ' ' || raw[b] == '\t' || raw[b] == '\n' || raw[b] == '\r'))
          ++b;
        v = Value(std::u16string(raw.substr(b)));
      }
      // Keys go to hooks.set in document order; what a repeated key does is up to the hooks.
      hooks.set(dict, key, v);
      SkipBlanks();
      if (Take(u"}")) return dict;
      if (!Take(u",")) Unexpected();
    }
  }

  Ctx& c_;
  std::u16string_view s_;
  size_t at_ = 0;
};

}  // namespace

Value JsonParse(Ctx& c, std::vector<Value>& args) {
  // With no argument the text "undefined" is parsed, which fails at its first character.
  const std::u16string text = args.empty() ? std::u16string(u"undefined") : ToText(args[0]);
  return Reader(c, text).ReadDocument();
}

Value JsonStringify(Ctx& c, std::vector<Value>& args) {
  std::u16string indent;
  // A numeric third argument gives that many spaces, clamped to 0..10. A text argument gives its
  // first 10 characters. Anything else keeps the output on one line.
  if (args.size() > 2 && args[2].IsNumber()) {
    indent.assign(static_cast<size_t>(std::clamp<int64_t>(ToInt64(args[2]), 0, 10)), u' ');
  } else if (args.size() > 2 && args[2].IsText()) {
    indent = ToText(args[2]).substr(0, 10);
  }
  Writer w(c, indent);
  // No argument, or a top-level undefined, returns undefined instead of text.
  if (args.empty() || !w.Write(args[0], 0)) return Value();
  return Value(std::move(w.out));
}

Value MakeObjectLiteral(Ctx& c, std::vector<Value>& args) {
  const DictionaryHooks& hooks = Hooks(c);
  Value dict = hooks.create();
  // Arguments come in key, value pairs, and an odd last key is ignored. Array and object values
  // are stored as compact JSON text, matching what JsonParse stores for nested values.
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    const Value& v = args[i + 1];
    if (v.IsArray() || v.IsObject()) {
      std::vector<Value> one{v};
      hooks.set(dict, ToText(args[i]), JsonStringify(c, one));
    } else {
      hooks.set(dict, ToText(args[i]), v);
    }
  }
  return dict;
}

}  // namespace bv::script
