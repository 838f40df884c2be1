// runjs and runvb. JavaScript runs in JavaScriptCore, a fresh context for every call; there is
// no VBScript engine, so runvb gives "".
#pragma once

#include <functional>
#include <span>

#include "base/ustring.h"
#include "engine/function_rows.h"

namespace bv {

class TDoScript;

// Runs `statements`, then evaluates `expression`; its value as text, "" on any failure (an
// exception, undefined or null, or a stop). `stopRequested` is polled every few milliseconds
// while JavaScript runs; true ends it.
UString RunJavaScript(UStringView statements, UStringView expression,
                      const std::function<bool()>& stopRequested);

extern const std::span<const script::FunctionRow<TDoScript>> kScriptEngineFunctions;

}  // namespace bv
