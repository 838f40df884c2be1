/*
 * Binds the TRegExp class to scripts. Instances come from the constructor or from CreateReg, are
 * tracked by the runner, and are named by identity numbers; each later member call finds its
 * instance again from that number. RegExpMethod and RegExpProperty dispatch on the upper-case
 * member name the interpreter passes, give neutral defaults when the instance is gone, and turn
 * RegexError into script errors through Guard. The file also installs the interpreter's hook for
 * regex literals, which compiles each pattern-and-flags pair once per thread and keeps it cached.
 */
#include "script/regexp_class.h"

#include <memory>
#include <unordered_map>

#include "engine/convert.h"
#include "script/call_args.h"
#include "script/runner.h"
#include "text/handle_table.h"
#include "text/regex_ops.h"

namespace bv {

using script::HostCall;
using script::Value;

namespace {

// Engine errors reach the script as its own errors, whatever member raised them.
template <class Operation>
auto Guard(Operation&& operation) {
  // Only RegexError is translated; other exceptions pass through unchanged.
  try {
    return operation();
  } catch (const RegexError& e) {
    script::ThrowError(Utf8ToText(e.what()));
  }
}

Value RegExpMethod(HostCall& call, TDoScript& runner) {
  const std::u16string& name = call.name;
  if (name == u"CREATE") {
    // The arguments are applied, so `new TRegExp(expression, subject)` is ready to match; the
    // options stay empty.
    auto reg = std::make_shared<TRegExp>();
    reg->SetRegEx(ArgText(call, 0));
    reg->SetSubject(ArgText(call, 1));
    return Value(runner.TrackObject(std::move(reg)));
  }
  // Every member except CREATE needs the instance behind self; a missing self or a released id
  // gives nullptr.
  TRegExp* reg = call.self ? FindRegExp(*call.self) : nullptr;
  if (name == u"FREE") {
    // Freeing an object that is already gone does nothing.
    if (reg) runner.ReleaseObject(call.self->ObjectId());
    return Value();
  }
  if (!reg) {
    // Calls on a missing object return the default of the member's result type instead of failing:
    // false, an empty array, or empty text.
    if (name == u"MATCH" || name == u"TEST") return Value(false);
    if (name == u"SPLIT") return TextArray({});
    return Value(UString());
  }
  return Guard([&]() -> Value {
    if (name == u"MATCHS.GET") return Value(reg->Matchs(ArgInt(call, 0)));
    if (name == u"SUBMATCHS.GET") {
      const Value& index = call.Arg(0);
      // A string index selects a named group; any other value selects a numbered one.
      if (index.IsString()) return Value(reg->SubMatchs(UStringView(index.RawText())));
      return Value(reg->SubMatchs(ArgInt(call, 0)));
    }
    if (name == u"REPLACE") return Value(reg->Replace(ArgText(call, 0), ArgText(call, 1)));
    if (name == u"MATCH" || name == u"TEST")
      return Value(reg->Match(ArgText(call, 0), ArgText(call, 1)));
    if (name == u"SPLIT") return TextArray(reg->Split(ArgText(call, 0), ArgText(call, 1)));
    // Member names not handled above return an empty value.
    return Value();
  });
}

Value RegExpProperty(const Value& self, const std::u16string& name, script::Interpreter&) {
  TRegExp* reg = FindRegExp(self);
  if (!reg) {
    // Same defaults as the methods, with 0 for the counts.
    if (name == u"PATTERN" || name == u"REGEX" || name == u"MATCHSTRING") return Value(UString());
    if (name == u"FOUNDMATCH" || name == u"MATCHNEXT") return Value(false);
    return Value(0);
  }
  return Guard([&]() -> Value {
    if (name == u"PATTERN" || name == u"REGEX") return Value(reg->RegEx());
    if (name == u"MATCHSTRING") return Value(reg->MatchString());
    if (name == u"FOUNDMATCH") return Value(reg->FoundMatch());
    if (name == u"MATCHNEXT") return Value(reg->MatchNext());
    if (name == u"MATCHCOUNT") return Value(reg->MatchCount());
    // Every name not matched above ends up here.
    return Value(reg->SubMatchCount());  // SUBMATCHCOUNT, GROUPCOUNT
  });
}

void SetRegExpProperty(const Value& self, const std::u16string& name, const Value& value,
                       script::Interpreter&) {
  TRegExp* reg = FindRegExp(self);
  // Only the expression can be set; a write to it on a missing object is dropped.
  if (reg && (name == u"PATTERN" || name == u"REGEX")) reg->SetRegEx(script::ToText(value));
  // MatchString takes writes and ignores them.
}

Value CreateRegCall(HostCall& call, TDoScript& runner) {
  // CreateReg builds the object, and from here the runner owns it, just like one made by the
  // constructor.
  std::shared_ptr<TRegExp> reg = CreateReg(ArgText(call, 0), ArgText(call, 1));
  return Value(runner.TrackObject(std::move(reg)));
}

constexpr script::FunctionRow<TDoScript> kRows[] = {
    {u"function CreateReg(regex:string='';source:String=''):TRegExp;", CreateRegCall,
     "A new `TRegExp` with the expression and the text to search."},
};

}  // namespace

const std::span<const script::FunctionRow<TDoScript>> kRegExpFunctions = kRows;

TRegExp* FindRegExp(const Value& value) {
  return FindHandleObject<TRegExp>(value);
}

namespace {

// js literals /body/flags: i, m and s as in JavaScript (no flag: case-sensitive, one line).
std::vector<script::RegexMatch> FindForLiteral(const UString& pattern, const UString& flags,
                                               const UString& text, bool all) {
  int options = 0;
  for (char16_t f : flags) {
    // Other flag letters are ignored here; whether every match is wanted arrives separately
    // through `all`.
    if (f == 'i') options |= kRegCaseless;
    if (f == 'm') options |= kRegMultiLine;
    if (f == 's') options |= kRegDotAll;
  }
  // A script's few literals are compiled once per thread.
  thread_local std::unordered_map<UString, std::unique_ptr<TRegExp>> compiled;
  // The option bits are folded into one character offset from '0' after a '/', so the same body
  // with different flags gets its own cache entry.
  const UString key = pattern + u'/' + static_cast<char16_t>(u'0' + options);
  auto& re = compiled[key];
  if (!re) {
    // Past 256 entries the cache is emptied and the call starts over. This also drops the empty
    // slot operator[] just inserted, and the second pass finds an empty map, so it compiles
    // instead of recursing again.
    if (compiled.size() > 256) {
      compiled.clear();
      return FindForLiteral(pattern, flags, text, all);
    }
    re = std::make_unique<TRegExp>();
    re->SetRegEx(pattern);
    re->SetOptions(options);
  }
  std::vector<script::RegexMatch> out;
  Guard([&] {
    re->SetSubject(text);
    // FindNext is tried only when `all` is set, and the break below ends a single search after its
    // first hit.
    for (bool found = re->FindFirst(); found; found = all && re->FindNext()) {
      script::RegexMatch m;
      m.offset = re->MatchOffset();
      m.length = re->MatchLength();
      // Group 0 is the whole match, so groups holds GroupCount()+1 entries.
      for (int g = 0; g <= re->GroupCount(); ++g)
        m.groups.push_back(re->Group(g));
      out.push_back(std::move(m));
      if (!all) break;
    }
    return 0;
  });
  // Clearing the subject keeps the cached object from holding on to the searched text until its
  // next use.
  re->SetSubject(u"");
  return out;
}

}  // namespace

void RegisterRegExpClass(TDoScript& runner, script::Interpreter& script) {
  script::RegexHooks hooks;
  // Literals in scripts run by this interpreter are searched through FindForLiteral.
  hooks.find = FindForLiteral;
  script.SetRegexHooks(std::move(hooks));
  script::HostClass& cls = script.AddClass(u"TRegExp", u"TObject");
  // Pattern and MatchString pass true here; they are the two names SetRegExpProperty deals with.
  cls.AddProperty(u"Pattern", u"string", true);
  cls.AddProperty(u"MatchString", u"string", true);
  cls.AddProperty(u"FoundMatch", u"boolean", false);
  cls.AddProperty(u"MatchNext", u"boolean", false);
  cls.AddProperty(u"MatchCount", u"integer", false);
  cls.AddProperty(u"SubMatchCount", u"integer", false);
  cls.AddProperty(u"GroupCount", u"integer", false);
  cls.AddMethod(u"constructor Create(regex:string='';source:String='')");
  cls.AddMethod(u"procedure Free");
  cls.AddIndexedProperty(u"Matchs", u"integer", u"string", false);
  cls.AddIndexedProperty(u"SubMatchs", u"variant", u"string", false);
  cls.AddMethod(u"function Replace(Source,ReplaceTo:string):String");
  cls.AddMethod(u"function Match(Source:string;pattern:string=''):boolean");
  cls.AddMethod(u"function test(Source:string;pattern:string=''):boolean");
  cls.AddMethod(u"function Split(Source:string;Pattern:String=''):ArrayString");
  // The lambda captures runner by reference, so these handlers depend on the runner living as long
  // as the interpreter's class.
  cls.SetHandlers([&runner](HostCall& call) { return RegExpMethod(call, runner); }, RegExpProperty,
                  SetRegExpProperty);
}

void RegisterRegExpFunctions(TDoScript& runner, script::Interpreter& script) {
  script.AddFunctions(kRegExpFunctions, runner);
}

}  // namespace bv
