/*
 * Exposes TInfo string dictionaries to scripts. Create and Json2Info make a new TInfo that the
 * runner tracks, and FindInfo resolves an object value back to it through the handle table.
 * Methods and properties then act on that dictionary and its cursor: Restart, Next and Prev move
 * it, and CurrentKey and Value read it. Dictionary hooks let the interpreter build js object
 * literals and JSON objects as TInfo tables and read their entries back. Every stored value is
 * text.
 */
#include "script/info_class.h"

#include <memory>

#include "engine/convert.h"
#include "script/call_args.h"
#include "script/runner.h"
#include "text/info_json.h"

namespace bv {

using script::HostCall;
using script::Value;

namespace {

// Keys and values arrive as any variant; one that does not convert is the empty text.
UString TextOf(const Value& v) {
  // Any conversion failure becomes "", so a bad key or value never raises a script error.
  try {
    return script::ToText(v);
  } catch (...) {
    return UString();
  }
}

Value InfoMethod(HostCall& call, TDoScript& runner) {
  const std::u16string& name = call.name;
  // Create needs no self object and returns the tracked number.
  if (name == u"CREATE") return Value(runner.TrackObject(std::make_shared<TInfo>()));
  TInfo* info = call.self ? FindInfo(*call.self) : nullptr;
  if (name == u"FREE") {
    if (info) runner.ReleaseObject(call.self->ObjectId());
    return Value();
  }
  // On a freed or unknown object, Items and Isset-style calls give "" or false, and every other
  // method does nothing.
  if (!info) {
    if (name == u"ITEMS.GET") return Value(UString());
    if (name == u"ISSET" || name == u"NEXT" || name == u"PREV") return Value(false);
    return Value();
  }
  if (name == u"ITEMS.GET") return Value(info->Items(TextOf(call.Arg(0))));
  if (name == u"ITEMS.SET") {
    info->SetItem(TextOf(call.Arg(0)), TextOf(call.Arg(1)));
    return Value();
  }
  if (name == u"ISSET") return Value(info->Exists(TextOf(call.Arg(0))));
  // Delete and Unset are the same operation.
  if (name == u"DELETE" || name == u"UNSET") {
    info->Delete(TextOf(call.Arg(0)));
  } else if (name == u"RENAME") {
    info->Rename(TextOf(call.Arg(0)), TextOf(call.Arg(1)));
  } else if (name == u"CLEAR") {
    info->Clear();
  } else if (name == u"RESTART") {
    info->Restart();
  } else if (name == u"NEXT") {
    return Value(info->Next());
  } else if (name == u"PREV") {
    return Value(info->Prev());
  }
  return Value();
}

Value InfoProperty(const Value& self, const std::u16string& name, script::Interpreter&) {
  TInfo* info = FindInfo(self);
  // An unknown object reports a count of 0.
  if (name == u"COUNT") return Value(info ? info->ItemCount() : 0);
  if (name == u"NEXT") return Value(info && info->Next());
  if (name == u"PREV") {
    try {
      // Prev may throw EHashIterateError, which becomes a script error here. Next is not wrapped.
      return Value(info && info->Prev());
    } catch (const EHashIterateError& e) {
      script::ThrowError(Utf8ToText(e.what()));  // a script error at the read, as for Prev()
    }
  }
  if (!info) return Value(UString());
  // Value looks up the entry under the cursor's current key.
  if (name == u"VALUE") return Value(info->Items(info->CurrentKey()));
  return Value(info->CurrentKey());  // CURRENTKEY, KEY
}

Value Info2JsonCall(HostCall& call, TDoScript&) {
  const TInfo* info = FindInfo(call.Arg(0));
  // An argument that is not a TInfo gives the empty object text "{}".
  return Value(info ? Info2Json(*info) : UString(u"{}"));
}

Value Json2InfoCall(HostCall& call, TDoScript& runner) {
  auto info = std::make_shared<TInfo>();
  // The text is parsed into a fresh dictionary before it is tracked, so the script receives only
  // the finished table.
  Json2Info(TextOf(call.Arg(0)), *info);
  return Value(runner.TrackObject(std::move(info)));
}

constexpr script::FunctionRow<TDoScript> kRows[] = {
    {u"function Info2Json(Info:TInfo):string;", Info2JsonCall,
     "The dictionary's entries as a JSON object text (values as strings)."},
    {u"function Json2Info(Info:string):TInfo;", Json2InfoCall,
     "A new dictionary holding the entries of a JSON object text."},
};

}  // namespace

const std::span<const script::FunctionRow<TDoScript>> kInfoFunctions = kRows;

TInfo* FindInfo(const Value& value) {
  return FindHandleObject<TInfo>(value);
}

void RegisterInfoClass(TDoScript& runner, script::Interpreter& script) {
  script::HostClass& cls = script.AddClass(u"TInfo", u"TObject");
  cls.AddProperty(u"Count", u"integer", false);
  cls.AddProperty(u"CurrentKey", u"string", false);
  cls.AddProperty(u"Key", u"string", false);
  cls.AddProperty(u"Value", u"string", false);
  cls.AddProperty(u"next", u"boolean", false);
  cls.AddProperty(u"prev", u"boolean", false);
  cls.AddMethod(u"constructor Create");
  cls.AddMethod(u"procedure Free");
  cls.AddMethod(u"procedure Clear():boolean;");
  cls.AddMethod(u"procedure Delete(index:variant)");
  cls.AddMethod(u"procedure Unset(index:variant)");
  cls.AddMethod(u"function  Isset(index:variant):boolean;");
  cls.AddMethod(u"procedure ReName(old:variant;new:variant)");
  cls.AddMethod(u"procedure ReStart()");
  cls.AddMethod(u"function  Next():boolean;");
  cls.AddMethod(u"function  Prev():boolean;");
  cls.AddIndexedProperty(u"Items", u"variant", u"variant");
  cls.SetHandlers([&runner](HostCall& call) { return InfoMethod(call, runner); }, InfoProperty,
                  nullptr);
  // js object literals and JSON objects are tables too.
  script::DictionaryHooks hooks;
  hooks.cls = &cls;
  // Each literal gets a new TInfo tracked by the runner, wrapped as a TInfo object.
  hooks.create = [&runner, &cls] {
    return Value::FromObject(&cls, runner.TrackObject(std::make_shared<TInfo>()));
  };
  hooks.set = [](const Value& table, const std::u16string& key, const Value& value) {
    // Values are stored as text. A table that is not a TInfo is silently skipped.
    if (TInfo* info = FindInfo(table)) info->SetItem(key, TextOf(value));
  };
  hooks.entries = [](const Value& table, std::vector<std::pair<std::u16string, Value>>& out) {
    // Non-objects and objects that are not TInfo return false, so the caller does not treat them
    // as tables.
    TInfo* info = table.IsObject() ? FindInfo(table) : nullptr;
    if (!info) return false;
    info->ForEachItem(
        [&out](const UString& key, const UString& value) { out.emplace_back(key, Value(value)); });
    return true;
  };
  script.SetDictionaryHooks(std::move(hooks));
}

void RegisterInfoFunctions(TDoScript& runner, script::Interpreter& script) {
  script.AddFunctions(kInfoFunctions, runner);
}

}  // namespace bv
