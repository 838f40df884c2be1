// What the compiler may ask of the script it compiles for: what a free name stands for, a new
// global of the script, and the text of a unit. The compiler sees nothing else of the
// interpreter, so the two do not depend on each other's insides.
#pragma once

#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "engine/host.h"
#include "engine/runtime.h"
#include "engine/value.h"

namespace bv::script {

// What a name stands for, as the compiler sees it.
struct Symbol {
  enum class Kind { None, Variable, Constant, Function, Class, ScriptFunction };
  Kind kind = Kind::None;
  Value* cell = nullptr;              // Variable
  std::shared_mutex* lock = nullptr;  // Variable of another interpreter (shared across threads)
  Value constant;                     // Constant (constants and objects)
  const HostFunction* function = nullptr;
  const HostClass* cls = nullptr;
  const ScriptFunction* script = nullptr;
};

class CompileHost {
 public:
  // A name the script's own scopes do not declare: the host's items, then its parents'.
  virtual Symbol Lookup(const std::u16string& upperName) const = 0;
  // Declares a global variable of the script (nothing happens when it exists); false when the
  // name is a constant, which a script may not redeclare.
  virtual bool DeclareScriptGlobal(std::u16string_view name) = 0;
  // The source text of a unit the script imports; nothing when there is none.
  virtual std::optional<std::u16string> UnitText(const std::u16string& unitName) = 0;

 protected:
  ~CompileHost() = default;
};

}  // namespace bv::script
