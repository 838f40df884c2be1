// Script functions are bound one way only. A module keeps one table of rows
// {declaration text, handler, description} beside its handlers, in the order the functions are
// registered, and registers the whole table:
//
//   Value Sleep(HostCall& call, TDoScript& runner) { ... }
//
//   constexpr FunctionRow<TDoScript> kRunnerFunctions[] = {
//       {u"procedure sleep(time:integer);", Sleep, "Pauses the script for `time` milliseconds."},
//   };
//
//   script.AddFunctions(kRunnerFunctions, runner);
//
// The declaration is the text scripts see, character for character. The interpreter takes the
// function's name from it and binds the handler to that name once, so a call goes straight to
// its handler. The handler is a reference: a row without one does not compile. Every handler of
// a table receives the same context (the runner, the global unit, ...), which must outlive the
// interpreter. The host's argument helpers are in script/call_args.h. The description is one line
// of Markdown for the function list in docs/scripting.md, which is generated from the tables.
#pragma once

#include <string_view>

#include "engine/host.h"
#include "engine/value.h"

namespace bv::script {

template <class Context>
struct FunctionRow {
  std::u16string_view declaration;
  Value (&handler)(HostCall& call, Context& context);
  std::string_view description = {};
};

}  // namespace bv::script
