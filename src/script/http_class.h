// "ThttpGet": the script face of a runner's HTTP client (the object "_Get", and the client of
// any runner object through its _GET method).
#pragma once

#include "engine/interpreter.h"

namespace bv {

class TDoScript;

void RegisterHttpClass(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
