// Objects, members, indexing and assignment places.
#include "engine/convert.h"
#include "engine/interpreter.h"
#include "engine/nodes.h"
#include "engine/size_limit.h"
#include "engine/value_members.h"

namespace bv::script {

namespace {

[[noreturn]] void Undeclared(const std::u16string& name) {
  throw ScriptError(u"Undeclared identifier: '" + name + u"'");
}

// The host side of every method, indexed access and constructor call in this file goes through the
// class's single method handler, told apart by name and tag. ScriptError and ScriptTerminated pass
// through unchanged; any other std::exception becomes a ScriptError carrying its message, so host
// failures surface as catchable script errors.
Value CallMethodHandler(Ctx& c, const Value& object, const std::u16string& name, Value* args,
                        size_t count, int tag) {
  const HostCallback* handler = ObjectClassOf(object).MethodHandler();
  if (!handler) Undeclared(name);
  // The stop request is checked before entering host code, so a terminated script starts no
  // further host call.
  c.exec.CheckTerminated();
  // The position is left blank; an enclosing block fills in the running statement's position when
  // the error propagates.
  HostCall call{name, args, count, c.exec.interp, &object, tag, SourcePos{}};
  try {
    return (*handler)(call);
  } catch (const ScriptError&) {
    throw;
  } catch (const ScriptTerminated&) {
    throw;
  } catch (const std::exception& e) {
    throw ScriptError(StdErrorMessage(e));
  }
}

// Binds call arguments to the declared parameters and forwards them. Example: three parameters
// with one required, called with two arguments: slots 0 and 1 hold the evaluated arguments, slot 2
// its default, and the handler sees count 3. A null args means no argument list.
Value CallMethod(Ctx& c, const Value& object, const HostFunction& method,
                 std::vector<Argument>* args) {
  const auto& params = method.decl.params;
  size_t given = args ? args->size() : 0;
  if (given > params.size()) ThrowError("Too many actual parameters");
  if (given < method.required) ThrowError("Not enough actual parameters");
  // The slots live on the interpreter's value stack for the call and are passed writable, which is
  // how by-reference parameters carry values back.
  StackFrame frame(c.exec.stack, params.size());
  Value* slots = frame.slots();
  // Arguments are evaluated left to right before defaults fill the remaining slots.
  for (size_t i = 0; i < given; ++i)
    slots[i] = (*args)[i].value->Eval(c);
  for (size_t i = given; i < params.size(); ++i)
    slots[i] = params[i].defaultValue;
  Value result = CallMethodHandler(c, object, method.upperName, slots, params.size(), method.tag);
  // Only arguments with a writeBack target whose parameter is byRef are copied back. The target is
  // located after the handler returns, so its sub-expressions are evaluated at that point.
  for (size_t i = 0; i < given; ++i) {
    if ((*args)[i].writeBack && params[i].byRef) {
      Place place = (*args)[i].writeBack->Locate(c);
      PlaceSet(c, place, slots[i]);
    }
  }
  return result;
}

// The default indexed property, when `entryName` is set and `object` is one of the host's
// dictionaries without a member of that name (js: o.title is o['title']).
const HostIndexedProperty* DictionaryEntry(Ctx& c, const Value& object,
                                           const std::u16string& upperName,
                                           const std::u16string& entryName) {
  // Failing any of these checks leaves ordinary member resolution in charge.
  if (entryName.empty() || !object.IsObject()) return nullptr;
  const DictionaryHooks* hooks = c.exec.interp.FindDictionaryHooks();
  if (!hooks || !hooks->cls || object.ObjectClass() != hooks->cls) return nullptr;
  const HostClass& cls = *hooks->cls;
  // A real member of the same name wins over the entry, so the dictionary's own properties and
  // methods stay reachable.
  if (cls.FindProperty(upperName) || cls.FindIndexed(upperName) || cls.FindMethod(upperName)) {
    return nullptr;
  }
  return cls.DefaultIndexed();
}

// A non-object fails earlier, inside ObjectClassOf, with "Object required".
Place IndexedPlace(const Value& object, Value index) {
  const HostIndexedProperty* prop = ObjectClassOf(object).DefaultIndexed();
  if (!prop) ThrowError("Class has no default property");
  Place place;
  place.kind = Place::Kind::Indexed;
  place.object = object;
  place.indexed = prop;
  place.index = std::move(index);
  return place;
}

}  // namespace

// Checks both that the value is an object and that it has a class, so callers can use the returned
// reference without a null check.
const HostClass& ObjectClassOf(const Value& v) {
  if (!v.IsObject() || !v.ObjectClass()) ThrowError("Object required");
  return *v.ObjectClass();
}

// Arrays index from 0, strings and bytes from 1: for "abc", index 1 gives "a" and 0 is out of
// range; for [10, 20], index 1 gives 20. Objects fall to "Array type required" here, as their
// indexing goes through CallIndexed.
Value IndexValue(const Value& container, const Value& index) {
  switch (container.kind()) {
    case Kind::Array: {
      int64_t i = ToInt64(index);
      const auto& items = container.Items();
      if (i < 0 || i >= static_cast<int64_t>(items.size())) ThrowError("Index out of range");
      return items[static_cast<size_t>(i)];
    }
    case Kind::String: {
      int64_t i = ToInt64(index);
      const auto& text = container.RawText();
      if (i < 1 || i > static_cast<int64_t>(text.size())) ThrowError("Index out of range");
      // The element comes back as a one-character string, not a character code; bytes likewise as
      // a one-byte Bytes value.
      return Value(std::u16string(1, text[static_cast<size_t>(i - 1)]));
    }
    case Kind::Bytes: {
      int64_t i = ToInt64(index);
      const auto& bytes = container.RawBytes();
      if (i < 1 || i > static_cast<int64_t>(bytes.size())) ThrowError("Index out of range");
      return Value::FromBytes(std::string(1, bytes[static_cast<size_t>(i - 1)]));
    }
    default:
      ThrowError("Array type required");
  }
}

// Getters receive only the index (count 1), setters the index and then the value (count 2). The
// read-only check happens before any host call.
Value CallIndexed(Ctx& c, const Value& object, const HostIndexedProperty& prop, bool set,
                  Value index, Value value) {
  if (set && !prop.writable) ThrowError("Cannot assign to a read-only property");
  Value args[2] = {std::move(index), std::move(value)};
  return CallMethodHandler(c, object, set ? prop.setName : prop.getName, args, set ? 2 : 1, 0);
}

// Resolves a member read in order: declared property through the class getter, then a named
// indexed property read with an empty-string index, then, if allowMethod, a method called with no
// arguments, which still fails when it requires parameters.
Value GetProperty(Ctx& c, const Value& object, const std::u16string& upperName, bool allowMethod) {
  // Non-objects support only LENGTH: element count of an array, UTF-16 units of a string, byte
  // count of Bytes; anything else raises "Object required".
  if (!object.IsObject()) {
    if (upperName == u"LENGTH") {
      if (object.IsArray()) return Value::FromInt64(static_cast<int64_t>(object.Items().size()));
      if (object.IsString()) return Value::FromInt64(static_cast<int64_t>(object.RawText().size()));
      if (object.kind() == Kind::Bytes) {
        return Value::FromInt64(static_cast<int64_t>(object.RawBytes().size()));
      }
    }
    ThrowError("Object required");
  }
  const HostClass& cls = ObjectClassOf(object);
  if (cls.FindProperty(upperName)) {
    const PropertyGetter* getter = cls.Getter();
    if (!getter) Undeclared(upperName);
    c.exec.CheckTerminated();
    return (*getter)(object, upperName, c.exec.interp);
  }
  if (const HostIndexedProperty* prop = cls.FindIndexed(upperName)) {
    return CallIndexed(c, object, *prop, false, Value(std::u16string()), Value());
  }
  if (allowMethod) {
    if (const HostFunction* method = cls.FindMethod(upperName)) {
      return CallMethod(c, object, *method, nullptr);
    }
  }
  Undeclared(upperName);
}

Value PlaceGet(Ctx& c, Place& p) {
  switch (p.kind) {
    case Place::Kind::Direct:
      return *p.ref;
    case Place::Kind::Property:
      // Methods are not allowed here, so a Property place is only ever read as a property.
      return GetProperty(c, p.object, *p.member, false);
    case Place::Kind::Indexed:
      return CallIndexed(c, p.object, *p.indexed, false, p.index, Value());
    case Place::Kind::Char:
      // charIndex is zero-based while IndexValue counts from 1, hence the + 1.
      return IndexValue(*p.ref, Value::FromInt64(p.charIndex + 1));
  }
  return Value();
}

void PlaceSet(Ctx& c, Place& p, Value v) {
  switch (p.kind) {
    case Place::Kind::Direct:
      *p.ref = std::move(v);
      return;
    case Place::Kind::Property: {
      const HostClass& cls = ObjectClassOf(p.object);
      const HostProperty* prop = cls.FindProperty(*p.member);
      // The writable flag and the class setter are both required; either failure reports the same
      // read-only error.
      if (!prop || !prop->writable) ThrowError("Cannot assign to a read-only property");
      const PropertySetter* setter = cls.Setter();
      if (!setter) ThrowError("Cannot assign to a read-only property");
      c.exec.CheckTerminated();
      (*setter)(p.object, *p.member, v, c.exec.interp);
      return;
    }
    case Place::Kind::Indexed:
      CallIndexed(c, p.object, *p.indexed, true, p.index, std::move(v));
      return;
    case Place::Kind::Char: {
      // The value must convert to exactly one UTF-16 unit, which overwrites the stored string in
      // place: "abc" with charIndex 1 and "X" becomes "aXc".
      std::u16string text = ToText(v);
      if (text.size() != 1) ThrowError("A single character is required");
      p.ref->MutableText()[p.charIndex] = text[0];
      return;
    }
  }
}

// The index is evaluated before the base is located.
Place IndexTarget::Locate(Ctx& c) {
  Value index = index_->Eval(c);
  // Without a locatable base, the base is only an expression value and can be indexed only through
  // an object's default indexed property.
  if (!base_) return IndexedPlace(baseValue_->Eval(c), std::move(index));
  Place place = base_->Locate(c);
  // A named indexed property located by MemberTarget arrives without its index; this subscript
  // supplies it.
  if (place.kind == Place::Kind::Indexed && place.needsIndex) {
    place.index = std::move(index);
    place.needsIndex = false;
    return place;
  }
  // Property, indexed and character places have no storage to index into, so their current value
  // is read and, if an object, indexed through its default property.
  if (place.kind != Place::Kind::Direct) {
    Value holder = PlaceGet(c, place);
    if (holder.IsObject()) return IndexedPlace(holder, std::move(index));
    ThrowError("Left side cannot be assigned to");
  }
  Value& container = *place.ref;
  // An Empty variable becomes an empty array, so the first indexed assignment creates the array.
  if (container.IsEmpty()) container = Value::FromArray({});
  switch (container.kind()) {
    case Kind::Array: {
      int64_t i = ToInt64(index);
      if (i < 0) ThrowError("Index out of range");
      // Writing past the end grows the array, up to the size limit.
      if (static_cast<uint64_t>(i) >= container.Items().size())
        CheckArraySize(static_cast<uint64_t>(i) + 1);
      // Example: size 2, index 5: CheckArraySize(6), resize to 6, and the place points at element
      // 5. The pointer is into the vector and is usable only until the array is resized again.
      auto& items = container.MutableItems();
      if (static_cast<size_t>(i) >= items.size()) items.resize(static_cast<size_t>(i) + 1);
      place.ref = &items[static_cast<size_t>(i)];
      return place;
    }
    case Kind::String: {
      int64_t i = ToInt64(index);
      if (i < 1 || i > static_cast<int64_t>(container.RawText().size())) {
        ThrowError("Index out of range");
      }
      // Checked one-based like IndexValue but stored zero-based; ref still points at the whole
      // string, which PlaceSet then changes.
      place.kind = Place::Kind::Char;
      place.charIndex = static_cast<size_t>(i - 1);
      return place;
    }
    case Kind::Object: {
      Value object = container;
      return IndexedPlace(object, std::move(index));
    }
    default:
      ThrowError("Array type required");
  }
}

// ObjectClassOf runs first, so a non-object fails with "Object required" before any dictionary
// check.
Place MemberTarget::Locate(Ctx& c) {
  Value object = object_->Eval(c);
  const HostClass& cls = ObjectClassOf(object);
  if (const HostIndexedProperty* entry = DictionaryEntry(c, object, name_, entryName_)) {
    Place place;
    place.kind = Place::Kind::Indexed;
    place.object = std::move(object);
    place.indexed = entry;
    // The entry is keyed by entryName_, not by the lookup name name_.
    place.index = Value(entryName_);
    return place;
  }
  Place place;
  place.object = std::move(object);
  if (cls.FindProperty(name_)) {
    place.kind = Place::Kind::Property;
    // The place points at this node's name_, so it must not outlive the node.
    place.member = &name_;
    return place;
  }
  if (const HostIndexedProperty* prop = cls.FindIndexed(name_)) {
    place.kind = Place::Kind::Indexed;
    place.indexed = prop;
    place.needsIndex = true;
    // The empty-string index is a placeholder: IndexTarget replaces it when a subscript follows,
    // otherwise the property is used with an empty index as GetProperty reads it.
    place.index = Value(std::u16string());
    return place;
  }
  // Methods are not assignable, so a name found only as a method ends here too.
  Undeclared(name_);
}

Value NewNode::Eval(Ctx& c) {
  const HostFunction* ctor = cls_->FindConstructor();
  if (!ctor) ThrowError("Class has no constructor");
  // The constructor handler is called on a class reference with object id 0; arguments bind as in
  // CallMethod.
  Value classRef = Value::FromObject(cls_, 0);
  const auto& params = ctor->decl.params;
  if (args_.size() > params.size()) ThrowError("Too many actual parameters");
  if (args_.size() < ctor->required) ThrowError("Not enough actual parameters");
  StackFrame frame(c.exec.stack, params.size());
  Value* slots = frame.slots();
  for (size_t i = 0; i < args_.size(); ++i)
    slots[i] = args_[i]->Eval(c);
  for (size_t i = args_.size(); i < params.size(); ++i)
    slots[i] = params[i].defaultValue;
  Value result = CallMethodHandler(c, classRef, ctor->upperName, slots, params.size(), ctor->tag);
  // An integral result in 1..INT32_MAX is the new object's id, so a handler returning 7 yields
  // object 7 of cls_; zero, negatives, larger values and non-integers are returned unchanged.
  if (result.IsIntegral() && result.RawInt64() > 0 && result.RawInt64() <= INT32_MAX) {
    return Value::FromObject(cls_, static_cast<int32_t>(result.RawInt64()));
  }
  return result;
}

// Runs a built-in member on a non-object value such as an array. An argument with a non-Empty
// entry in functionArgs_ uses that stored value instead of being evaluated.
Value MethodCallNode::CallValueMember(Ctx& c, Value object) {
  std::vector<Value> args;
  args.reserve(args_.size());
  for (size_t i = 0; i < args_.size(); ++i) {
    if (i < functionArgs_.size() && !functionArgs_[i].IsEmpty()) {
      args.push_back(functionArgs_[i]);
    } else {
      args.push_back(args_[i].value->Eval(c));
    }
  }
  // Without a receiver place the value is a temporary and any change the member makes is not kept.
  if (!receiver_) return script::CallValueMember(c, object, name_, args);
  if (name_ == u"SORT") {  // runs script code: change a copy, then store it
    Value result = script::CallValueMember(c, object, name_, args);
    // The receiver is located only after the sort, as script code run during it could change the
    // variable the place would point at.
    Place place = receiver_->Locate(c);
    PlaceSet(c, place, std::move(object));
    return result;
  }
  object.Reset();  // unshared, the stored array changes in place
  Place place = receiver_->Locate(c);
  // A Direct place lets the member act on the stored value itself; other places are read, changed
  // on a copy and written back.
  if (place.kind == Place::Kind::Direct) return script::CallValueMember(c, *place.ref, name_, args);
  Value stored = PlaceGet(c, place);
  Value result = script::CallValueMember(c, stored, name_, args);
  PlaceSet(c, place, std::move(stored));
  return result;
}

// The function value is evaluated before its arguments, which run left to right.
Value CallValueNode::Eval(Ctx& c) {
  Value function = function_->Eval(c);
  std::vector<Value> args;
  args.reserve(args_.size());
  for (auto& a : args_)
    args.push_back(a->Eval(c));
  return CallFunctionValue(c, function, args.data(), args.size());
}

// On an object, resolution order is method, then a named indexed property read when exactly one
// argument is given, then a property when none is given; any other combination is undeclared.
Value MethodCallNode::Eval(Ctx& c) {
  Value object = object_->Eval(c);
  if (!object.IsObject()) return CallValueMember(c, std::move(object));
  const HostClass& cls = ObjectClassOf(object);
  if (const HostFunction* method = cls.FindMethod(name_)) {
    return CallMethod(c, object, *method, &args_);
  }
  if (args_.size() == 1) {
    if (const HostIndexedProperty* prop = cls.FindIndexed(name_)) {
      return CallIndexed(c, object, *prop, false, args_[0].value->Eval(c), Value());
    }
  }
  if (args_.empty() && cls.FindProperty(name_)) return GetProperty(c, object, name_, false);
  Undeclared(name_);
}

Value MemberGetNode::Eval(Ctx& c) {
  Value object = object_->Eval(c);
  // Dictionary entries come first; otherwise methods are allowed, so a method with no required
  // parameters reads like a property. Non-objects get no entry and reach GetProperty's LENGTH
  // handling.
  if (const HostIndexedProperty* entry = DictionaryEntry(c, object, name_, entryName_)) {
    return CallIndexed(c, object, *entry, false, Value(entryName_), Value());
  }
  return GetProperty(c, object, name_, true);
}

Value IndexGetNode::Eval(Ctx& c) {
  Value index = index_->Eval(c);
  // Peek gives the stored value without copying it, when object_ can provide one.
  if (const Value* stored = object_->Peek(c)) {
    // Int index into an array: the >= 0 test rules out negatives the unsigned cast would wrap; an
    // out-of-range index falls through to IndexValue, which raises the error.
    if (stored->IsArray() && index.IsInt()) {
      const auto& items = stored->Items();
      size_t i = static_cast<uint32_t>(index.RawInt());
      if (index.RawInt() >= 0 && i < items.size()) return items[i];
    }
    if (!stored->IsObject()) return IndexValue(*stored, index);
  }
  // Reached for objects and when Peek yields nothing; object_ is evaluated then even if Peek
  // already saw an object.
  Value container = object_->Eval(c);
  if (container.IsObject()) {
    const HostIndexedProperty* prop = ObjectClassOf(container).DefaultIndexed();
    if (!prop) ThrowError("Class has no default property");
    return CallIndexed(c, container, *prop, false, std::move(index), Value());
  }
  return IndexValue(container, index);
}

Value NamedIndexGetNode::Eval(Ctx& c) {
  Value object = object_->Eval(c);
  if (object.IsObject()) {
    // A named indexed property takes the index directly, evaluated only after the lookup;
    // otherwise the member is read first, then the index is evaluated and applied to its value.
    if (const HostIndexedProperty* prop = ObjectClassOf(object).FindIndexed(name_)) {
      return CallIndexed(c, object, *prop, false, index_->Eval(c), Value());
    }
  }
  Value member = GetProperty(c, object, name_, true);
  Value index = index_->Eval(c);
  if (member.IsObject()) {
    const HostIndexedProperty* prop = ObjectClassOf(member).DefaultIndexed();
    if (!prop) ThrowError("Class has no default property");
    return CallIndexed(c, member, *prop, false, std::move(index), Value());
  }
  return IndexValue(member, index);
}

}  // namespace bv::script
