/*
 * Turns each distinct regex literal into a RegExp object whose id indexes a process-wide table of
 * body and flags. The same table also serves the literal's own members and the text members that
 * take one, all through the host's search hook. RegexLiteralValue adds a literal to the table
 * under its mutex, and LiteralOf maps an object back to its entry by id minus one. Find fails with
 * a script error when the interpreter has no hooks. The g flag is read here, not by the host: it
 * decides whether all matches or only the first are asked for.
 */
#include "engine/regex_literal.h"

#include <deque>
#include <mutex>
#include <utility>

#include "engine/convert.h"
#include "engine/host.h"
#include "engine/interpreter.h"
#include "engine/size_limit.h"

namespace bv::script {

namespace {

struct Literal {
  std::u16string body;
  std::u16string flags;
};

// Literals live as long as the process: they are few, one per distinct literal written.
struct LiteralTable {
  std::mutex mutex;
  // A deque, because push_back keeps references to earlier items valid, and LiteralOf hands such
  // references out after releasing the lock.
  std::deque<Literal> items;
};
LiteralTable& Table() {
  static LiteralTable table;
  return table;
}

const Literal& LiteralOf(const Value& v) {
  std::lock_guard lock(Table().mutex);
  // Ids start at 1, so id 3 is items[2]; at throws for an id past the table's end.
  return Table().items.at(static_cast<size_t>(v.ObjectId() - 1));
}

std::vector<RegexMatch> Find(Interpreter& script, const Literal& re, const std::u16string& text,
                             bool all) {
  const RegexHooks* hooks = script.FindRegexHooks();
  if (!hooks)
    ThrowError("Regular expressions need the host's regex engine, and this host has none");
  return hooks->find(re.body, re.flags, text, all);
}

bool Global(const Literal& re) {
  return re.flags.find(u'g') != std::u16string::npos;
}

// The whole match comes first, then each capture, with unset groups as empty text.
Value Groups(const RegexMatch& m) {
  std::vector<Value> items;
  for (const auto& g : m.groups)
    items.emplace_back(g);
  return Value::FromArray(std::move(items));
}

// $&, $1..$99 and $$ in a replacement.
std::u16string Expand(const std::u16string& with, const RegexMatch& m) {
  std::u16string out;
  for (size_t i = 0; i < with.size(); ++i) {
    // A '$' at the very end is copied as it is.
    if (with[i] != '$' || i + 1 == with.size()) {
      out += with[i];
      continue;
    }
    char16_t n = with[i + 1];
    if (n == '$') {
      out += u'$';
      ++i;
    } else if (n == '&') {
      out += m.groups.empty() ? std::u16string() : m.groups[0];
      ++i;
    } else if (n >= '0' && n <= '9') {
      // Two digits count only when they name an existing group: with 3 groups, "$12" gives group
      // 1, and the '2' is copied on the next pass.
      size_t group = n - '0';
      size_t used = 1;
      if (i + 2 < with.size() && with[i + 2] >= '0' && with[i + 2] <= '9' &&
          group * 10 + (with[i + 2] - '0') < m.groups.size()) {
        group = group * 10 + (with[i + 2] - '0');
        used = 2;
      }
      // "$0" or a group past the count copies just the '$'; the digits follow on later passes.
      if (group == 0 || group >= m.groups.size()) {
        out += with[i];
        continue;
      }
      out += m.groups[group];
      i += used;
    } else {
      out += with[i];
    }
  }
  return out;
}

const HostClass& RegexClass() {
  static const HostClass* cls = [] {
    auto* c = new HostClass(u"RegExp", nullptr);
    c->AddMethod(u"function test(text:variant):boolean;");
    c->AddProperty(u"source", u"string", false);
    c->AddProperty(u"flags", u"string", false);
    c->AddProperty(u"global", u"boolean", false);
    c->SetHandlers(
        [](HostCall& call) -> Value {
          const Literal& re = LiteralOf(*call.self);
          return Value(!Find(call.script, re, ToText(call.Arg(0)), false).empty());
        },
        [](const Value& self, const std::u16string& name, Interpreter&) -> Value {
          const Literal& re = LiteralOf(self);
          if (name == u"SOURCE") return Value(re.body);
          if (name == u"FLAGS") return Value(re.flags);
          return Value(Global(re));
        },
        nullptr);
    return c;
  }();
  return *cls;
}

}  // namespace

Value RegexLiteralValue(const std::u16string& body, const std::u16string& flags) {
  LiteralTable& table = Table();
  std::lock_guard lock(table.mutex);
  // A linear search, so writing the same literal twice gives the same object id.
  for (size_t i = 0; i < table.items.size(); ++i) {
    if (table.items[i].body == body && table.items[i].flags == flags)
      return Value::FromObject(&RegexClass(), static_cast<int32_t>(i + 1));
  }
  // The cap keeps ids within int32.
  if (table.items.size() >= 1000000) ThrowError("Too many regular expressions");
  table.items.push_back({body, flags});
  return Value::FromObject(&RegexClass(), static_cast<int32_t>(table.items.size()));
}

bool IsRegexValue(const Value& v) {
  return v.IsObject() && v.ObjectClass() == &RegexClass();
}

Value RegexTextMember(Ctx& c, const std::u16string& text, const std::u16string& name,
                      std::vector<Value>& args, bool& handled) {
  // When the first argument is not a regex, the caller falls back to its own text version of the
  // member.
  handled = !args.empty() && IsRegexValue(args[0]);
  if (!handled) return Value();
  const Literal& re = LiteralOf(args[0]);
  Interpreter& script = c.exec.interp;
  if (name == u"MATCH") {
    // Without g the result is the first match's groups; with g it is the whole-match texts; with
    // no match it is null.
    std::vector<RegexMatch> found = Find(script, re, text, Global(re));
    if (found.empty()) return Value::NullValue();
    if (!Global(re)) return Groups(found[0]);
    std::vector<Value> all;
    for (const auto& m : found)
      all.emplace_back(m.groups.empty() ? std::u16string() : m.groups[0]);
    return Value::FromArray(std::move(all));
  }
  if (name == u"SEARCH") {
    std::vector<RegexMatch> found = Find(script, re, text, false);
    // Search ignores g and gives the first match's offset, or -1.
    return found.empty() ? Value(-1) : Value::FromInt64(static_cast<int64_t>(found[0].offset));
  }
  if (name == u"REPLACE" || name == u"REPLACEALL") {
    const std::u16string with = args.size() > 1 ? ToText(args[1]) : u"undefined";
    std::u16string out;
    size_t from = 0;
    // replaceAll replaces every match even without g. For example, "a1b2" with /\d/g and "#" gives
    // "a#b#".
    for (const auto& m : Find(script, re, text, Global(re) || name == u"REPLACEALL")) {
      out.append(text, from, m.offset - from);
      out += Expand(with, m);
      // The size is checked after each append, so a runaway result fails early.
      CheckTextSize(out.size());
      from = m.offset + m.length;
    }
    out.append(text, from, std::u16string::npos);
    return Value(std::move(out));
  }
  if (name == u"SPLIT") {
    std::vector<Value> parts;
    size_t from = 0;
    // Split always asks for every match and puts the captures between the pieces: "a,b" split by
    // /(,)/ gives ["a", ",", "b"].
    for (const auto& m : Find(script, re, text, true)) {
      parts.emplace_back(text.substr(from, m.offset - from));
      for (size_t g = 1; g < m.groups.size(); ++g)
        parts.emplace_back(m.groups[g]);
      from = m.offset + m.length;
    }
    parts.emplace_back(text.substr(from));
    return Value::FromArray(std::move(parts));
  }
  // Any other member name is left to the caller.
  handled = false;
  return Value();
}

}  // namespace bv::script
