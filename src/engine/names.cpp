/*
 * Upper-cases names for case-insensitive matching; only ASCII a to z change, so other characters
 * and the length stay as they are.
 */
#include "engine/names.h"

namespace bv::script {

std::u16string UpperName(std::u16string_view name) {
  std::u16string out;
  UpperNameInto(name, out);
  return out;
}

void UpperNameInto(std::u16string_view name, std::u16string& out) {
  out.assign(name);
  for (char16_t& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 'a' + 'A');
  }
}

}  // namespace bv::script
