/*
 * Keeps each host class's properties, methods and indexed properties in maps keyed by upper-case
 * names, with at most one constructor. Every lookup walks the ancestor chain from the class itself
 * upward, so the nearest class that has an entry wins and a descendant's entry hides an
 * ancestor's. Handlers are looked up the same way: a class without its own handler uses its
 * nearest ancestor's.
 */
#include "engine/host.h"

#include "engine/names.h"

namespace bv::script {

HostClass::HostClass(std::u16string name, const HostClass* ancestor)
    : name_(std::move(name)), ancestor_(ancestor) {}

// The class counts as itself; a null other never matches, because the loop stops at the first
// null.
bool HostClass::IsA(const HostClass* other) const {
  for (const HostClass* c = this; c; c = c->ancestor_) {
    if (c == other) return true;
  }
  return false;
}

void HostClass::AddProperty(std::u16string_view name, std::u16string_view type, bool writable) {
  // Adding the same name again, in any case, replaces the earlier entry; the name is kept as it
  // was given.
  properties_[UpperName(name)] = HostProperty{std::u16string(name), std::u16string(type), writable};
}

namespace {

std::unique_ptr<HostFunction> MakeFunction(std::u16string_view declaration, int tag) {
  auto fn = std::make_unique<HostFunction>();
  fn->decl = ParseDeclaration(declaration);
  fn->upperName = UpperName(fn->decl.name);
  fn->tag = tag;
  fn->required = fn->decl.RequiredCount();
  return fn;
}

}  // namespace

HostFunction& HostClass::AddMethod(std::u16string_view declaration, int tag) {
  auto fn = MakeFunction(declaration, tag);
  // A constructor declaration replaces any earlier constructor and never enters methods_.
  if (fn->decl.kind == Declaration::Kind::Constructor) {
    constructor_ = std::move(fn);
    return *constructor_;
  }
  // A method with the same upper-case name replaces the earlier one. The reference stays valid
  // until it is replaced, because the object lives behind its unique_ptr.
  auto& slot = methods_[fn->upperName];
  slot = std::move(fn);
  return *slot;
}

HostFunction& HostClass::AddConstructor(std::u16string_view declaration, int tag) {
  constructor_ = MakeFunction(declaration, tag);
  // The kind is forced to Constructor, whatever the declaration text says.
  constructor_->decl.kind = Declaration::Kind::Constructor;
  return *constructor_;
}

void HostClass::AddIndexedProperty(std::u16string_view name, std::u16string_view indexType,
                                   std::u16string_view valueType, bool writable) {
  auto p = std::make_unique<HostIndexedProperty>();
  p->name = std::u16string(name);
  p->indexType = std::u16string(indexType);
  p->valueType = std::u16string(valueType);
  p->writable = writable;
  std::u16string upper = UpperName(name);
  p->getName = upper + u".GET";
  p->setName = upper + u".SET";
  // The default always moves to the property registered last.
  default_ = p.get();
  indexed_[upper] = std::move(p);
}

void HostClass::SetHandlers(HostCallback methods, PropertyGetter getter, PropertySetter setter) {
  methodHandler_ = std::move(methods);
  getter_ = std::move(getter);
  setter_ = std::move(setter);
}

const HostProperty* HostClass::FindProperty(const std::u16string& upper) const {
  for (const HostClass* c = this; c; c = c->ancestor_) {
    auto it = c->properties_.find(upper);
    if (it != c->properties_.end()) return &it->second;
  }
  return nullptr;
}

const HostFunction* HostClass::FindMethod(const std::u16string& upper) const {
  for (const HostClass* c = this; c; c = c->ancestor_) {
    auto it = c->methods_.find(upper);
    if (it != c->methods_.end()) return it->second.get();
  }
  return nullptr;
}

const HostFunction* HostClass::FindConstructor() const {
  for (const HostClass* c = this; c; c = c->ancestor_) {
    if (c->constructor_) return c->constructor_.get();
  }
  return nullptr;
}

const HostIndexedProperty* HostClass::FindIndexed(const std::u16string& upper) const {
  for (const HostClass* c = this; c; c = c->ancestor_) {
    auto it = c->indexed_.find(upper);
    if (it != c->indexed_.end()) return it->second.get();
  }
  return nullptr;
}

// Returns the default of the nearest class that registered any indexed property.
const HostIndexedProperty* HostClass::DefaultIndexed() const {
  for (const HostClass* c = this; c; c = c->ancestor_) {
    if (c->default_) return c->default_;
  }
  return nullptr;
}

// A class whose handler is empty falls through to its ancestor's, and the result is null when no
// class in the chain has one.
const HostCallback* HostClass::MethodHandler() const {
  for (const HostClass* c = this; c; c = c->ancestor_) {
    if (c->methodHandler_) return &c->methodHandler_;
  }
  return nullptr;
}

const PropertyGetter* HostClass::Getter() const {
  for (const HostClass* c = this; c; c = c->ancestor_) {
    if (c->getter_) return &c->getter_;
  }
  return nullptr;
}

const PropertySetter* HostClass::Setter() const {
  for (const HostClass* c = this; c; c = c->ancestor_) {
    if (c->setter_) return &c->setter_;
  }
  return nullptr;
}

}  // namespace bv::script
