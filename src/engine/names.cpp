#include "engine/names.h"

namespace bv::script {

std::u16string UpperName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace bv::script
