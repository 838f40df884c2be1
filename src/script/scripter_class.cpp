// Members act on the runner the object names, except HTMLFilter and HTMLOutput, which belong to
// the runner whose script makes the access. Another runner's variables and start parameters
// are read and written where that runner's script cannot race with it (RunBesideScript).
//
// Free and Over on a runner told to stop only detach it from its parent: a runner frees itself
// when its thread ends, so a release by a script can never meet that end twice, whichever
// comes first.
#include "script/scripter_class.h"

#include "engine/convert.h"
#include "script/runner.h"
#include "script/runner_directory.h"
#include "text/text_case.h"

namespace bv {

namespace {

using script::HostCall;
using script::Value;

// An object value names its class in the interpreter it came from; in another interpreter it
// must name that one's class of the same name (the first may be freed with its runner).
Value Rebind(const Value& v, const script::Interpreter& into) {
  if (v.IsObject() && v.ObjectClass()) {
    const script::HostClass* cls = into.FindClass(v.ObjectClass()->name());
    return cls ? Value::FromObject(cls, v.ObjectId()) : Value(v.ObjectId());
  }
  if (v.IsArray()) {
    std::vector<Value> items;
    items.reserve(v.Items().size());
    for (const Value& item : v.Items())
      items.push_back(Rebind(item, into));
    return Value::FromArray(std::move(items));
  }
  return v;
}

std::u16string VariableType(const Value& v) {
  if (v.IsIntegral()) return u"Integer";
  if (v.kind() == script::Kind::Boolean) return u"Boolean";
  if (v.IsArray()) return u"Array";
  return u"String";
}

Value ReadVar(TDoScript& object, TDoScript& caller, const UString& name,
              const script::Interpreter& into) {
  Value result{UString()};
  object.RunBesideScript(
      [&] {
        try {
          result = Rebind(object.Interpreter().GetVariable(name), into);
        } catch (...) {
          result = Value(UString());
        }
      },
      &caller);
  return result;
}

void WriteVar(TDoScript& object, TDoScript& caller, const UString& name, const Value& value) {
  object.RunBesideScript(
      [&] {
        object.Request().SetItem(!name.empty() && name[0] == u'_' ? name.substr(1) : name,
                                 script::ToText(value));
        script::Interpreter& in = object.Interpreter();
        const Value local = Rebind(value, in);
        if (in.HasVariable(name)) {
          in.SetVariable(name, local);
        } else {
          in.AddVariable(name, VariableType(local), local);
        }
      },
      &caller);
}

Value CallMember(HostCall& call, TDoScript& runner) {
  std::shared_ptr<TDoScript> object = FindRunner(call.self ? call.self->ObjectId() : 0);
  if (!object) return call.name == u"VARS.GET" ? Value::NullValue() : Value();
  if (call.name == u"START") {
    object->StartRunner();
  } else if (call.name == u"FREE" || call.name == u"OVER") {
    if (!object->Terminated()) return Value();
    if (std::shared_ptr<TDoScript> parent = object->Parent()) parent->DetachChild(*object);
    runner.DetachChild(*object);
  } else if (call.name == u"_GET") {
    return Value::FromObject(call.script.FindClass(u"ThttpGet"), object->HttpId());
  } else if (call.name == u"STOP") {
    object->StopRunner();
  } else if (call.name == u"VARS.GET") {
    return ReadVar(*object, runner, script::ToText(call.Arg(0)), call.script);
  } else if (call.name == u"VARS.SET") {
    WriteVar(*object, runner, script::ToText(call.Arg(0)), call.Arg(1));
  }
  return Value();
}

Value ReadProperty(TDoScript& runner, const Value& self, const std::u16string& name) {
  if (name == u"HTMLFILTER") return Value(runner.HTMLFilter);
  if (name == u"HTMLOUTPUT") return Value(runner.HTMLOutput);
  if (name == u"THREADNAME") {
    std::shared_ptr<TDoScript> object = FindRunner(self.ObjectId());
    return Value(object ? object->ThreadName : UString());
  }
  return Value();
}

void WriteProperty(TDoScript& runner, const std::u16string& name, const Value& v) {
  if (name == u"HTMLFILTER") {
    runner.HTMLFilter = script::ToBool(v);
  } else if (name == u"HTMLOUTPUT") {
    runner.HTMLOutput = script::ToText(v);
  }
}

}  // namespace

void RegisterScripterClass(TDoScript& runner, script::Interpreter& script) {
  RememberRunner(runner.weak_from_this().lock());
  RememberRunner(runner.Parent());
  script::HostClass& cls = script.AddClass(u"TDoScripter", u"TObject");
  cls.AddProperty(u"ThreadName", u"string", false);
  cls.AddProperty(u"HTMLFilter", u"boolean", true);
  cls.AddProperty(u"HTMLOutput", u"string", true);
  cls.AddMethod(u"procedure Start;");
  cls.AddMethod(u"procedure Free;");
  cls.AddMethod(u"procedure Over;");
  cls.AddMethod(u"function _GET():THttpGet");
  cls.AddMethod(u"procedure Stop;");
  cls.AddIndexedProperty(u"Vars", u"string", u"variant", true);
  cls.SetHandlers([&runner](HostCall& call) { return CallMember(call, runner); },
                  [&runner](const Value& self, const std::u16string& name, script::Interpreter&) {
                    return ReadProperty(runner, self, name);
                  },
                  [&runner](const Value&, const std::u16string& name, const Value& value,
                            script::Interpreter&) { WriteProperty(runner, name, value); });
}

}  // namespace bv
