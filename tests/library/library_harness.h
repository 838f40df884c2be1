// Runs small scripts whose parent is a unit holding the function library, as runners do, with an
// echo function that collects output and a folder of their own for file work.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/convert.h"
#include "engine/interpreter.h"
#include "library/function_library.h"

namespace bv::library::testing {

using script::HostCall;
using script::Interpreter;
using script::Value;

// A fresh folder below the system's temporary folder, removed with its contents at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bvlib.XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

class LibraryScript {
 public:
  LibraryScript() {
    InstallFunctionLibrary();  // byte strings through the system code page
    RegisterFunctionLibrary(unit);
    script.SetParent(&unit);
    static constexpr script::FunctionRow<LibraryScript> kEcho[] = {
        {u"procedure echo(const msg:variant='');", Echo},
    };
    script.AddFunctions(kEcho, *this);
    script.AddVariable(u"dir", u"string", Value(Utf8ToText(folder.path().string())));
  }

  // The output, or "error <line:col>: message" when compiling or running fails.
  std::string Run(const std::string& source, const char* language = "js") {
    output.clear();
    script.SetLanguage(Utf8ToText(language));
    script.SetSource(Utf8ToText(source));
    if (!script.Run()) {
      return "error " + TextToUtf8(script.ErrorPos()) + ": " + TextToUtf8(script.ErrorMessage());
    }
    return TextToUtf8(output);
  }

  // The echoed text of one expression.
  std::string Eval(const std::string& expression) { return Run("echo(" + expression + ");"); }

  TempFolder folder;
  Interpreter unit;
  Interpreter script;
  std::u16string output;

 private:
  static Value Echo(HostCall& call, LibraryScript& s) {
    s.output += script::ToText(call.Arg(0));
    return Value();
  }
};

}  // namespace bv::library::testing
