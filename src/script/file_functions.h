// The file functions of scripts (fopen, fclose, feof, fgetc, fgets, fwrite, fread, fseek): open
// files are objects of the runner, named by their identity numbers.
#pragma once

#include "engine/interpreter.h"

namespace bv {

class TDoScript;

void RegisterFileFunctions(TDoScript& runner, script::Interpreter& script);

}  // namespace bv
