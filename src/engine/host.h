// What the host registers in an interpreter: functions by declaration text, and classes with
// typed properties, methods, constructors and indexed properties. A function call goes straight
// to the handler bound to it (engine/function_rows.h); calls of a class's members reach the
// class's one method handler, which tells them apart by the member's upper-case name.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/declaration.h"
#include "engine/script_error.h"
#include "engine/value.h"

namespace bv::script {

class Interpreter;
class HostClass;

// One call of a host function, method, constructor or indexed property.
struct HostCall {
  const std::u16string& name;  // upper case; "ITEMS.GET"/"ITEMS.SET" for indexed access
  Value* args;                 // omitted arguments already hold their declared defaults
  size_t count;
  Interpreter& script;          // the script in whose code the call stands
  const Value* self = nullptr;  // the object, for methods and indexed properties
  int tag = 0;                  // of a method: the number given at registration
  SourcePos pos;                // of the call; line 0 when unknown

  Value& Arg(size_t i) const { return args[i]; }
  // Records a failure as the calling script's error, at the call's position, and lets the
  // script go on (Interpreter::ReportError).
  void ReportError(std::u16string message) const;
};

using HostCallback = std::function<Value(HostCall&)>;
using PropertyGetter =
    std::function<Value(const Value& self, const std::u16string& name, Interpreter& script)>;
using PropertySetter = std::function<void(const Value& self, const std::u16string& name,
                                          const Value& value, Interpreter& script)>;

struct HostFunction {
  Declaration decl;
  std::u16string upperName;
  HostCallback callback;  // empty for class methods: the class's method handler serves them
  int tag = 0;            // methods only
  size_t required = 0;
};

struct HostProperty {
  std::u16string name;
  std::u16string type;
  bool writable = false;
};

struct HostIndexedProperty {
  std::u16string name;
  std::u16string indexType;
  std::u16string valueType;
  bool writable = true;
  std::u16string getName;  // "NAME.GET"
  std::u16string setName;  // "NAME.SET"
};

class HostClass {
 public:
  HostClass(std::u16string name, const HostClass* ancestor);

  const std::u16string& name() const { return name_; }
  const HostClass* ancestor() const { return ancestor_; }
  bool IsA(const HostClass* other) const;

  // Read-only unless writable: a property without setter.
  void AddProperty(std::u16string_view name, std::u16string_view type, bool writable);
  HostFunction& AddMethod(std::u16string_view declaration, int tag = 0);
  HostFunction& AddConstructor(std::u16string_view declaration, int tag = 0);
  // The last indexed property registered is the class's default property (obj[index]).
  void AddIndexedProperty(std::u16string_view name, std::u16string_view indexType,
                          std::u16string_view valueType, bool writable = true);
  void SetHandlers(HostCallback methods, PropertyGetter getter, PropertySetter setter);

  // Lookups by upper-case name, searching the ancestors too.
  const HostProperty* FindProperty(const std::u16string& upper) const;
  const HostFunction* FindMethod(const std::u16string& upper) const;
  const HostFunction* FindConstructor() const;
  const HostIndexedProperty* FindIndexed(const std::u16string& upper) const;
  const HostIndexedProperty* DefaultIndexed() const;
  const HostCallback* MethodHandler() const;
  const PropertyGetter* Getter() const;
  const PropertySetter* Setter() const;

 private:
  std::u16string name_;
  const HostClass* ancestor_;
  std::unordered_map<std::u16string, HostProperty> properties_;
  std::unordered_map<std::u16string, std::unique_ptr<HostFunction>> methods_;
  std::unique_ptr<HostFunction> constructor_;
  std::unordered_map<std::u16string, std::unique_ptr<HostIndexedProperty>> indexed_;
  const HostIndexedProperty* default_ = nullptr;
  HostCallback methodHandler_;
  PropertyGetter getter_;
  PropertySetter setter_;
};

}  // namespace bv::script
