// Operations on scripts themselves: eval, names visible from the caller, dynamic calls, app
// variables of the global unit, and automation objects (which this system does not have).
#include <memory>

#include "engine/convert.h"
#include "engine/names.h"
#include "engine/runtime.h"
#include "library/general_handlers.h"
#include "script/call_args.h"
#include "text/text_case.h"

namespace bv::library {

namespace {

bool IsValueItem(const script::Symbol& s) {
  return s.kind == script::Symbol::Kind::None || s.kind == script::Symbol::Kind::Variable;
}

}  // namespace

// The text is read in the grammar of the calling script, whether it was compiled from source
// or loaded as an intermediate form.
Value Eval(HostCall& call, Interpreter&) {
  UString text = ArgText(call, 0);
  Interpreter& caller = call.script;
  const std::u16string language = caller.Grammar();
  auto child = std::make_unique<Interpreter>();
  child->SetParent(&caller);
  child->SetLanguage(language);
  if (SameText(language, u"pascal")) text = u"begin\r\n" + text + u"\r\nend.";
  // The grammar is set on the script rather than by a "#language" line in front, so that error
  // positions count the lines of the evaluated text as written.
  child->SetSource(text);
  if (!child->Compile()) {
    return Value(child->ErrorMessage() + u", \u5728\u7B2C " +
                 StringReplaceAll(child->ErrorPos(), u":", u" \u884C,\u7B2C ") +
                 u" \u4E2A\u5B57\u7B26");
  }
  // Adopted first, so the caller's stop reaches it for as long as the caller lives. Run on the
  // caller's thread, it honours the caller's stop: a stop ends both (ScriptTerminated).
  Interpreter& evaluated = *child;
  caller.AdoptEvalScript(std::move(child));
  evaluated.Run();  // run-time errors of evaluated code are swallowed
  return Value(UString());
}

Value FunExists(HostCall& call, Interpreter&) {
  return Value(call.script.FindVisibleProcedure(ArgText(call, 0)) != nullptr);
}

// The found function gets P1..P7 (as many as it has parameters); afterwards its parameters'
// final values go back to the caller's variables. Errors inside it are swallowed.
Value FunCall(HostCall& call, Interpreter&) {
  const script::ScriptFunction* fn = call.script.FindVisibleProcedure(ArgText(call, 0));
  if (!fn) return Value(UString());
  const size_t given = std::min<size_t>(static_cast<size_t>(fn->paramCount), 7);
  std::vector<Value> args(call.args + 1, call.args + 1 + given);
  Interpreter& owner = fn->owner ? const_cast<Interpreter&>(*fn->owner) : call.script;
  Value result(0);
  try {
    result = owner.Invoke(*fn, args);
  } catch (const script::ScriptError&) {
  }
  for (size_t i = 0; i < given; ++i)
    call.Arg(i + 1) = args[i];
  return result;
}

Value IsSet(HostCall& call, Interpreter&) {
  return Value(call.script.IsNameVisible(ArgText(call, 0)));
}

Value IsNull(HostCall& call, Interpreter&) {
  if (call.Arg(0).IsNull()) return Value(true);
  try {
    return Value(!call.script.IsNameVisible(script::ToText(call.Arg(0))));
  } catch (const script::ScriptError&) {
    return Value(false);
  }
}

// There is no COM here: the call fails the way a missing class does, saying why.
Value CreateObject(HostCall& call, Interpreter&) {
  script::ThrowError(u"Automation objects (COM) are not available on this system, ProgID: \"" +
                     ArgText(call, 0) + u"\"");
}

// Only variables take a value: a function or constant of that name is left alone.
Value SetAppVar(HostCall& call, Interpreter& unit) {
  try {
    const UString name = ArgText(call, 0);
    if (name.empty() || !IsValueItem(unit.Lookup(script::UpperName(name)))) return Value(0);
    unit.SetVariable(name, call.Arg(1));
  } catch (const script::ScriptError&) {
  }
  return Value(0);
}

Value GetAppVar(HostCall& call, Interpreter& unit) {
  Value v = unit.GetVariable(ArgText(call, 0));
  return v.IsNull() ? call.Arg(1) : v;
}

}  // namespace bv::library
