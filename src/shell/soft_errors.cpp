/*
 * Logs errors that escape event handlers as "Class:message" lines in the "error" log and, when the
 * hook reports a debug level above zero, also shows them through the hook. The hook lives in one
 * function-local static that InstallSoftErrorHook replaces. Installing it also sets a terminate
 * handler that logs the escaping exception before aborting.
 */
#include "shell/soft_errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "base/utf8.h"
#include "shell/log_files.h"

namespace bv::shell {

namespace {

SoftErrorHook& Hook() {
  static SoftErrorHook hook;
  return hook;
}

std::string ClassName(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  // Falls back to the mangled name when demangling fails or returns null.
  return status == 0 && name ? name.get() : type.name();
}

[[noreturn]] void LogAndAbort() {
  if (const std::exception_ptr escaped = std::current_exception()) {
    try {
      std::rethrow_exception(escaped);
    } catch (const std::exception& error) {
      AppendLog(u"error", SoftErrorLine(error));
    } catch (...) {
      AppendLog(u"error", u"unknown:an error escaped every handler");
    }
  }
  std::abort();
}

}  // namespace

void InstallSoftErrorHook(SoftErrorHook hook) {
  Hook() = std::move(hook);
  std::set_terminate(LogAndAbort);
}

UString SoftErrorLine(const std::exception& error) {
  return Utf8ToText(ClassName(typeid(error))) + u":" + Utf8ToText(error.what());
}

void ReportSoftError(const std::exception& error) {
  const UString message = Utf8ToText(error.what());
  // A message containing ".dll" is dropped before both the display and the log line.
  if (message.find(u".dll") != UString::npos) return;
  const SoftErrorHook& hook = Hook();
  if (hook.debugLevel && hook.debugLevel() > 0 && hook.showError)
    hook.showError(u"soft error:" + message);
  AppendLog(u"error", SoftErrorLine(error));
}

}  // namespace bv::shell
