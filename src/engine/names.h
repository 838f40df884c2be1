// Names are compared ignoring case in every grammar; host callbacks receive them upper-cased.
#pragma once

#include <string>
#include <string_view>

namespace bv::script {

std::u16string UpperName(std::u16string_view name);
// The same into `out`, whose storage is reused (for lookups that run once per name in a script).
void UpperNameInto(std::u16string_view name, std::u16string& out);
// Whether upper is UpperName(name), without making it.
inline bool IsUpperNameOf(std::u16string_view upper, std::u16string_view name) {
  if (upper.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

}  // namespace bv::script
