// One table of small programs, each written in every grammar; all must print the same text,
// run from source and run again from their intermediate form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "engine/script_harness.h"

namespace bv::script {
namespace {

const std::string kDir = std::string(BV_TEST_DATA_DIR) + "/engine/conformance/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The host the programs use: a procedure with var parameters, a function with defaults and a
// dictionary class whose last indexed property is the default one.
class ConformanceHost : public testing::ScriptHarness {
 public:
  explicit ConformanceHost(const char16_t* language) {
    interp.SetLanguage(language);
    interp.IncludePaths().push_back(Utf8ToU16(kDir + "units"));
    interp.SetUnitLoader([this](const std::u16string& name) -> std::optional<std::u16string> {
      for (const auto& dir : interp.IncludePaths()) {
        const std::string text = ReadFile(U16ToUtf8(dir) + "/" + U16ToUtf8(name));
        if (!text.empty()) return Utf8ToU16(text);
      }
      return std::nullopt;
    });
    static constexpr FunctionRow<ConformanceHost> kFunctions[] = {
        {u"procedure hostswap(var a:variant;var b:variant);", HostSwap},
        {u"function pad(s:string;width:integer=5;fill:string='*'):string;", Pad},
    };
    interp.AddFunctions(kFunctions, *this);
    HostClass& cls = interp.AddClass(u"TDict", u"");
    cls.AddMethod(u"constructor Create");
    cls.AddProperty(u"Count", u"integer", false);
    cls.AddMethod(u"function Has(key:string):boolean;");
    cls.AddIndexedProperty(u"Items", u"string", u"variant");
    cls.SetHandlers(
        [this](HostCall& call) {
          if (call.name == u"CREATE") {
            tables_.emplace_back();
            return Value(static_cast<int32_t>(tables_.size()));
          }
          auto& table = tables_.at(call.self->ObjectId() - 1);
          std::u16string key = ToText(call.Arg(0));
          if (call.name == u"ITEMS.GET") return table.count(key) ? table[key] : Value();
          if (call.name == u"ITEMS.SET") table[key] = call.Arg(1);
          if (call.name == u"HAS") return Value(table.count(key) > 0);
          return Value();
        },
        [this](const Value& self, const std::u16string&, Interpreter&) {
          return Value(static_cast<int32_t>(tables_.at(self.ObjectId() - 1).size()));
        },
        nullptr);
  }

 private:
  static Value HostSwap(HostCall& call, ConformanceHost&) {
    std::swap(call.Arg(0), call.Arg(1));
    return Value();
  }

  static Value Pad(HostCall& call, ConformanceHost&) {
    std::u16string s = ToText(call.Arg(0));
    int32_t width = ToInt32(call.Arg(1));
    std::u16string fill = ToText(call.Arg(2));
    while (static_cast<int32_t>(s.size()) < width && !fill.empty())
      s = fill + s;
    return Value(s);
  }

  std::vector<std::map<std::u16string, Value>> tables_;
};

struct Grammar {
  const char16_t* language;
  const char* extension;
};
const Grammar kGrammars[] = {{u"js", ".js"}, {u"pascal", ".pas"}, {u"c", ".c"}, {u"basic", ".vb"}};

class Conformance : public ::testing::TestWithParam<const char*> {};

TEST_P(Conformance, EveryGrammarPrintsTheSame) {
  std::string expected = ReadFile(kDir + GetParam() + ".out");
  ASSERT_FALSE(expected.empty());
  for (const Grammar& g : kGrammars) {
    std::string file = std::string(GetParam()) + g.extension;
    ConformanceHost host(g.language);
    EXPECT_EQ(host.Run(ReadFile(kDir + file)), expected) << file;

    // The intermediate form runs the same in a fresh instance that cannot see the unit files.
    std::u16string form;
    host.interp.SetSource(Utf8ToU16(ReadFile(kDir + file)));
    ASSERT_TRUE(host.interp.CompileToIntermediate(form)) << file;
    ConformanceHost later(u"js");
    later.interp.IncludePaths().clear();
    EXPECT_EQ(later.Run(U16ToUtf8(form)), expected) << file << " from its intermediate form";
  }
}

// The same programs (pascal) as forms of the first version, written by an earlier build: they
// still load and print the same.
TEST_P(Conformance, FormsOfTheFirstVersionStillLoad) {
  const std::string form =
      ReadFile(std::string(BV_TEST_DATA_DIR) + "/engine/forms_v1/" + GetParam() + ".xml");
  ASSERT_NE(form.find("<bvscript version=\"1\">"), std::string::npos);
  ConformanceHost later(u"js");
  later.interp.IncludePaths().clear();
  EXPECT_EQ(later.Run(form), ReadFile(kDir + GetParam() + ".out"));
  EXPECT_EQ(later.interp.Grammar(), u"pascal");
}

const char* const kPrograms[] = {"arith",     "strings",  "arrays",    "control", "exceptions",
                                 "varparams", "hostfunc", "hostclass", "units"};

INSTANTIATE_TEST_SUITE_P(Table, Conformance, ::testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace bv::script
