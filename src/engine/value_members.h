// Members of texts and arrays named after JavaScript's (s.indexOf, a.push, ...), and calls of
// function values. Positions these members take and give count from 0, as in JavaScript, while
// s[i] keeps counting from 1.
#pragma once

#include <string>
#include <vector>

#include "engine/runtime.h"

namespace bv::script {

// Array members that change the array they are called on (push, pop, sort, ...).
bool IsArrayChangingMember(const std::u16string& upperName);

// Calls member `upperName` of a text, byte string or array; array members that change the array
// change `self`. Empty counts as an empty array for the changing members.
Value CallValueMember(Ctx& c, Value& self, const std::u16string& upperName,
                      std::vector<Value>& args);

// A function value is the name of a script function; calls it with as many of `args` as it has
// parameters (the rest take their defaults).
Value CallFunctionValue(Ctx& c, const Value& function, const Value* args, size_t count);

}  // namespace bv::script
