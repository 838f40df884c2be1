// js regular-expression literals (/body/flags) as values: objects of the engine's class RegExp,
// with test, and the text members that take one (replace, split, match, search).
#pragma once

#include <string>
#include <vector>

#include "engine/runtime.h"

namespace bv::script {

// The value of the literal; one object per distinct literal for the whole process.
Value RegexLiteralValue(const std::u16string& body, const std::u16string& flags);
bool IsRegexValue(const Value& v);

// Text members with a regex argument; `handled` false when `args[0]` is no regex.
Value RegexTextMember(Ctx& c, const std::u16string& text, const std::u16string& upperName,
                      std::vector<Value>& args, bool& handled);

}  // namespace bv::script
