// The declaration texts under which scripts see the novel matchers, character for character, for
// the script module that registers them (one module of its own, written in "JS" syntax).
#pragma once

#include <span>
#include <string_view>

namespace bv {

struct NovelFunctionDeclaration {
  std::string_view name;         // upper-cased, as the module's handler compares names
  std::string_view declaration;  // the registration text
};

inline constexpr std::string_view kNovelModuleSyntax = "JS";

std::span<const NovelFunctionDeclaration> NovelFunctionDeclarations();

}  // namespace bv
