// Shared body of the grammar fuzz targets: arbitrary text through a front end and the compiler,
// then through the intermediate form and back; programs without loops or routines (so they
// always end) are also run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/convert.h"
#include "engine/interpreter.h"

namespace bv::script::fuzzing {

inline bool MentionsAny(std::string text, std::initializer_list<const char*> words) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* w : words) {
    if (text.find(w) != std::string::npos) return true;
  }
  return false;
}

// Converts its argument as a real echo would, and drops it.
inline Value EchoToNowhere(HostCall& call, Interpreter&) {
  (void)ToText(call.Arg(0));
  return Value();
}

inline void FuzzGrammar(const char16_t* language, const uint8_t* data, size_t size,
                        std::initializer_list<const char*> unbounded) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Interpreter interp;
  interp.SetLanguage(language);
  interp.SetUnitLoader([](const std::u16string&) { return std::u16string(u"var unitvar = 1;"); });
  const FunctionRow<Interpreter> echo[] = {
      {u"procedure echo(const msg:variant='';ouput:boolean=false);", EchoToNowhere}};
  interp.AddFunctions(echo, interp);
  interp.SetSource(Utf8ToText(bytes));
  std::u16string form;
  if (!interp.CompileToIntermediate(form)) return;
  Interpreter later;
  later.SetUnitLoader([](const std::u16string&) { return std::u16string(); });
  later.AddFunctions(echo, later);
  later.SetSource(form);
  if (!later.Compile()) __builtin_trap();  // a form we wrote must load
  if (MentionsAny(bytes, unbounded)) return;
  interp.Run();
}

}  // namespace bv::script::fuzzing
