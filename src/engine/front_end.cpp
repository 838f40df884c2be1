/*
 * Looks up a front end by grammar name, lowering ASCII letters of the requested name only and
 * comparing each front end's Name() as it is; null when none matches.
 */
#include "engine/front_end.h"

namespace bv::script {

const FrontEnd* FindFrontEnd(std::u16string_view language) {
  const FrontEnd* all[] = {&JsFrontEnd(), &PascalFrontEnd(), &CFrontEnd(), &BasicFrontEnd()};
  for (const FrontEnd* fe : all) {
    std::u16string_view name = fe->Name();
    if (name.size() != language.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char16_t c = language[i];
      if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
      same = c == name[i];
    }
    if (same) return fe;
  }
  return nullptr;
}

}  // namespace bv::script
