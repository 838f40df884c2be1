// JSON.parse, JSON.stringify and js object literals. JSON objects and object literals are
// dictionaries of the host's class (dictionary_hooks.h); JSON arrays are arrays.
#pragma once

#include <vector>

#include "engine/runtime.h"

namespace bv::script {

Value JsonParse(Ctx& c, std::vector<Value>& args);
Value JsonStringify(Ctx& c, std::vector<Value>& args);
// args: key, value, key, value ...
Value MakeObjectLiteral(Ctx& c, std::vector<Value>& args);

}  // namespace bv::script
