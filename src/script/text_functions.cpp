/*
 * Implements the text functions scripts call. Each row of kRows pairs a declaration with a handler
 * that receives the call and the runner, and RegisterTextFunctions hands the whole table to the
 * interpreter. Regular-expression handlers run their work through Guarded, which gives an empty
 * string after any failure it catches: an engine error is reported and stops the runner, and
 * another standard exception stops it silently. Script errors and termination pass through to the
 * interpreter. The pick functions find a named procedure with FindCallback, then call it through
 * CallBack once per match or piece, checking Terminated before each call so that a stop ends the
 * loop.
 */
#include "script/text_functions.h"

#include <memory>
#include <optional>
#include <vector>

#include "engine/convert.h"
#include "script/call_args.h"
#include "script/runner.h"
#include "text/handle_table.h"
#include "text/html_text.h"
#include "text/regex_ops.h"
#include "text/split.h"
#include "text/url_match.h"

namespace bv {

using script::HostCall;
using script::Value;

namespace {

using Kind = TDoScript::MessageKind;

// An engine error stops the script and tells the user which expression failed.
void ReportRegexError(TDoScript& runner, UStringView pattern, const RegexError& error,
                      bool stop = true) {
  // With stop false only the message is given. SplitPick uses this, so a bad separator expression
  // leaves the script running with no pieces.
  if (stop) runner.StopRunner();
  runner.ReportText(RegexErrorReport(pattern, error), Kind::kError);
}

// Runs a regular-expression operation for a script: an engine error is reported and stops the
// runner, any other failure stops it silently; both give "".
template <class Operation>
Value Guarded(TDoScript& runner, UStringView pattern, Operation&& operation) {
  // The operation's text result is wrapped as a script value; nothing is returned from inside the
  // handlers.
  try {
    return Value(operation());
  } catch (const RegexError& e) {
    ReportRegexError(runner, pattern, e);
  } catch (const script::ScriptError&) {
    // These handlers come before the std::exception handler, which would otherwise take them if
    // they derive from std::exception; rethrowing lets the interpreter handle script errors and
    // termination itself.
    throw;
  } catch (const script::ScriptTerminated&) {
    throw;
  } catch (const std::exception&) {
    runner.StopRunner();
  }
  // Reached only after a handler that stopped the runner, so the script sees "" from a stopped
  // call.
  return Value(UString());
}

// True when any of the first count arguments is null; the replace functions then give "" without
// reaching the engine.
bool AnyNull(const HostCall& call, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (call.Arg(i).IsNull()) return true;
  return false;
}

Value Html2Txt(HostCall& call, TDoScript&) {
  return Value(html2txt(ArgText(call, 0), ArgInt(call, 1), ArgBool(call, 2)));
}

// mode: a number picks a group (-1: the pattern itself), a text a named group (or a number
// written as text); any other value gives "".
UString RegMatchWithMode(const HostCall& call, bool alternatives) {
  const UString source = ArgText(call, 0);
  const UString pattern = ArgText(call, 1);
  const Value& mode = call.Arg(2);
  if (mode.IsIntegral()) {
    const int64_t n = mode.RawInt64();
    // A number outside the int range gives "" rather than being narrowed, so -1 (the whole
    // pattern) can never be reached by wrap-around.
    if (n < INT32_MIN || n > INT32_MAX) return UString();
    return alternatives ? regmatchs(source, pattern, static_cast<int>(n))
                        : regmatch(source, pattern, static_cast<int>(n));
  }
  if (mode.IsString()) {
    const UStringView name = mode.RawText();
    return alternatives ? regmatchs(source, pattern, name) : regmatch(source, pattern, name);
  }
  return UString();
}

Value RegMatch(HostCall& call, TDoScript& runner) {
  return Guarded(runner, ArgText(call, 1), [&] { return RegMatchWithMode(call, false); });
}

Value RegMatchs(HostCall& call, TDoScript& runner) {
  return Guarded(runner, ArgText(call, 1), [&] { return RegMatchWithMode(call, true); });
}

Value MatchUrl(HostCall& call, TDoScript& runner) {
  const UString pattern = ArgText(call, 2);
  std::optional<RegexError> engineError;
  Value result = Guarded(runner, pattern, [&] {
    return MatchURL(ArgText(call, 0), ArgText(call, 1), pattern, &engineError);
  });
  // MatchURL hands an engine error back through engineError instead of throwing, so Guarded sees
  // no error. It is reported here, which stops the runner and gives "" whatever Guarded returned.
  if (!engineError) return result;
  ReportRegexError(runner, pattern, *engineError);
  return Value(UString());
}

Value RegReplace(HostCall& call, TDoScript& runner) {
  // A null Source, Pattern or Target gives "" before the pattern is even read.
  if (AnyNull(call, 3)) return Value(UString());
  const UString pattern = ArgText(call, 1);
  return Guarded(runner, pattern,
                 [&] { return regreplace(ArgText(call, 0), pattern, ArgText(call, 2)); });
}

Value RegReplaces(HostCall& call, TDoScript& runner) {
  // Only Source and Pattern are checked, since the pattern list carries its own replacements.
  if (AnyNull(call, 2)) return Value(UString());
  const UString pattern = ArgText(call, 1);
  return Guarded(runner, pattern, [&] { return regreplaces(ArgText(call, 0), pattern); });
}

// The script procedure a callback function names, searched from the calling script outwards;
// a missing one is reported and stops the runner.
const script::ScriptFunction* FindCallback(HostCall& call, TDoScript& runner, const UString& name) {
  const script::ScriptFunction* fn = call.script.FindVisibleProcedure(name);
  // The runner is stopped, but nullptr is still returned, and every caller then returns an empty
  // value at once.
  if (!fn) {
    runner.ReportText(u"cant find callback\uff1a" + name + u"\uff0cPlease Check again.",
                      Kind::kError);
    runner.StopRunner();
  }
  return fn;
}

// Calls the procedure with (first, second) and, when it takes more than two, the extra value.
void CallBack(HostCall& call, const script::ScriptFunction& fn, Value first, Value second,
              const Value& extra) {
  std::vector<Value> args{std::move(first), std::move(second)};
  // A procedure with only two parameters is called without Para. For example, paramCount 3
  // receives (first, second, Para).
  if (fn.paramCount > 2) args.push_back(extra);
  // A procedure defined in another interpreter (fn.owner set) runs there, otherwise in the calling
  // script. The const_cast is needed because owner points to a const interpreter.
  script::Interpreter& owner = fn.owner ? const_cast<script::Interpreter&>(*fn.owner) : call.script;
  owner.Invoke(fn, args);
}

Value RegPick(HostCall& call, TDoScript& runner) {
  const UString callback = ArgText(call, 0);
  const UString source = ArgText(call, 1);
  const UString pattern = ArgText(call, 2);
  // Any empty text argument makes the call do nothing: the callback is not looked up, so no error
  // is reported either.
  if (callback.empty() || source.empty() || pattern.empty()) return Value();
  const script::ScriptFunction* fn = FindCallback(call, runner, callback);
  if (!fn) return Value();
  std::unique_ptr<TRegExp> reg = CreateReg(pattern, source);
  // The TRegExp object given to the callback refers to reg by a handle id. Declared after reg, the
  // handle is released before reg is destroyed, so the id never outlives the object.
  const ScopedHandle handle(reg.get());
  const Value object = Value::FromObject(call.script.FindClass(u"TRegExp"), handle.id());
  try {
    // Group(0) is the whole match. A stop made inside the callback ends the loop before the next
    // FindNext.
    for (bool found = reg->FindFirst(); found && !runner.Terminated(); found = reg->FindNext())
      CallBack(call, *fn, object, Value(reg->Group(0)), call.Arg(3));
  } catch (const RegexError& e) {
    // An engine error met while iterating is reported and stops the runner; the callbacks already
    // made stay made.
    ReportRegexError(runner, pattern, e);
  }
  return Value();
}

Value SplitPick(HostCall& call, TDoScript& runner) {
  const UString callback = ArgText(call, 0);
  const UString source = ArgText(call, 1);
  const UString separator = ArgText(call, 2);
  if (callback.empty() || source.empty() || separator.empty()) return Value();
  const script::ScriptFunction* fn = FindCallback(call, runner, callback);
  if (!fn) return Value();
  std::vector<UString> pieces;
  // Only a separator beginning with "(reg)" is a regular expression, and those five characters are
  // cut off first. For example, "(reg),\s*" splits on commas with any following blanks.
  if (separator.rfind(u"(reg)", 0) != 0) {
    pieces = split(source, separator);
  } else {
    const UString expression = separator.substr(5);
    try {
      TRegExp reg;
      pieces = reg.Split(source, expression);
    } catch (const RegexError& e) {
      ReportRegexError(runner, expression, e, false);  // the script goes on without pieces
    }
  }
  // Piece indices start at 0 and reach the script as 64-bit integers.
  for (size_t i = 0; i < pieces.size() && !runner.Terminated(); ++i)
    CallBack(call, *fn, Value::FromInt64(static_cast<int64_t>(i)), Value(pieces[i]), call.Arg(3));
  return Value();
}

// regcallback and splitcallback share the handlers of regpick and splitpick, so each pair behaves
// the same.
constexpr script::FunctionRow<TDoScript> kRows[] = {
    {u"function  html2txt(const s: String;const freespace:Integer=0;useIE:Boolean=false):String;",
     Html2Txt, "The plain text of HTML; `freespace` 1 drops blank lines, 2 also trims line ends."},
    {u"function  regmatch(Source,Pattern:string;mode:variant=-1):string;", RegMatch,
     "The first match of a regular expression in `Source`, or of the group `mode` picks (a number "
     "or a group name)."},
    {u"function  MatchURL(Source,AbsUrl,APattern:string):string;", MatchUrl,
     "The first `||`-template whose `{group,expression}` placeholders are filled from `Source`, "
     "resolved against `AbsUrl`; empty when none matches."},
    {u"function  regmatchs(Source,Pattern:string;mode:variant=-1):string;", RegMatchs,
     "`regmatch` over the `||`-alternatives of the pattern, the first that matches."},
    {u"function  regreplace(Source,Pattern,Target:string):string;", RegReplace,
     "`Source` with every match of the expression replaced by `Target` (`#13`, `#10`, `#space` "
     "allowed)."},
    {u"function  regreplaces(Source,Pattern:string):string;", RegReplaces,
     "`Source` with the replacements of a `pattern||replacement||...` list applied in turn."},
    {u"procedure regpick(CallBack,Source,Pattern:string;Para:Variant='');", RegPick,
     "Calls the named procedure with a `TRegExp` and the matched text for each match of the "
     "expression (and `Para` when it takes three arguments)."},
    {u"procedure regcallback(CallBack,Source,Pattern:string;Para:Variant='');", RegPick,
     "The same as `regpick`."},
    {u"procedure splitpick(CallBack,Source:string;separator:string='||';Para:Variant='');",
     SplitPick,
     "Calls the named procedure with the index and text of each piece of `Source` split by the "
     "separator (`(reg)` in front: a regular expression)."},
    {u"procedure splitcallback(CallBack,Source:string;separator:string='||';Para:Variant='');",
     SplitPick, "The same as `splitpick`."},
};

}  // namespace

// Exposed as a span so the header needs neither the rows nor their count.
const std::span<const script::FunctionRow<TDoScript>> kTextFunctions = kRows;

void RegisterTextFunctions(TDoScript& runner, script::Interpreter& script) {
  // The runner is bound to every row, so each handler receives it as its second argument.
  script.AddFunctions(kTextFunctions, runner);
}

}  // namespace bv
