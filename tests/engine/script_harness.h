// Runs small scripts with an echo function that collects output, for the engine's tests.
#pragma once

#include <string>

#include "engine/convert.h"
#include "engine/interpreter.h"

namespace bv::script::testing {

class ScriptHarness {
 public:
  ScriptHarness() {
    static constexpr FunctionRow<ScriptHarness> kEcho[] = {
        {u"procedure echo(const msg:variant='';ouput:boolean=false);", Echo},
    };
    interp.AddFunctions(kEcho, *this);
  }

  // The output, or "error <line:col>: message" when compiling or running fails.
  std::string Run(const std::string& source) {
    output.clear();
    interp.SetSource(Utf8ToText(source));
    if (!interp.Run()) {
      return "error " + TextToUtf8(interp.ErrorPos()) + ": " + TextToUtf8(interp.ErrorMessage());
    }
    return TextToUtf8(output);
  }

  Interpreter interp;
  std::u16string output;

 private:
  static Value Echo(HostCall& call, ScriptHarness& harness) {
    harness.output += ToText(call.Arg(0));
    return Value();
  }
};

}  // namespace bv::script::testing
