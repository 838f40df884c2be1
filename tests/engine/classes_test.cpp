/*
 * Checks that a class served by three host callbacks behaves like a script class: construction,
 * ancestor members, the default indexed property, var parameters written back, objects returned by
 * host functions or registered by name, and the error texts for misuse. DictionaryHost registers
 * the classes on an interpreter, keeps one map per created object at index id minus one, and logs
 * every callback name so the tests can compare the log.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script_harness.h"

namespace bv::script {
namespace {

// A dictionary class served the way the host serves its classes: three callbacks that
// receive upper-case names, ".GET"/".SET" for indexed access.
class DictionaryHost {
 public:
  explicit DictionaryHost(Interpreter& interp) {
    HostClass& base = interp.AddClass(u"TBase", u"");
    // The third argument marks a property writable. Count, registered false, is refused on
    // assignment in ErrorsAreScriptErrors, while Title, registered true, is assigned.
    base.AddProperty(u"Kind", u"string", false);
    base.AddMethod(u"procedure Free");
    HostClass& cls = interp.AddClass(u"TInfo", u"TBase");
    cls.AddProperty(u"Count", u"integer", false);
    cls.AddProperty(u"Title", u"string", true);
    cls.AddProperty(u"next", u"boolean", false);
    cls.AddMethod(u"constructor Create");
    cls.AddMethod(u"function  Isset(index:variant):boolean;");
    cls.AddMethod(u"function  Next():boolean;");
    cls.AddMethod(u"procedure Swap(var a:variant;var b:variant)");
    cls.AddIndexedProperty(u"Names", u"integer", u"string", false);
    // Registered last, so plain d['k'] indexing goes to ITEMS.GET and ITEMS.SET. Names, set up
    // with false, refuses assignment.
    cls.AddIndexedProperty(u"Items", u"variant", u"variant");
    cls.SetHandlers(
        [this](HostCall& call) {
          calls.push_back(TextToUtf8(call.name));
          if (call.name == u"CREATE") {
            tables.emplace_back();
            // Object ids start at 1: the first Create pushes one map and returns 1, which the
            // lookups below turn back into index 0.
            return Value(static_cast<int32_t>(tables.size()));
          }
          auto& table = tables.at(call.self->ObjectId() - 1);
          if (call.name == u"ITEMS.GET") {
            auto it = table.find(ToText(call.Arg(0)));
            // An absent key gives empty text, so d['missing'] adds nothing to the output.
            return it == table.end() ? Value(u"") : Value(it->second);
          }
          if (call.name == u"ITEMS.SET") {
            // Values are stored as text, so d.Items['n'] = 5 reads back as "5".
            table[ToText(call.Arg(0))] = ToText(call.Arg(1));
            return Value();
          }
          if (call.name == u"NAMES.GET") return Value(u"name" + ToText(call.Arg(0)));
          if (call.name == u"ISSET") return Value(table.count(ToText(call.Arg(0))) > 0);
          if (call.name == u"NEXT") return Value(true);
          if (call.name == u"SWAP") {
            // Swapping the argument slots writes back through var parameters, so
            // VarParametersOfMethodsWriteBack sees a and b print 2,1.
            std::swap(call.Arg(0), call.Arg(1));
            return Value();
          }
          return Value();
        },
        [this](const Value& self, const std::u16string& name, Interpreter&) {
          calls.push_back("get " + TextToUtf8(name));
          if (name == u"COUNT") {
            return Value(static_cast<int32_t>(tables.at(self.ObjectId() - 1).size()));
          }
          if (name == u"TITLE") return Value(title);
          if (name == u"KIND") return Value(u"dictionary");
          // Any other property, such as the lower-case next, reads as False, unlike the Next()
          // method, which returns True.
          return Value(false);
        },
        [this](const Value&, const std::u16string& name, const Value& v, Interpreter&) {
          calls.push_back("set " + TextToUtf8(name));
          // The name and the object are ignored, so the one title field is shared by every
          // instance.
          title = ToText(v);
        });
  }

  std::vector<std::map<std::u16string, std::u16string>> tables;
  std::vector<std::string> calls;
  std::u16string title;
};

TEST(Classes, DefaultIndexedPropertyIsTheLastRegistered) {
  testing::ScriptHarness h;
  DictionaryHost host(h.interp);
  EXPECT_EQ(h.Run("var d = new TInfo(); d['k'] = 'v'; d.Items['n'] = 5;"
                  "echo(d['k'] + d.items['n'] + '|' + d['missing'] + '|' + d.Count);"),
            "v5||2");
  // Two writes, three reads of the default property and one Count read; Count is 2, for the keys k
  // and n.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"CREATE", "ITEMS.SET", "ITEMS.SET", "ITEMS.GET",
                                                  "ITEMS.GET", "ITEMS.GET", "get COUNT"}));
}

TEST(Classes, ConstructorsPropertiesMethodsAndAncestors) {
  testing::ScriptHarness h;
  DictionaryHost host(h.interp);
  EXPECT_EQ(h.Run("var d = TInfo.Create; d.Title = 'T'; d['a'] = 1;"
                  "echo(d.Title + d.Kind + d.Isset('a') + d.Isset('b') + d.Names[3]);"
                  "echo(d.next); echo(d.Next()); d.Free();"),
            "Tdictionary"
            "TrueFalsename3FalseTrue");
  // Free is declared on TBase, yet it reaches TInfo's call handler, upper-cased.
  EXPECT_EQ(host.calls.back(), "FREE");
}

TEST(Classes, VarParametersOfMethodsWriteBack) {
  testing::ScriptHarness h;
  DictionaryHost host(h.interp);
  EXPECT_EQ(h.Run("var d = new TInfo; var a = 1, b = 2; d.Swap(a, b); echo(a + ',' + b);"), "2,1");
}

TEST(Classes, ErrorsAreScriptErrors) {
  testing::ScriptHarness h;
  DictionaryHost host(h.interp);
  EXPECT_EQ(h.Run("var d = new TInfo;\nd.Count = 3;"),
            "error 2:1: Cannot assign to a read-only property");
  EXPECT_EQ(h.Run("var d = new TInfo;\nd.Names[1] = 'x';"),
            "error 2:1: Cannot assign to a read-only property");
  EXPECT_EQ(h.Run("var d = new TInfo; d.Nothing();"),
            "error 1:20: Undeclared identifier: 'NOTHING'");
  EXPECT_EQ(h.Run("var x = 5; x.Count;"), "error 1:12: Object required");
  EXPECT_EQ(h.Run("var d = new TUnknown;"), "error 1:9: Unknown class: 'TUnknown'");
}

// Adds a map with k already filled in and returns its 1-based id; the result type TInfo turns that
// id into an object.
Value Json2Info(HostCall&, DictionaryHost& host) {
  host.tables.emplace_back();
  host.tables.back()[u"k"] = u"from json";
  return Value(static_cast<int32_t>(host.tables.size()));
}

TEST(Classes, ResultTypesNamingAClassGiveObjects) {
  testing::ScriptHarness h;
  DictionaryHost host(h.interp);
  const FunctionRow<DictionaryHost> rows[] = {
      {u"function Json2Info(Info:string):TInfo;", Json2Info}};
  h.interp.AddFunctions(rows, host);
  EXPECT_EQ(h.Run("var t = Json2Info('{}'); echo(t['k']);"), "from json");
}

TEST(Classes, ObjectsRegisteredByName) {
  testing::ScriptHarness h;
  DictionaryHost host(h.interp);
  host.tables.emplace_back();
  // A map is pushed first so that object id 1 has a table; _request then reaches the same object
  // despite the different case.
  h.interp.AddObject(u"_Request", Value::FromObject(h.interp.FindClass(u"TInfo"), 1));
  EXPECT_EQ(h.Run("_Request['q'] = 'x'; echo(_request['q']);"), "x");
}

}  // namespace
}  // namespace bv::script
