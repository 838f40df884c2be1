// Prints the "Function list" section of docs/scripting.md from the registration tables, in the
// order scripts get them, or checks or rewrites that section in the file:
//   bv_function_list                  prints the section
//   bv_function_list --check FILE     fails when FILE's section differs or a row has no
//                                     description
//   bv_function_list --write FILE     rewrites FILE's section
#include <fstream>
#include <functional>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "data/app_functions.h"
#include "data/sql_functions.h"
#include "library/array_functions.h"
#include "library/function_library.h"
#include "library/zip_functions.h"
#include "script/dialog_functions.h"
#include "script/dll_exports.h"
#include "script/file_functions.h"
#include "script/host_functions.h"
#include "script/http_functions.h"
#include "script/info_class.h"
#include "script/novel_module.h"
#include "script/picture_functions.h"
#include "script/regexp_class.h"
#include "script/runjs.h"
#include "script/text_functions.h"

namespace bv {
namespace {

// Both markers are part of the generated text. The span compared and replaced in the file
// therefore runs from the start of kBegin to the end of kEnd, and a rewrite keeps the markers in
// place.
constexpr std::string_view kBegin = "<!-- function list: begin -->";
constexpr std::string_view kEnd = "<!-- function list: end -->";

// text holds the whole section, markers included, exactly as it should appear in the file.
struct Listing {
  std::string text;
  std::vector<std::string> undescribed;  // declarations of rows without a description
};

// A declaration holding a backtick needs a longer fence around it.
std::string Code(const std::string& text) {
  // For example, "a`b" becomes "`` a`b ``". The padding spaces keep a backtick at either end of
  // the declaration from touching the fence.
  const std::string fence = text.find('`') == std::string::npos ? "`" : "`` ";
  const std::string close = fence == "`" ? "`" : " ``";
  return fence + text + close;
}

// Each row becomes a Markdown bullet of the form "- `declaration` — description". A row with an
// empty description gets the declaration alone and is also recorded in undescribed. The
// declaration is stored as UTF-16 text and converted to UTF-8 here.
template <class Context>
void AddTable(Listing& out, std::span<const script::FunctionRow<Context>> rows) {
  for (const auto& row : rows) {
    const std::string declaration = TextToUtf8(row.declaration);
    out.text += "- " + Code(declaration);
    if (row.description.empty()) {
      out.undescribed.push_back(declaration);
    } else {
      out.text += " — ";
      out.text += row.description;
    }
    out.text += "\n";
  }
}

// The heading is a level-three heading, with a blank line before it and blank lines around the
// intro paragraph.
void AddHeading(Listing& out, std::string_view heading, std::string_view intro) {
  out.text += "\n### ";
  out.text += heading;
  out.text += "\n\n";
  out.text += intro;
  out.text += "\n\n";
}

// One section of the list: its heading, which scripts see its functions, and their table.
struct Section {
  std::string_view heading;
  std::string_view intro;
  // addTable hides each table's Context type, so sections whose rows differ in type can share one
  // array.
  std::function<void(Listing&)> addTable;
};

// The tables' rows differ in the context their functions run in; the listing does not.
template <class Context>
std::function<void(Listing&)> TableOf(std::span<const script::FunctionRow<Context>> rows) {
  // The lambda copies the span, which is only a view; the table's rows must still exist whenever
  // addTable is called.
  return [rows](Listing& out) { AddTable(out, rows); };
}

Listing MakeListing() {
  Listing out;
  out.text += kBegin;
  out.text +=
      "\n<!-- Generated from the registration tables by tools/function_list.cpp; "
      "scripts/function-list rewrites it. -->\n\n## Function list\n\n"
      "Every function a script can call, grouped by the module that registers it, with its "
      "declaration as scripts see it. Classes (`TInfo`, `TRegExp`, `ThttpGet`, `TDoScripter`, "
      "...) and their members are described in their own sections above.\n";
  constexpr std::string_view kEveryScript = "Every script sees these, in every host.";
  constexpr std::string_view kRunnerScripts = "Scripts run by a runner.";
  // The order of this array is the order of the sections in the output.
  const Section sections[] = {
      {"General library", kEveryScript, TableOf(library::kGeneralFunctions)},
      {"Arrays", kEveryScript, TableOf(library::kArrayFunctions)},
      {"Archives", kEveryScript, TableOf(library::kZipFunctions)},
      {"Novel pages", kEveryScript, TableOf(kNovelFunctions)},
      {"Dictionaries", kRunnerScripts, TableOf(kInfoFunctions)},
      {"Regular expressions", kRunnerScripts, TableOf(kRegExpFunctions)},
      {"Pictures", kRunnerScripts, TableOf(kPictureFunctions)},
      {"Files", kRunnerScripts, TableOf(kFileFunctions)},
      {"The runner", kRunnerScripts, TableOf(kRunnerFunctions)},
      {"Dialogs", kRunnerScripts, TableOf(kDialogFunctions)},
      {"Web pages", kRunnerScripts, TableOf(kHttpFunctions)},
      {"Texts", kRunnerScripts, TableOf(kTextFunctions)},
      {"Other script engines", kRunnerScripts, TableOf(kScriptEngineFunctions)},
      {"Shared libraries", kRunnerScripts, TableOf(kLibraryExportFunctions)},
      {"Databases",
       "Scripts run by the command-line runner or an app thread. A handle of -1 means the current "
       "database or query (the last one connected or queried); `sql_last_error` holds the last "
       "failure.",
       TableOf(kSqlFunctions)},
      {"Apps", "Scripts run by an app thread.", TableOf(kAppFunctions)},
  };
  for (const Section& section : sections) {
    AddHeading(out, section.heading, section.intro);
    section.addTable(out);
  }
  // One blank line separates the last table row from the end marker.
  out.text += "\n";
  out.text += kEnd;
  return out;
}

// The file is read in binary mode, so line endings stay byte for byte and the comparison with the
// generated text is exact. The function returns false only when the file cannot be opened.
bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// Exit codes: 0 when the listing is printed, matches or has been rewritten; 1 when --check finds a
// difference or an undescribed row; 2 for bad arguments, an unreadable file or missing markers.
// Undescribed rows are always reported on stderr, but only --check fails because of them.
int Run(int argc, char** argv) {
  const Listing listing = MakeListing();
  for (const std::string& declaration : listing.undescribed)
    std::cerr << "no description: " << declaration << "\n";
  // With no arguments the listing is printed with a trailing newline, and no file is read.
  if (argc == 1) {
    std::cout << listing.text << "\n";
    return 0;
  }
  const std::string mode = argv[1];
  if (argc != 3 || (mode != "--check" && mode != "--write")) {
    std::cerr << "usage: bv_function_list [--check FILE | --write FILE]\n";
    return 2;
  }
  const std::string path = argv[2];
  std::string doc;
  if (!ReadFile(path, doc)) {
    std::cerr << path << ": cannot read\n";
    return 2;
  }
  // Only the first occurrence of each marker counts. An end marker placed before the begin marker
  // is treated like a missing one.
  const size_t begin = doc.find(kBegin);
  const size_t end = doc.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    std::cerr << path << ": no \"" << kBegin << "\" ... \"" << kEnd << "\" markers\n";
    return 2;
  }
  // The length reaches past the end marker's last character, so it covers the same span as
  // listing.text.
  const size_t length = end + kEnd.size() - begin;
  // A missing description fails --check before any comparison, even when the file's section is up
  // to date.
  if (mode == "--check" && !listing.undescribed.empty()) {
    std::cerr << "every registered function needs a one-line description in its table row\n";
    return 1;
  }
  // An identical section succeeds in both modes without writing, so --write leaves an up-to-date
  // file untouched.
  if (doc.compare(begin, length, listing.text) == 0) return 0;
  if (mode == "--check") {
    std::cerr << path
              << ": the function list differs from the registration tables; run "
                 "scripts/function-list to rewrite it\n";
    return 1;
  }
  // Only the marked span changes; the rest of the document is kept and written back in binary
  // mode.
  doc.replace(begin, length, listing.text);
  std::ofstream(path, std::ios::binary) << doc;
  std::cout << path << ": function list rewritten\n";
  return 0;
}

}  // namespace
}  // namespace bv

int main(int argc, char** argv) {
  return bv::Run(argc, argv);
}
