/*
 * Runs JavaScript for scripts in a new JavaScriptCore context group on every call. The statements
 * run first; then the expression is evaluated and its value converted to text. An
 * execution-time-limit callback fires every few milliseconds and asks the caller's stop predicate,
 * so a script that runs away ends when the runner is stopped. JsString and the two deleters tie
 * the engine's reference counts to C++ scope.
 */
#include "script/runjs.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>

#include "script/call_args.h"
#include "script/runner.h"

// Exported by JavaScriptCore but kept out of its public headers: the watchdog that lets a
// script looping for ever be ended. The callback runs once the limit has passed; true ends the
// script, and a callback that lets it go on sets the limit again to be asked again.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback,
                                                   void* context);
}

namespace bv {

namespace {

using script::FunctionRow;
using script::HostCall;
using script::Value;

// How often a running script looks at the stop request (seconds).
constexpr double kStopPollSeconds = 0.005;

struct JsString {
  JSStringRef ref;
  explicit JsString(UStringView text)
      : ref(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.data()),
                                         text.size())) {}
  // Takes over a string the engine already created, such as the copy from JSValueToStringCopy, so
  // the destructor's release balances it.
  explicit JsString(JSStringRef owned) : ref(owned) {}
  ~JsString() {
    if (ref) JSStringRelease(ref);
  }
  JsString(const JsString&) = delete;
  JsString& operator=(const JsString&) = delete;
  UString Text() const {
    if (!ref) return UString();
    // JSChar and char16_t are both UTF-16 units, so the characters are copied without conversion.
    const JSChar* chars = JSStringGetCharactersPtr(ref);
    return UString(reinterpret_cast<const char16_t*>(chars), JSStringGetLength(ref));
  }
};

struct GroupRelease {
  void operator()(JSContextGroupRef group) const { JSContextGroupRelease(group); }
};
struct ContextRelease {
  void operator()(JSGlobalContextRef context) const { JSGlobalContextRelease(context); }
};

bool ShouldTerminate(JSContextRef context, void* stop) {
  const auto& stopRequested = *static_cast<const std::function<bool()>*>(stop);
  // An empty predicate never ends the script; it only keeps being polled.
  if (stopRequested && stopRequested()) return true;
  JSContextGroupSetExecutionTimeLimit(JSContextGetGroup(context), kStopPollSeconds, ShouldTerminate,
                                      stop);
  return false;
}

Value RunJs(HostCall& call, TDoScript& runner) {
  // The lambda captures the runner by reference; RunJavaScript uses it only during this call.
  return Value(
      RunJavaScript(ArgText(call, 0), ArgText(call, 1), [&runner] { return runner.Terminated(); }));
}

Value RunVb(HostCall&, TDoScript&) {
  return Value(UString());
}

constexpr FunctionRow<TDoScript> kRows[] = {
    {u"Procedure runjs(JsCode,JsVar:String)", RunJs,
     "Runs `JsCode` in a separate JavaScript engine, then gives the value of the expression "
     "`JsVar` as text (empty on an error)."},
    {u"Procedure runvb(JsCode,JsVar:String)", RunVb,
     "Has no VBScript engine here and gives an empty text."},
};

}  // namespace

UString RunJavaScript(UStringView statements, UStringView expression,
                      const std::function<bool()>& stopRequested) {
  std::unique_ptr<const OpaqueJSContextGroup, GroupRelease> group(JSContextGroupCreate());
  if (!group) return UString();
  // The callback gets the caller's function object by address; the address stays valid because the
  // group is released before this function returns.
  JSContextGroupSetExecutionTimeLimit(group.get(), kStopPollSeconds, ShouldTerminate,
                                      const_cast<std::function<bool()>*>(&stopRequested));
  std::unique_ptr<OpaqueJSContext, ContextRelease> context(
      JSGlobalContextCreateInGroup(group.get(), nullptr));
  if (!context) return UString();
  JSValueRef exception = nullptr;
  JsString code(statements);
  // The same exception slot serves both evaluations; a failure in either ends with empty text.
  JSEvaluateScript(context.get(), code.ref, nullptr, nullptr, 1, &exception);
  // A stop can end the statements, so the predicate is checked again before the expression is
  // evaluated.
  if (exception || (stopRequested && stopRequested())) return UString();
  JsString text(expression);
  JSValueRef value = JSEvaluateScript(context.get(), text.ref, nullptr, nullptr, 1, &exception);
  // undefined and null give empty text instead of their names.
  if (!value || exception || JSValueIsUndefined(context.get(), value) ||
      JSValueIsNull(context.get(), value))
    return UString();
  JsString result(JSValueToStringCopy(context.get(), value, &exception));
  return exception ? UString() : result.Text();
}

const std::span<const FunctionRow<TDoScript>> kScriptEngineFunctions = kRows;

}  // namespace bv
