/*
 * Checks that each declaration from NovelFunctionDeclarations starts with "function " and ends
 * with ';', that the name between them matches its name field once upper-cased, and that all names
 * together form exactly the expected nine.
 */
#include "novel/declarations.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace bv {
namespace {

TEST(NovelFunctionDeclarations, NamesMatchTheirDeclarationTexts) {
  std::set<std::string> names;
  for (const NovelFunctionDeclaration& d : NovelFunctionDeclarations()) {
    ASSERT_EQ(d.declaration.rfind("function ", 0), 0u) << d.declaration;
    const size_t open = d.declaration.find('(');
    ASSERT_NE(open, std::string_view::npos);
    // Skips the nine characters of "function " and stops before '('; for instance "function
    // MatchLink(" would give "MatchLink", upper-cased to "MATCHLINK".
    std::string declared(d.declaration.substr(9, open - 9));
    for (char& c : declared)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(declared, d.name);
    EXPECT_EQ(d.declaration.back(), ';');
    names.insert(declared);
  }
  // A duplicated name would collapse in the set, so this compares distinct names, not their count.
  EXPECT_EQ(names, (std::set<std::string>{"SURL2REG", "MATCHCHAPTERS", "SORTCHAPTERS",
                                          "MATCHCHAPTERPAGELINKS", "MATCHLINK", "MATCHIMG",
                                          "MATCHTITLE", "MATCHAUTHOR", "MATCHCHAPTERCONTENT"}));
}

}  // namespace
}  // namespace bv
