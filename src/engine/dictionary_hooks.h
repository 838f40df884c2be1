// How js object literals and JSON reach the host's dictionary class. The engine has no
// dictionary of its own: the host installs these calls for the class it wants such values to be
// (the program's TInfo), and the engine knows the class only through them.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/value.h"

namespace bv::script {

class HostClass;

struct DictionaryHooks {
  // The class of the dictionaries `create` makes. In js, a member that class does not have
  // (o.title) is the entry of that name, read and written through the default indexed property.
  const HostClass* cls = nullptr;
  // A new, empty dictionary (an object value).
  std::function<Value()> create;
  // Stores one entry; `value` is never an array or an object (those arrive as JSON text).
  std::function<void(const Value& dictionary, const std::u16string& key, const Value& value)> set;
  // The entries of `value` in the dictionary's order; false when it is no such dictionary.
  std::function<bool(const Value& value, std::vector<std::pair<std::u16string, Value>>& entries)>
      entries;
};

}  // namespace bv::script
